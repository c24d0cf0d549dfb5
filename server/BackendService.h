#pragma once

#include <map>
#include <string_view>

#include "server/Arguments.h"
#include "server/AttemptCounter.h"
#include "server/BlockingService.h"
#include "server/RecoveryMailer.h"
#include "server/ServerContext.h"
#include "server/SignInAllowance.h"
#include "server/economy/SettlementQueue.h"
#include "server/economy/Wallet.h"

namespace tiravel::server {

// The game backend ("/backend"): accounts and sign-in, per-player user data, friends, recovery mail
// and realtime tokens. A connection that signed in acts as that player.
class BackendService final : public BlockingService {
  public:
    // `signIns` is the allowance per address that the social stand-in's logins draw on too.
    BackendService(ServerContext& context, Wallet::Signers signers, std::shared_ptr<SignInAllowance> signIns);
    ~BackendService() override;

  protected:
    // May be called while workers are inside Run; the lookup needs no lock because the table is
    // const after construction.
    bool Knows(std::string_view op) const override { return operations.contains(op); }
    // A handler refuses a request by throwing: a ServiceError goes to the client as it is, while
    // another std::exception is logged and answered as an internal error.
    nlohmann::json Run(Session& session, const Request& request) override;

  private:
    using Operation = nlohmann::json (BackendService::*)(Session&, const Arguments&);
    struct OperationEntry {
        Operation run;
        bool needsSignIn;
    };

    // The handlers from here to AdReward share the Operation signature so that pointers to them
    // fit the table; one without a table entry is unknown to Knows.
    nlohmann::json LoginWithCustomId(Session& session, const Arguments& args);
    nlohmann::json LoginWithEmail(Session& session, const Arguments& args);
    nlohmann::json Register(Session& session, const Arguments& args);
    nlohmann::json LoginWithSocial(Session& session, const Arguments& args);
    nlohmann::json LinkSocial(Session& session, const Arguments& args);
    nlohmann::json GetUserData(Session& session, const Arguments& args);
    nlohmann::json UpdateUserData(Session& session, const Arguments& args);
    nlohmann::json UpdateDisplayName(Session& session, const Arguments& args);
    nlohmann::json SendRecoveryEmail(Session& session, const Arguments& args);
    nlohmann::json GetFriends(Session& session, const Arguments& args);
    nlohmann::json AddFriend(Session& session, const Arguments& args);
    nlohmann::json RemoveFriend(Session& session, const Arguments& args);
    nlohmann::json GetRealtimeToken(Session& session, const Arguments& args);
    // The economy (see Wallet).
    nlohmann::json GetCatalogue(Session& session, const Arguments& args);
    nlohmann::json GetLedger(Session& session, const Arguments& args);
    nlohmann::json Stake(Session& session, const Arguments& args);
    nlohmann::json Settle(Session& session, const Arguments& args);
    nlohmann::json BuyPack(Session& session, const Arguments& args);
    nlohmann::json UsePowerUp(Session& session, const Arguments& args);
    nlohmann::json SpinWheel(Session& session, const Arguments& args);
    nlohmann::json LinkBonus(Session& session, const Arguments& args);
    nlohmann::json InviteReward(Session& session, const Arguments& args);
    nlohmann::json ShareReward(Session& session, const Arguments& args);
    nlohmann::json Purchase(Session& session, const Arguments& args);
    nlohmann::json AdReward(Session& session, const Arguments& args);

    // Checks the title id and the address's allowance of sign-in attempts.
    void AdmitSignIn(Session& session, const Arguments& args);
    // Also grants the account's initial record at its first sign-in.
    nlohmann::json SignedIn(Session& session, const std::string& playerId, bool newlyCreated,
                            bool socialAccount = false);
    std::string VerifiedSocialId(const std::string& accessToken);
    std::map<std::string, std::string> ValidatedUserData(const Arguments& args) const;

    ServerContext& context;
    const ServerLimits& limits;
    RecoveryMailer mailer;
    const std::shared_ptr<SignInAllowance> signIns;
    const std::unique_ptr<AttemptCounter> failedPasswordsPerAccount;
    RoomWitnessBoard& rooms;
    Wallet wallet;
    // The rooms' refereed matches settle through it (offered on the board with the wallet).
    SettlementQueue settlements;
    // The keys are views that own no text, so they must point at storage that outlives the table,
    // as string literals do.
    const std::map<std::string_view, OperationEntry, std::less<>> operations;
};

}  // namespace tiravel::server
