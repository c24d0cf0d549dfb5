#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/strand.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/Session.h"
#include "server/chat/ChatLimits.h"
#include "server/chat/ChatRelay.h"
#include "server/chat/ChatUser.h"

namespace tiravel::server {

// Presence and private messages. Users are spread over shards by their id; each shard runs on its own
// strand and alone touches its users, so a user's state is never touched by two threads at once and
// nothing locks. Work that concerns another user hops to that user's shard. Every call may come from
// any thread; replies and pushes go straight to the sessions. With a relay, the hub also follows and
// reaches the users that other processes of the service hold.
class ChatHub {
  public:
    ChatHub(boost::asio::any_io_executor executor, const ChatLimits& limits, std::size_t shardCount);
    ChatHub(const ChatHub&) = delete;
    ChatHub& operator=(const ChatHub&) = delete;

    // Before the first connection; `relay` must outlive the hub's work.
    void UseRelay(ChatRelay& relay) { this->relay = &relay; }
    // From the relay: another process's user shows `status`, or a private message for a user here.
    void OnRemoteStatus(const std::string& userId, int status);
    void OnRemoteMessage(const std::string& target, std::string push);
    // From the relay: the user has connected to another process, which holds him from now on.
    void OnReplaced(const std::string& userId);
    // Tells `to` again which users this process holds and follows (after Redis came back, maybe empty).
    void Reannounce(ChatRelay& to);

    // A newer connection of the same user replaces the older one, which is closed.
    void Connect(const std::string& userId, std::shared_ptr<Session> session, std::uint64_t requestId);
    // The user goes offline for everyone who follows it.
    void Disconnect(const std::string& userId, std::uint64_t connectionId);
    void Subscribe(const std::string& userId, std::uint64_t connectionId, std::uint64_t requestId,
                   std::vector<std::string> channels);
    void Unsubscribe(const std::string& userId, std::uint64_t connectionId, std::uint64_t requestId,
                     std::vector<std::string> channels);
    void SetStatus(const std::string& userId, std::uint64_t connectionId, std::uint64_t requestId,
                   int status);
    // Follows the users; each of them that is online reports its status at once.
    void AddFriends(const std::string& userId, std::uint64_t connectionId, std::uint64_t requestId,
                    std::vector<std::string> friendIds);
    void RemoveFriends(const std::string& userId, std::uint64_t connectionId, std::uint64_t requestId,
                       std::vector<std::string> friendIds);
    // Delivers to the target when it is online and echoes to the sender in any case.
    void SendPrivateMessage(const std::string& senderId, std::shared_ptr<Session> sender,
                            std::uint64_t requestId, const std::string& target, std::string message);

  private:
    struct Shard {
        explicit Shard(boost::asio::any_io_executor executor);
        boost::asio::strand<boost::asio::any_io_executor> strand;
        std::unordered_map<std::string, ChatUser> users;
    };
    using UserWork = std::function<void(ChatUser&)>;

    Shard& ShardOf(const std::string& userId);
    // Runs `work` on the user's shard with the user's state, which is created when missing and forgotten
    // afterwards when nothing keeps it.
    void WithUser(const std::string& userId, UserWork work);
    // As WithUser, but only while the user is on `connectionId`.
    void WithConnection(const std::string& userId, std::uint64_t connectionId, UserWork work);

    void Follow(const std::string& target, const std::string& follower,
                std::shared_ptr<Session> followerSession);
    void Unfollow(const std::string& target, const std::string& follower, std::uint64_t followerConnection);
    void CloseReplaced(const std::string& userId, ChatUser& user);
    void DropConnectionState(const std::string& userId, ChatUser& user);
    void ChangeStatus(const std::string& userId, ChatUser& user, int status);
    void TellFollowers(const std::string& userId, const ChatUser& user) const;

    const ChatLimits& limits;
    ChatRelay* relay = nullptr;  // null: this process on its own
    std::vector<std::unique_ptr<Shard>> shards;
};

}  // namespace tiravel::server
