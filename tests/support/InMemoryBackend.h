#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/MainThreadDispatcher.h"
#include "platform/services/GameBackend.h"

namespace tiravel::testing {

// Test double of the game backend: every account, user data and friendship lives in this store, shared by
// the clients (InMemoryBackend) of one test. Not the product's backend (that is tiravel-server).
class InMemoryBackendStore {
  public:
    struct Account {
        std::string playerId;
        std::string customId;
        std::string email;
        std::string password;
        std::string socialUserId;
        std::string displayName;
        bool receivedInitialData = false;
        UserDataMap data;
        std::set<std::string> friends;
    };

    // A wallet operation as the double received it (the wallet itself is tiravel-server's): the journal
    // of calls, answered by `wallet`, which a test sets; without one every operation is refused.
    struct WalletCall {
        std::string op;  // the operation's wire name: "stake", "settle", "buyPack", ...
        std::string playerId;
        std::string room;
        std::string reference;  // the operation's reference, a game request or a post
        std::string invited;
        int seats = 0;
        int index = 0;
        int count = 0;  // power-ups spent
        std::string matchId;
        std::vector<std::string> order;
        bool stalemate = false;
        std::string signedPayload;  // purchase, adReward: what the store or the advert network signed
        std::string signature;
    };
    std::function<WalletReply(const WalletCall&)> wallet;
    std::vector<WalletCall> walletCalls;

    explicit InMemoryBackendStore(std::string titleId = "7A3F1", std::string realtimeAppId = "")
        : titleId_(std::move(titleId)), realtimeAppId_(std::move(realtimeAppId)) {}

    // A social-login identity: its access token and its friends among other social users.
    void AddSocialIdentity(const std::string& accessToken, const std::string& socialUserId);
    void AddSocialFriendship(const std::string& socialUserA, const std::string& socialUserB);
    // The next call of `operation` (e.g. "GetUserData") fails with `error`.
    void FailNext(const std::string& operation, BackendError error);

    Account* FindAccount(const std::string& playerId);
    const std::vector<std::string>& recoveryMailsSent() const { return recoveryMails_; }
    int writesOf(const std::string& playerId) const;

  private:
    friend class InMemoryBackend;

    std::optional<BackendError> TakeFailure(const std::string& operation);
    Account& CreateAccount();
    Account* FindBy(const std::string Account::*field, const std::string& value);
    std::optional<BackendError> CheckTitle(const std::string& titleId) const;

    std::string titleId_;
    std::string realtimeAppId_;
    std::vector<std::unique_ptr<Account>> accounts_;
    std::map<std::string, std::string> socialTokens_;
    std::set<std::pair<std::string, std::string>> socialFriendships_;
    std::map<std::string, BackendError> failures_;
    std::vector<std::string> recoveryMails_;
    std::map<std::string, int> writes_;
    int nextPlayer_ = 1;
    std::int64_t clock_ = 1'700'000'000;
};

// One device's connection to the store: it signs in as one player and answers through the dispatcher, so
// every callback runs on the main thread on a later frame, as with a real service.
class InMemoryBackend : public IGameBackend, public Object {
  public:
    InMemoryBackend(InMemoryBackendStore& store, MainThreadDispatcher& dispatcher)
        : store_(store), dispatcher_(dispatcher) {}

    const std::string& signedInPlayer() const { return signedIn_; }

