// Presence and challenges: the chat connection (reconnected with a growing wait), the friends' statuses,
// the backend friends list and the challenges sent and received.
#include <algorithm>
#include <set>

#include "core/GameManager.h"
#include "core/Settings.h"
#include "core/StaticStrings.h"
#include "online/AccountScreens.h"
#include "online/BackendManager.h"
#include "online/ControlAvatars.h"
#include "online/InvitationListener.h"
#include "online/RoomData.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace tiravel {
namespace {

constexpr const char* kReconnectChat = "connectToChat";

// What became of a challenge: the friend's name, then the text of `key`, on the matchmaking screen while
// the player waits there, else on the menu.
void TellPlayer(const std::string& name, std::string_view key) {
    // With no menu around, the key itself becomes the text, so the player and the log still get a
    // message. A matchmaking screen that exists but is not showing does not count, and the text
    // then goes to the menu; with neither, only the log has it.
    IMenuScreen* menu = GameManager::Instance().menuScreen.Get();
    const std::string text = name + " " + (menu ? menu->TextOf(key) : std::string(key));
    Log::Info("{}", text);
    if (ControlAvatars* screen = GameManager::Instance().controlAvatars.Get();
        screen != nullptr && screen->Showing()) {
        screen->ShowNews(text);
    } else if (menu != nullptr) {
        menu->TellPlayer(text);
    }
}

}  // namespace

// Runs for the first connection and again for each reconnect. The new client is created before the
// assignment destroys the previous one. Without a chat service it returns early and chatClient
// keeps its value, so code that sends has to test the pointer first.
void BackendManager::connectToChat() {
    IChatClientFactory* chat = engine().services().chat;
    if (chat == nullptr) {
        return;
    }
    chatClient = chat->Create(*this);
    // GameManager holds a plain pointer to the client owned here, so it is renewed with every new
    // client; otherwise it would still point at the one just destroyed.
    GameManager::Instance().chatClient = chatClient.get();
    chatClient->Connect(StaticStrings::ChatAppID, kGameVersion, ChatAuth{BackendId, BackendId, authToken});
}

void BackendManager::Update() {
    // The client is driven from here once per update, and NeedsEveryFrame asks for updates as long
    // as a client exists.
    if (chatClient) {
        chatClient->Service();
    }
}

void BackendManager::OnConnected() {
    // The wait starts over only once a connection stands. Attempts that fail in a row therefore
    // keep growing it: 0.5, 1, 2, 4, 8, then 8 s each time.
    chatBackoff_.Reset();
    if (Settings::DebugLogEnabled()) {
        Log::Info("Chat connected");
    }
    chatClient->Subscribe({kInvitationsChannel});
}

// Last step of the chat start: connecting leads to the subscription, and its answer to the online
// status. The results are not looked at, so the player appears online even if the channel was
// refused.
void BackendManager::OnSubscribed(const std::vector<std::string>& /*channels*/,
                                  const std::vector<bool>& /*results*/) {
    chatClient->SetOnlineStatus(ChatUserStatus::Online);
}

// Reconnected after a growing wait, so a server that refuses or is gone is not hammered.
void BackendManager::OnDisconnected() {
    const double wait = chatBackoff_.Next();
    Log::Info("Chat disconnected - Reconnect in {} s", wait);
    // The new client is made from a timer and not right here, because connectToChat destroys the
    // old client, which may still be in the middle of this callback.
    Invoke(kReconnectChat, wait, [this] { connectToChat(); });
}

void BackendManager::OnStatusUpdate(const std::string& user, int status, bool /*gotMessage*/,
                                    const std::string& /*message*/) {
    Log::Info("STATUS UPDATE CHAT!");
    Log::Info("Status change for: {} to: {}", user, status);
    GameManager& game = GameManager::Instance();
    // Each entry is a pair of user id and status as text, one per user: a first status 2 for "abc"
    // appends {"abc", "2"}, and a later 0 turns it into {"abc", "0"}. The list is kept even while
    // no friends window exists.
    const auto known =
        std::ranges::find_if(game.friendsStatuses, [&](const auto& entry) { return entry[0] == user; });
    if (known != game.friendsStatuses.end()) {
        (*known)[1] = std::to_string(status);
    } else {
        game.friendsStatuses.push_back({user, std::to_string(status)});
    }
    if (IFriendsWindow* menu = game.friendsWindow.Get()) {
        menu->updateFriendStatus(status, user);
    }
}

