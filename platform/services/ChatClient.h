#pragma once

#include <memory>
#include <string>
#include <vector>

#include "wire/WireNames.h"

namespace tiravel {

// The service's standard status numbers.
namespace ChatUserStatus {
inline constexpr int Offline = wire::ChatStatus::kOffline;
inline constexpr int Invisible = wire::ChatStatus::kInvisible;
inline constexpr int Online = wire::ChatStatus::kOnline;
inline constexpr int Away = wire::ChatStatus::kAway;
inline constexpr int DoNotDisturb = wire::ChatStatus::kDoNotDisturb;
inline constexpr int LookingForGroup = wire::ChatStatus::kLookingForGroup;
inline constexpr int Playing = wire::ChatStatus::kPlaying;
}  // namespace ChatUserStatus

struct ChatAuth {
    std::string userId;
    std::string username;
    std::string token;
};

// What the chat service reports; every call happens inside IChatClient::Service.
class IChatListener {
  public:
    virtual ~IChatListener() = default;
    virtual void OnConnected() = 0;
    virtual void OnDisconnected() = 0;
    virtual void OnChatStateChange(int /*state*/) {}
    virtual void OnSubscribed(const std::vector<std::string>& channels, const std::vector<bool>& results) = 0;
    virtual void OnUnsubscribed(const std::vector<std::string>& /*channels*/) {}
    virtual void OnGetMessages(const std::string& /*channel*/, const std::vector<std::string>& /*senders*/,
                               const std::vector<std::string>& /*messages*/) {}
    virtual void OnStatusUpdate(const std::string& user, int status, bool gotMessage,
                                const std::string& message) = 0;
    virtual void OnPrivateMessage(const std::string& sender, const std::string& message,
                                  const std::string& channelName) = 0;
    // The service's answer to a private message to `target`: whether the target was online to receive it.
    virtual void OnPrivateMessageDelivered(const std::string& /*target*/, bool /*delivered*/) {}
    virtual void DebugReturn(const std::string& /*message*/) {}
};

// The chat and presence service client.
class IChatClient {
  public:
    virtual ~IChatClient() = default;
    virtual bool Connect(const std::string& appId, const std::string& appVersion, const ChatAuth& auth) = 0;
    // Delivers everything that arrived since the last call to the listener; call it every frame.
    virtual void Service() = 0;
    virtual void Disconnect() = 0;
    virtual bool Subscribe(const std::vector<std::string>& channels) = 0;
    virtual bool SetOnlineStatus(int status) = 0;
    virtual bool AddFriends(const std::vector<std::string>& userIds) = 0;
    virtual bool RemoveFriends(const std::vector<std::string>& userIds) = 0;
    virtual bool SendPrivateMessage(const std::string& target, const std::string& message) = 0;
};

// Makes a new chat client for every (re)connection, reporting to `listener`.
class IChatClientFactory {
  public:
    virtual ~IChatClientFactory() = default;
    virtual std::unique_ptr<IChatClient> Create(IChatListener& listener) = 0;
};

}  // namespace tiravel
