#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tiravel {

// What the game backend says when a call fails.
struct BackendError {
    std::string message;
    std::string errorName;  // e.g. "AccountNotFound"
    int code = 0;
    std::string details;
};

enum class UserDataVisibility { Private, Public };

// One stored value of a player's user data.
struct UserDataRecord {
    std::string value;
    std::int64_t lastUpdated = 0;  // seconds since 1970-01-01 UTC
    UserDataVisibility visibility = UserDataVisibility::Public;
};

using UserDataMap = std::map<std::string, UserDataRecord>;

struct LoginResult {
    std::string playerId;
    bool newlyCreated = false;
};

struct FriendInfo {
    std::string playerId;
    std::string displayName;
};

using ErrorCallback = std::function<void(const BackendError&)>;
template <class Result>
using ResultCallback = std::function<void(const Result&)>;
using DoneCallback = std::function<void()>;

// The hosted game backend: accounts, user data, friends, recovery e-mail and realtime tokens. Every call
// is asynchronous and ends in exactly one of its two callbacks, on the main thread; calls may overlap and
// their callbacks come in any order.
class IGameBackend {
  public:
    virtual ~IGameBackend() = default;

    virtual void LoginWithCustomId(const std::string& titleId, const std::string& customId,
                                   bool createAccount, ResultCallback<LoginResult> onSuccess,
                                   ErrorCallback onError) = 0;
    virtual void LoginWithEmailAddress(const std::string& titleId, const std::string& email,
                                       const std::string& password, ResultCallback<LoginResult> onSuccess,
                                       ErrorCallback onError) = 0;
    // Registers without a user name; the new account is signed in.
    virtual void RegisterUser(const std::string& titleId, const std::string& email,
                              const std::string& password, ResultCallback<LoginResult> onSuccess,
                              ErrorCallback onError) = 0;
    virtual void LoginWithSocialToken(const std::string& titleId, const std::string& accessToken,
                                      bool createAccount, ResultCallback<LoginResult> onSuccess,
                                      ErrorCallback onError) = 0;
    // Links the social account to the signed-in account; with forceLink it is taken from any other account.
    virtual void LinkSocialAccount(const std::string& accessToken, bool forceLink, DoneCallback onSuccess,
                                   ErrorCallback onError) = 0;

    virtual void GetUserData(const std::string& playerId, ResultCallback<UserDataMap> onSuccess,
                             ErrorCallback onError) = 0;
    // Writes the keys into the signed-in player's user data.
    virtual void UpdateUserData(const std::map<std::string, std::string>& values,
                                UserDataVisibility visibility, DoneCallback onSuccess,
                                ErrorCallback onError) = 0;
    virtual void UpdateDisplayName(const std::string& displayName, DoneCallback onSuccess,
                                   ErrorCallback onError) = 0;
    virtual void SendAccountRecoveryEmail(const std::string& titleId, const std::string& email,
                                          DoneCallback onSuccess, ErrorCallback onError) = 0;

    virtual void GetFriendsList(bool includeSocialFriends, ResultCallback<std::vector<FriendInfo>> onSuccess,
                                ErrorCallback onError) = 0;
    virtual void AddFriend(const std::string& friendPlayerId, DoneCallback onSuccess,
                           ErrorCallback onError) = 0;
    virtual void RemoveFriend(const std::string& friendPlayerId, DoneCallback onSuccess,
                              ErrorCallback onError) = 0;

    virtual void GetRealtimeToken(const std::string& realtimeAppId, ResultCallback<std::string> onSuccess,
                                  ErrorCallback onError) = 0;
};

}  // namespace tiravel