void BackendManager::challengeFriend(const std::string& id, const std::string& message,
                                     const std::string& name) {
    if (!chatClient) {
        return;
    }
    // The text is built of fields joined by ";". For a player named Ann and the message
    // "500;12345678" it reads tag;Ann;500;12345678, the form ParseChallenge has to take apart on
    // the other side.
    chatClient->SendPrivateMessage(
        id, std::string(kChallengeTag) + ";" + GameManager::Instance().nameMy + ";" + message);
    Log::Info("Send invitation to: {}", id);
    if (IRealtimeClient* realtime = Realtime(); realtime != nullptr && realtime->InRoom()) {
        // challenged_ belongs to one room at a time. The first challenge from another room drops
        // the earlier names, so a decline or expiry is never matched against the wrong room.
        if (challengedRoom_ != realtime->RoomName()) {
            challenged_.clear();
            challengedRoom_ = realtime->RoomName();
        }
        challenged_[id] = name.empty() ? id : name;
    }
}

bool BackendManager::OwnsOpenPrivateRoom() const {
    const IRealtimeClient* realtime = engine().services().realtime;
    const GameManager& game = GameManager::Instance();
    // The ownership flag and the match type are not enough by themselves: the connection must be
    // in a room right now, and once the board scene has started nobody can be invited any more.
    return realtime != nullptr && realtime->InRoom() && roomOwner && game.type == MyGameType::Private &&
           !game.gameSceneStarted;
}

void BackendManager::ChallengeFriendToTable(const std::string& id, const std::string& name) {
    if (!OwnsOpenPrivateRoom()) {
        // There is one slot only, so choosing a second friend before the table is open replaces
        // the first.
        pendingChallenge_ = {id, name};
        return;
    }
    challengeFriend(id, std::to_string(GameManager::Instance().payoutCoins) + ";" + Realtime()->RoomName(),
                    name);
}

void BackendManager::DeclineChallenge(const std::string& senderId, const std::string& roomCode) {
    if (chatClient && !senderId.empty()) {
        chatClient->SendPrivateMessage(
            senderId, ChallengeNewsText(ChallengeNews::Declined, GameManager::Instance().nameMy, roomCode));
    }
}

void BackendManager::ExpireChallenges() {
    if (chatClient) {
        // The text names challengedRoom_, so it is built before the fields are cleared. They are
        // cleared even without a chat client, so that the next room starts with no challenged
        // friends.
        const std::string text =
            ChallengeNewsText(ChallengeNews::Expired, GameManager::Instance().nameMy, challengedRoom_);
        for (const auto& [id, name] : challenged_) {
            chatClient->SendPrivateMessage(id, text);
        }
    }
    challenged_.clear();
    challengedRoom_.clear();
}

// The service answers every private message; a challenge that found its friend offline is lost.
void BackendManager::OnPrivateMessageDelivered(const std::string& target, bool delivered) {
    const auto friendChallenged = challenged_.find(target);
    // A delivered challenge keeps its entry, since the friend may still decline it. Answers to
    // other messages, such as a decline sent to someone who was not challenged, find no entry and
    // are ignored.
    if (delivered || friendChallenged == challenged_.end()) {
        return;
    }
    // The name is read from the entry, so the player is told before the entry is erased.
    TellPlayer(friendChallenged->second, "challengeOffline");
    challenged_.erase(friendChallenged);
}

void BackendManager::OnChallengeNews(const std::string& sender, const ChallengeNewsMessage& news) {
    if (news.news == ChallengeNews::Declined) {
        const auto friendChallenged = challenged_.find(sender);
        // The room must match as well as the sender: a late decline of an earlier table leaves the
        // challenge to the present one standing.
        if (friendChallenged != challenged_.end() && news.roomCode == challengedRoom_) {
            TellPlayer(friendChallenged->second, "challengeDeclined");
            challenged_.erase(friendChallenged);
        }
        return;
    }
    GameObject* dialog = GameManager::Instance().invitationDialog.Get();
    InvitationListener* listener = dialog ? dialog->GetComponent<InvitationListener>() : nullptr;
    // Any news other than a decline is handled as an expiry. It closes the dialog only if that
    // very room is on show; an invitation to another table stays open.
    if (listener != nullptr && listener->Shown() && listener->roomName == news.roomCode) {
        listener->Expire();
        TellPlayer(news.tellerName, "challengeExpired");
    }
}

