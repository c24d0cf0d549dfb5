/*
 * Keeps each user's session, status, friends and followers on the shard its id hashes to, and
 * changes them only in work posted to that shard's strand. Requests of a connected user enter
 * through WithConnection, which drops them once a newer connection has taken over. Following,
 * unfollowing and messaging concern a second user, so they are posted on to that user's shard and
 * finish later. Status changes go straight to the follower sessions stored with the user and,
 * where a relay is set, to the other processes.
 */
#include "server/chat/ChatHub.h"

#include <boost/asio/post.hpp>

#include "server/MessageCodec.h"
#include "server/ServiceError.h"

namespace tiravel::server {

namespace net = boost::asio;

namespace {

// A status push carries no text of its own, hence the false gotMessage and the null message.
std::string StatusUpdate(const std::string& userId, int status) {
    return MessageCodec::EncodePush(
        wire::ChatPush::kStatusUpdate,
        {{"user", userId}, {"status", status}, {"gotMessage", false}, {"message", nullptr}});
}

}  // namespace

ChatHub::Shard::Shard(net::any_io_executor executor) : strand(net::make_strand(executor)) {}

ChatHub::ChatHub(net::any_io_executor executor, const ChatLimits& limits, std::size_t shardCount)
    : limits(limits) {
    // At least one shard is made even for a count of 0, since ShardOf divides by the number of
    // shards.
    for (std::size_t i = 0; i < std::max<std::size_t>(shardCount, 1); ++i) {
        shards.push_back(std::make_unique<Shard>(executor));
    }
}

// The shard list never changes after construction, so any thread may read it without a lock, and
// an id maps to the same shard each time: with 4 shards, hash 10 gives shard 2.
ChatHub::Shard& ChatHub::ShardOf(const std::string& userId) {
    return *shards[std::hash<std::string>{}(userId) % shards.size()];
}

void ChatHub::WithUser(const std::string& userId, UserWork work) {
    Shard& shard = ShardOf(userId);
    // Always posted, never run in place, so work already on a shard can call this for any user,
    // even one of the same shard, without changing the map under its own feet.
    net::post(shard.strand, [&shard, userId, work = std::move(work)] {
        ChatUser& user = shard.users[userId];
        work(user);
        // Checked after the work, so an entry made just to look at an unknown user does not stay
        // behind.
        if (user.Forgettable()) {
            shard.users.erase(userId);
        }
    });
}

void ChatHub::WithConnection(const std::string& userId, std::uint64_t connectionId, UserWork work) {
    WithUser(userId, [connectionId, work = std::move(work)](ChatUser& user) {
        // The check runs on the shard, not when the call is made: a request still queued when its
        // connection is replaced ends here without a reply.
        if (user.IsOn(connectionId)) {
            work(user);
        }
    });
}

void ChatHub::Connect(const std::string& userId, std::shared_ptr<Session> session, std::uint64_t requestId) {
    WithUser(userId, [this, userId, session = std::move(session), requestId](ChatUser& user) mutable {
        if (user.session != nullptr) {
            CloseReplaced(userId, user);
        }
        // Taken before the session and status change, so followers hear of the connect only if it
        // alters what they see.
        const int before = user.ShownStatus();
        user.session = session;
        user.status = ChatStatus::kOnline;
        // Replying within this work puts the connect reply ahead of pushes that later work on this
        // shard sends to the session.
        session->Reply(requestId, {{"userId", userId}});
        if (user.ShownStatus() != before) {
            TellFollowers(userId, user);
        }
        // Claimed even when the shown status is unchanged, because the claim also tells the other
        // processes who holds the user now.
        if (relay != nullptr) {
            relay->Claim(userId, user.VisibleStatus());
        }
    });
}

void ChatHub::Disconnect(const std::string& userId, std::uint64_t connectionId) {
    // The late close of a replaced connection does nothing here, so it cannot take the newer
    // connection offline. The session is reset last because DropConnectionState still reads its
    // connection id.
    WithConnection(userId, connectionId, [this, userId](ChatUser& user) {
        ChangeStatus(userId, user, ChatStatus::kOffline);
        DropConnectionState(userId, user);
        user.session.reset();
        if (relay != nullptr) {
            relay->Leave(userId);
        }
    });
}

// Leaves user.session pointing at the closed session; the caller must overwrite or reset it in the
// same work.
void ChatHub::CloseReplaced(const std::string& userId, ChatUser& user) {
    user.session->Close("replaced by a newer connection of the same user");
    DropConnectionState(userId, user);
}

// What belongs to a connection rather than to the user: whom it follows and its channels.
void ChatHub::DropConnectionState(const std::string& userId, ChatUser& user) {
    for (const std::string& followed : user.friends) {
        // The connection id goes along so that only this connection's follower entry is removed,
        // not one a newer connection has made.
        Unfollow(followed, userId, user.session->ConnectionId());
    }
    user.friends.clear();
    user.channels.clear();
}

void ChatHub::ChangeStatus(const std::string& userId, ChatUser& user, int status) {
    const int before = user.VisibleStatus();
    user.status = status;
    // Compares what others see, not the raw status: a change from invisible to offline is stored
    // but sent to nobody.
    if (user.VisibleStatus() == before) {
        return;
    }
    TellFollowers(userId, user);
    if (relay != nullptr) {
        relay->Announce(userId, user.VisibleStatus());
    }
}

void ChatHub::TellFollowers(const std::string& userId, const ChatUser& user) const {
    // Encoded once, then the same text goes to every follower. The follower entries hold the
    // sessions themselves, so no hop to the followers' shards is needed.
    const std::string update = StatusUpdate(userId, user.ShownStatus());
    for (const auto& [follower, session] : user.followers) {
        session->Send(update);
    }
}

void ChatHub::OnRemoteStatus(const std::string& userId, int status) {
    WithUser(userId, [this, userId, status](ChatUser& user) {
        // A user this process holds shows its own status here; one nobody follows here is nobody's news.
        if (user.session != nullptr || user.followers.empty() || user.remoteStatus == status) {
            return;
        }
        user.remoteStatus = status;
        TellFollowers(userId, user);
    });
}

void ChatHub::OnRemoteMessage(const std::string& target, std::string push) {
    WithUser(target, [push = std::move(push)](ChatUser& user) {
        // The user may have left while the message was on its way; it is then dropped.
        if (user.session != nullptr) {
            user.session->Send(push);
        }
    });
}

// Unlike Disconnect, this sends no offline status and no Leave, since the user is still connected,
// only elsewhere.
void ChatHub::OnReplaced(const std::string& userId) {
    WithUser(userId, [this, userId](ChatUser& user) {
        if (user.session == nullptr) {
            return;
        }
        // His followers here keep what they saw until the process that holds him now says otherwise.
        user.remoteStatus = user.VisibleStatus();
        CloseReplaced(userId, user);
        user.session.reset();
    });
}

void ChatHub::Reannounce(ChatRelay& to) {
    for (const std::unique_ptr<Shard>& shard : shards) {
        // One job per shard, so each user map is read on its own strand. The jobs run after this
        // call returns, so the relay must outlive them. A user both held and followed here is
        // claimed and watched.
        net::post(shard->strand, [&shard = *shard, &to] {
            for (const auto& [userId, user] : shard.users) {
                if (user.session != nullptr) {
                    to.Claim(userId, user.VisibleStatus());
                }
                if (!user.followers.empty()) {
                    to.Watch(userId);
                }
            }
        });
    }
}

void ChatHub::Subscribe(const std::string& userId, std::uint64_t connectionId, std::uint64_t requestId,
                        std::vector<std::string> channels) {
    WithConnection(userId, connectionId, [this, requestId, channels = std::move(channels)](ChatUser& user) {
        // Works on a copy, so a refused request leaves the subscriptions as they were. The set
        // counts repeated channels once: with 15 held and a limit of 16, asking for one held and
        // one new channel gives 16 and passes.
        std::set<std::string> wanted = user.channels;
        wanted.insert(channels.begin(), channels.end());
        if (wanted.size() > limits.maxChannels) {
            user.session->ReplyError(requestId,
                                     ServiceError(ErrorCode::DataLimitExceeded, "too many channels",
                                                  {{"maxChannels", limits.maxChannels}}));
            return;
        }
        user.channels = std::move(wanted);
        user.session->Reply(requestId,
                            {{"channels", channels}, {"results", std::vector<bool>(channels.size(), true)}});
    });
}

void ChatHub::Unsubscribe(const std::string& userId, std::uint64_t connectionId, std::uint64_t requestId,
                          std::vector<std::string> channels) {
    WithConnection(userId, connectionId, [requestId, channels = std::move(channels)](ChatUser& user) {
        // Channels that were not subscribed are skipped silently, yet the reply lists them too.
        for (const std::string& channel : channels) {
            user.channels.erase(channel);
        }
        user.session->Reply(requestId, {{"channels", channels}});
    });
}

void ChatHub::SetStatus(const std::string& userId, std::uint64_t connectionId, std::uint64_t requestId,
                        int status) {
    WithConnection(userId, connectionId, [this, userId, requestId, status](ChatUser& user) {
        ChangeStatus(userId, user, status);
        user.session->Reply(requestId, {{"status", status}});
    });
}

void ChatHub::AddFriends(const std::string& userId, std::uint64_t connectionId, std::uint64_t requestId,
                         std::vector<std::string> friendIds) {
    WithConnection(userId, connectionId,
                   [this, userId, requestId, friendIds = std::move(friendIds)](ChatUser& user) {
                       // Collects only ids that are new, each once, so that repeats and friends
                       // already followed do not count towards the limit. With 499 friends and a
                       // limit of 500, one new id passes, while two are refused together and
                       // neither is added.
                       std::set<std::string> added;
                       for (const std::string& friendId : friendIds) {
                           if (friendId != userId && !user.friends.contains(friendId)) {
                               added.insert(friendId);
                           }
                       }
                       if (user.friends.size() + added.size() > limits.maxFriends) {
                           user.session->ReplyError(
                               requestId, ServiceError(ErrorCode::FriendLimitReached, "too many friends",
                                                       {{"maxFriends", limits.maxFriends}}));
                           return;
                       }
                       user.friends.insert(added.begin(), added.end());
                       // The reply comes before the Follow calls, so the first status pushes of
                       // the new friends come after it.
                       user.session->Reply(requestId, nlohmann::json::object());
                       for (const std::string& friendId : added) {
                           Follow(friendId, userId, user.session);
                       }
                   });
}

void ChatHub::RemoveFriends(const std::string& userId, std::uint64_t connectionId, std::uint64_t requestId,
                            std::vector<std::string> friendIds) {
    WithConnection(userId, connectionId,
                   [this, userId, requestId, friendIds = std::move(friendIds)](ChatUser& user) {
                       for (const std::string& friendId : friendIds) {
                           // Only ids that were really followed are unfollowed. A status push may
                           // still come after the reply, until Unfollow has run on the friend's
                           // shard.
                           if (user.friends.erase(friendId) > 0) {
                               Unfollow(friendId, userId, user.session->ConnectionId());
                           }
                       }
                       user.session->Reply(requestId, nlohmann::json::object());
                   });
}

void ChatHub::Follow(const std::string& target, const std::string& follower,
                     std::shared_ptr<Session> followerSession) {
    WithUser(target, [this, target, follower, followerSession = std::move(followerSession)](ChatUser& user) {
        // A target neither held here nor known to be online elsewhere sends nothing; the follower
        // hears of it with the next change.
        if (user.session != nullptr || user.remoteStatus != ChatStatus::kOffline) {
            followerSession->Send(StatusUpdate(target, user.ShownStatus()));
        }
        const bool firstFollower = user.followers.empty();
        // A follower has one entry per target, so a newer connection takes the place of an older
        // one.
        user.followers.insert_or_assign(follower, followerSession);
        // Only the first follower starts the watch; later ones are served from the remoteStatus it
        // keeps up to date.
        if (firstFollower && relay != nullptr) {
            relay->Watch(target);
        }
    });
}

void ChatHub::Unfollow(const std::string& target, const std::string& follower,
                       std::uint64_t followerConnection) {
    WithUser(target, [this, target, follower, followerConnection](ChatUser& user) {
        const auto found = user.followers.find(follower);
        // With an entry for connection 9, an unfollow from connection 7 changes nothing.
        if (found == user.followers.end() || found->second->ConnectionId() != followerConnection) {
            return;
        }
        user.followers.erase(found);
        if (user.followers.empty() && relay != nullptr) {
            relay->Unwatch(target);
            // A stale value would be reported to the next follower and could make OnRemoteStatus
            // ignore a real change as already known.
            user.remoteStatus = ChatStatus::kOffline;  // no longer heard of
        }
    });
}

void ChatHub::SendPrivateMessage(const std::string& senderId, std::shared_ptr<Session> sender,
                                 std::uint64_t requestId, const std::string& target, std::string message) {
    // Runs on the target's shard and touches only the sender's session, never the sender's user
    // state. For "a" writing to "b" the channel name is "a:b".
    WithUser(target, [this, senderId, sender = std::move(sender), requestId, target,
                      message = std::move(message)](ChatUser& user) {
        const std::string text = MessageCodec::EncodePush(
            wire::ChatPush::kPrivateMessage,
            {{"sender", senderId}, {"message", message}, {"channelName", senderId + ":" + target}});
        if (user.session == nullptr && relay != nullptr) {
            // The answer comes later on another thread, so the callback holds its own copies and
            // keeps the sender's session alive.
            relay->Deliver(target, text, [sender, requestId, text](bool delivered) {
                sender->Send(text);
                sender->Reply(requestId, {{"delivered", delivered}});
            });
            return;
        }
        const bool delivered = user.session != nullptr;
        // Someone writing to himself gets the message once, as the echo below.
        if (delivered && user.session != sender) {
            user.session->Send(text);
        }
        sender->Send(text);
        sender->Reply(requestId, {{"delivered", delivered}});
    });
}

}  // namespace tiravel::server
