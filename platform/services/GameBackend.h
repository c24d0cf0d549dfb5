#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/services/AdvertService.h"
#include "platform/services/StoreService.h"

namespace tiravel {

// What the game backend says when a call fails.
struct BackendError {
    std::string message;
    std::string errorName;  // e.g. "AccountNotFound"
    int code = 0;
    std::string details;
};

// The errors the network clients report themselves: the server was never heard (not reached, the
// connection lost, no answer in time), so the same call may well succeed later.
inline bool IsConnectionFailure(const BackendError& error) {
    return error.errorName == "ConnectionFailed" || error.errorName == "ConnectionLost" ||
           error.errorName == "RequestTimedOut";
}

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
    // A friend of the social friendships, not one added in the game: only the social network removes them.
    bool social = false;
    // The friend holds a seat in a running match that the player may watch.
    bool watchable = false;
};

// What a wallet operation of the server answered. `values` holds the new values of the user-data keys it
// changed, which the game puts into its copy of the record; the other fields are the operation's own.
struct WalletReply {
    std::map<std::string, std::string> values;
    bool repeated = false;            // the reference was applied before; nothing changed now
    std::string matchId;              // stake, settle, shareReward
    std::string state;                // settle: "open", "settled", "disputed" or "abandoned"
    std::int64_t amount = 0;          // the stake, the pack's price, the sector's prize or the reward
    int seats = 0;                    // stake
    int sector = -1;                  // spinWheel
    std::int64_t nextFreeSpinAt = 0;  // spinWheel: milliseconds since 1970-01-01 UTC, the server's clock
    std::string nextFreeSpinTicks;    // spinWheel: the same in ticks, as the record keeps it
    std::string productId;            // purchase: the product credited
};

// What the server's economy charges and pays now (getCatalogue): the prices the shop shows and the wheel's
// sectors, paid spin and free interval. The server answers every operation from its own copy; this one
// only labels the screens.
struct EconomyCatalogue {
    struct WheelSector {
        std::int64_t coins = 0;
        std::int64_t weight = 0;
    };
    std::vector<std::int64_t> chatPackPrices;
    std::vector<std::int64_t> emojiPackPrices;
    std::int64_t paidSpinCost = 0;
    std::int64_t freeSpinIntervalSeconds = 0;
    std::vector<WheelSector> wheelSectors;
};

enum class PackList { Chats, Emoji };
enum class PowerUp { SuperSix, Immunity };
enum class WheelSpin { Free, Paid };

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

    // The wallet: the only way the signed-in player's coins, packs and wheel time change. A `reference` is
    // the caller's own id of the operation (a new one per purchase or spin; the same one when a lost
    // request is sent again, which then changes nothing).
    using WalletCallback = ResultCallback<WalletReply>;
    virtual void GetCatalogue(ResultCallback<EconomyCatalogue> onSuccess, ErrorCallback onError) = 0;
    // Takes the stake of the online match played in `room`.
    virtual void StakeRoom(const std::string& room, WalletCallback onSuccess, ErrorCallback onError) = 0;
    // Takes the stake of an offline match of `seats` seats that the game names `reference`.
    virtual void StakeOffline(const std::string& reference, int seats, WalletCallback onSuccess,
                              ErrorCallback onError) = 0;
    // Reports how the match ended: seat ids, first place first.
    virtual void Settle(const std::string& matchId, const std::vector<std::string>& order, bool stalemate,
                        WalletCallback onSuccess, ErrorCallback onError) = 0;
    virtual void BuyPack(PackList list, int index, const std::string& reference, WalletCallback onSuccess,
                         ErrorCallback onError) = 0;
    // Spends `count` of a power-up the player owns.
    virtual void UsePowerUp(PowerUp powerUp, int count, const std::string& reference,
                            WalletCallback onSuccess, ErrorCallback onError) = 0;
    virtual void SpinWheel(WheelSpin kind, const std::string& reference, WalletCallback onSuccess,
                           ErrorCallback onError) = 0;
    virtual void ClaimLinkBonus(WalletCallback onSuccess, ErrorCallback onError) = 0;
    // `requestId` is the game request the social network returned, `invited` one of its recipients.
    virtual void ClaimInviteReward(const std::string& requestId, const std::string& invited,
                                   WalletCallback onSuccess, ErrorCallback onError) = 0;
    virtual void ClaimShareReward(const std::string& postId, const std::string& matchId,
                                  WalletCallback onSuccess, ErrorCallback onError) = 0;
    // Credits a store purchase once per receipt (its receipt id is the reference); `amount` is what it
    // granted (coins or super dice).
    virtual void Purchase(const StoreReceipt& receipt, WalletCallback onSuccess, ErrorCallback onError) = 0;
    // Pays the rewarded video's coins once per signed completion, up to the day's number.
    virtual void ClaimAdReward(const AdCompletion& completion, WalletCallback onSuccess,
                               ErrorCallback onError) = 0;
};

}  // namespace tiravel
