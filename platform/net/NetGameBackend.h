#pragma once

#include <memory>

#include "platform/MainThreadDispatcher.h"
#include "platform/Object.h"
#include "platform/net/RpcConnection.h"
#include "platform/services/GameBackend.h"

namespace tiravel::net {

// The game backend of tiravel-server (/backend of docs/protocol.md). One connection, opened by the first
// call and signed in by the sign-in calls; when it is lost, the waiting calls fail with ConnectionLost and
// the next call opens a new connection, which signs in again as the last player signed in before anything
// else goes out (a call never goes out signed out because the connection was lost).
class NetGameBackend final : public Object, public IGameBackend {
  public:
    // The settings come in by value, so a later change to the caller's copy has no effect here.
    // Construction takes no title or player; those arrive with the sign-in calls.
    NetGameBackend(NetworkThread& thread, MainThreadDispatcher& dispatcher, ClientSettings settings);
    ~NetGameBackend() override;

    // The title is named per call and not fixed at construction, so the same backend object can be
    // asked to sign in to another title.
    void LoginWithCustomId(const std::string& titleId, const std::string& customId, bool createAccount,
                           ResultCallback<LoginResult> onSuccess, ErrorCallback onError) override;
    // Title, email and password are neighbouring strings, so swapping two of them still compiles.
    // Check the order at the call site.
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
    // One visibility covers the whole map. To write one public and one private value, make two
    // calls. Being a map, it holds each key once.
    void UpdateUserData(const std::map<std::string, std::string>& values, UserDataVisibility visibility,
                        DoneCallback onSuccess, ErrorCallback onError) override;
    void UpdateDisplayName(const std::string& displayName, DoneCallback onSuccess,
                           ErrorCallback onError) override;
    // Takes the title and the address from the caller, like the sign-in calls, where the data
    // calls above take neither.
    void SendAccountRecoveryEmail(const std::string& titleId, const std::string& email,
                                  DoneCallback onSuccess, ErrorCallback onError) override;

    void GetFriendsList(bool includeSocialFriends, ResultCallback<std::vector<FriendInfo>> onSuccess,
                        ErrorCallback onError) override;
    void AddFriend(const std::string& friendPlayerId, DoneCallback onSuccess, ErrorCallback onError) override;
    void RemoveFriend(const std::string& friendPlayerId, DoneCallback onSuccess,
                      ErrorCallback onError) override;

    void GetRealtimeToken(const std::string& realtimeAppId, ResultCallback<std::string> onSuccess,
                          ErrorCallback onError) override;

    void GetCatalogue(ResultCallback<EconomyCatalogue> onSuccess, ErrorCallback onError) override;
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
    // Sends `op`; a result goes through `onResult` (which may itself find it malformed), an error to onError.
    void Call(const std::string& op, nlohmann::json args, std::function<void(const nlohmann::json&)> onResult,
              ErrorCallback onError);
    // `again` and `againArgs`: how a new connection signs in as this player once this sign-in succeeded.
    void SignIn(const std::string& op, nlohmann::json args, std::string again, nlohmann::json againArgs,
                ResultCallback<LoginResult> onSuccess, ErrorCallback onError);
    // A wallet operation: its answer read into a WalletReply, `amountField` naming the amount it pays or
    // takes.
    void CallWallet(const std::string& op, nlohmann::json args, const char* amountField,
                    WalletCallback onSuccess, ErrorCallback onError);
    void CallDone(const std::string& op, nlohmann::json args, DoneCallback onSuccess, ErrorCallback onError);

    // Held by shared pointer, so the connection object can live on while another holder still uses
    // it, even after this member is reset.
    std::shared_ptr<RpcConnection> connection_;
};

// A free function, so an RPC error can be translated without a backend object at hand.
BackendError ToBackendError(const RpcError& error);

}  // namespace tiravel::net
