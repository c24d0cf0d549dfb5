/*
 * Passes a refereed match's stakes, power-up spending and result on to the wallet and settlement
 * queue found on the board. Both are looked up anew at each call, so a missing one fails that call
 * with an exception and not the construction.
 */
#include "server/realtime/WalletMatchBank.h"

#include <stdexcept>

#include "server/ServiceError.h"
#include "server/economy/EconomyKeys.h"
#include "server/economy/SettlementQueue.h"
#include "server/economy/Wallet.h"

namespace tiravel::server {

namespace {

// Throws a plain runtime_error, which SpendSuperDice's handler for ServiceError does not catch: a
// missing wallet is never mistaken for an empty balance.
template <class Offered>
Offered& Required(Offered* offered, const char* what) {
    if (offered == nullptr) {
        throw std::runtime_error(std::string("no ") + what + " is offered");
    }
    return *offered;
}

}  // namespace

std::vector<SeatStake> WalletMatchBank::Stake(const RefereedMatch& match) {
    return Required(board.OfferedWallet(), "wallet").StakeRefereedMatch(match);
}

bool WalletMatchBank::SpendSuperDice(const std::string& playerId, const std::string& reference) {
    try {
        Required(board.OfferedWallet(), "wallet").UsePowerUp(playerId, EconomyKeys::kSuperSix, 1, reference);
        return true;
    } catch (const ServiceError& error) {
        // Only a short balance is an ordinary "no". Other service errors go on to the caller,
        // since false would wrongly say that the player has none left.
        if (error.Code() != ErrorCode::InsufficientBalance) {
            throw;
        }
        return false;
    }
}

void WalletMatchBank::Settle(RefereedResult result, Settled done) {
    Required(board.Settlements(), "settlement queue").Submit(std::move(result), std::move(done));
}

}  // namespace tiravel::server