    void LoginWithCustomId(const std::string& titleId, const std::string& customId, bool createAccount,
                           ResultCallback<LoginResult> onSuccess, ErrorCallback onError) override;
    void LoginWithEmailAddress(const std::string& titleId, const std::string& email,
                               const std::string& password, ResultCallback<LoginResult> onSuccess,
                               ErrorCallback onError) override;
    void RegisterUser(const std::string& titleId, const std::string& email, const std::string& password,
                      ResultCallback<LoginResult> onSuccess, ErrorCallback onError) override;
    void LoginWithSocialToken(const std::string& titleId, const std::string& accessToken, bool createAccount,
                              ResultCallback<LoginResult> onSuccess, ErrorCallback onError) override;
    void LinkSocialAccount(const std::string& accessToken, bool forceLink, DoneCallback onSuccess,
                           ErrorCallback onError) override;
    void GetUserData(const std::string& playerId, ResultCallback<UserDataMap> onSuccess,
                     ErrorCallback onError) override;
    void UpdateUserData(const std::map<std::string, std::string>& values, UserDataVisibility visibility,
                        DoneCallback onSuccess, ErrorCallback onError) override;
    void UpdateDisplayName(const std::string& displayName, DoneCallback onSuccess,
                           ErrorCallback onError) override;
    void SendAccountRecoveryEmail(const std::string& titleId, const std::string& email,
                                  DoneCallback onSuccess, ErrorCallback onError) override;
    void GetFriendsList(bool includeSocialFriends, ResultCallback<std::vector<FriendInfo>> onSuccess,
                        ErrorCallback onError) override;
    void AddFriend(const std::string& friendPlayerId, DoneCallback onSuccess, ErrorCallback onError) override;
    void RemoveFriend(const std::string& friendPlayerId, DoneCallback onSuccess,
                      ErrorCallback onError) override;
    void GetRealtimeToken(const std::string& realtimeAppId, ResultCallback<std::string> onSuccess,
                          ErrorCallback onError) override;

    void StakeRoom(const std::string& room, WalletCallback onSuccess, ErrorCallback onError) override;
    void StakeOffline(const std::string& reference, int seats, WalletCallback onSuccess,
                      ErrorCallback onError) override;
    void Settle(const std::string& matchId, const std::vector<std::string>& order, bool stalemate,
                WalletCallback onSuccess, ErrorCallback onError) override;
    void BuyPack(PackList list, int index, const std::string& reference, WalletCallback onSuccess,
                 ErrorCallback onError) override;
    void UsePowerUp(PowerUp powerUp, int count, const std::string& reference, WalletCallback onSuccess,
                    ErrorCallback onError) override;
    void SpinWheel(WheelSpin kind, const std::string& reference, WalletCallback onSuccess,
                   ErrorCallback onError) override;
    void ClaimLinkBonus(WalletCallback onSuccess, ErrorCallback onError) override;
    void ClaimInviteReward(const std::string& requestId, const std::string& invited, WalletCallback onSuccess,
                           ErrorCallback onError) override;
    void ClaimShareReward(const std::string& postId, const std::string& matchId, WalletCallback onSuccess,
                          ErrorCallback onError) override;
    void Purchase(const StoreReceipt& receipt, WalletCallback onSuccess, ErrorCallback onError) override;
    void ClaimAdReward(const AdCompletion& completion, WalletCallback onSuccess,
                       ErrorCallback onError) override;

  private:
    void CallWallet(InMemoryBackendStore::WalletCall call, WalletCallback onSuccess, ErrorCallback onError);
    // Runs `work` now against the store and delivers its outcome on a later frame.
    template <class Result>
    void Answer(const std::string& operation, std::function<Result()> work, ResultCallback<Result> onSuccess,
                ErrorCallback onError);
    void AnswerDone(const std::string& operation, std::function<void()> work, DoneCallback onSuccess,
                    ErrorCallback onError);
    InMemoryBackendStore::Account& SignedIn();
    LoginResult SignIn(InMemoryBackendStore::Account& account, bool created);

    InMemoryBackendStore& store_;
    MainThreadDispatcher& dispatcher_;
    std::string signedIn_;
};

// The errors the double raises, by name.
namespace BackendErrors {
BackendError AccountNotFound();
BackendError InvalidEmailOrPassword();
BackendError EmailAddressNotAvailable();
BackendError NotAuthenticated();
BackendError InvalidTitleId();
BackendError UsersAlreadyFriends();
BackendError InvalidParams(const std::string& details);
}  // namespace BackendErrors

}  // namespace tiravel::testing