void BackendManager::OnPrivateMessage(const std::string& sender, const std::string& message,
                                      const std::string& /*channelName*/) {
    // Without this, a message of the player's own that the service hands back would open the
    // invitation dialog on his own device.
    if (sender == BackendId) {
        return;
    }
    // News is tried before a challenge, as both arrive as private messages. A text that is neither
    // is dropped silently.
    if (const auto news = ParseChallengeNews(message)) {
        OnChallengeNews(sender, *news);
        return;
    }
    const auto challenge = ParseChallenge(message);
    if (!challenge) {
        return;
    }
    GameObject* dialog = GameManager::Instance().invitationDialog.Get();
    InvitationListener* listener = dialog ? dialog->GetComponent<InvitationListener>() : nullptr;
    if (listener == nullptr) {
        Log::Info("Challenge from {} dropped: no invitation dialog here", sender);
        return;
    }
    listener->senderPlayerId = sender;
    listener->showInvitationDialog(0, challenge->senderName, std::to_string(challenge->stake),
                                   challenge->roomCode, 0);
}

void BackendManager::GetBackendFriends() {
    IFriendsWindow* menu = GameManager::Instance().friendsWindow.Get();
    if (alreadyGotFriends) {
        Log::Info("show firneds FFFF");
        if (menu != nullptr) {
            menu->showFriends({}, {}, {});
        }
        return;
    }
    IGameBackend* backend = Backend();
    if (backend == nullptr) {
        return;
    }
    Log::Info("IND");
    // Both callbacks hold a handle and not a bare this, because the answer can come after the
    // manager is destroyed, for instance when the user has switched account.
    backend->GetFriendsList(
        true,
        [self = Self()](const std::vector<FriendInfo>& friends) {
            BackendManager* me = self.Get();
            if (me == nullptr) {
                return;
            }
            GameManager& game = GameManager::Instance();
            Log::Info("Friends: {}", friends.size());
            // The old ids leave the chat before the list is overwritten below; afterwards nothing
            // would remember which ones to remove.
            if (me->chatClient && !game.friendsIDForStatus.empty()) {
                me->chatClient->RemoveFriends(game.friendsIDForStatus);
            }
            std::vector<std::string> ids;
            std::vector<std::string> names;
            std::set<std::string> social;
            std::set<std::string> watchable;
            for (const FriendInfo& friendInfo : friends) {
                ids.push_back(friendInfo.playerId);
                // An empty name keeps names the same length as ids until the player's record
                // supplies the real one.
                names.emplace_back();
                if (friendInfo.social) {
                    social.insert(friendInfo.playerId);
                }
                if (friendInfo.watchable) {
                    watchable.insert(friendInfo.playerId);
                }
                Log::Info("Title: {}", friendInfo.displayName);
            }
            game.friendsIDForStatus = ids;
            if (me->chatClient && !ids.empty()) {
                me->chatClient->AddFriends(ids);
            }
            IFriendsWindow* menu = game.friendsWindow.Get();
            if (menu != nullptr) {
                menu->SetSocialFriends(std::move(social));
                menu->SetWatchableFriends(std::move(watchable));
                menu->addBackendFriends(ids, names, {});
            }
            // Each friend's name is a request of its own, and the answers may come in any order.
            // Each carries its index k, which is also the friend's position in the ids given to
            // the window. The display name serves as the id for both the lookup and updateName.
            for (std::size_t k = 0; k < friends.size(); ++k) {
                me->Backend()->GetUserData(
                    friends[k].displayName,
                    [k, id = friends[k].displayName](const UserDataMap& data) {
                        const auto name = data.find("PlayerName");
                        if (name == data.end()) {
                            return;
                        }
                        Log::Info("Added {}", name->second.value);
                        // The window is looked up again, since it may have gone while the request
                        // was under way.
                        if (IFriendsWindow* shown = GameManager::Instance().friendsWindow.Get()) {
                            shown->updateName(static_cast<int>(k), name->second.value, id);
                        }
                    },
                    [](const BackendError& error) { Log::Error("Data updated error {}", error.message); });
            }
            // The window opens with the presence already known; a social sign-in then adds the social
            // friends who have no game account yet, to invite.
            if (menu != nullptr) {
                menu->showFriends({}, {}, {});
            }
            if (me->engine().settings().GetString(SettingsKeys::LoggedType) == "Facebook") {
                if (ISignInScreen* social = game.signInScreen.Get()) {
                    social->getFacebookInvitableFriends();
                }
            }
        },
        [self = Self()](const BackendError& error) {
            if (BackendManager* me = self.Get()) {
                me->OnBackendError(error);
            }
            // The window hears of the failure even if the manager no longer exists.
            if (IFriendsWindow* menu = GameManager::Instance().friendsWindow.Get()) {
                menu->FriendsListFailed();
            }
        });
}

}  // namespace tiravel
