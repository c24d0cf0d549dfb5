#include "server/realtime/WalletMatchBank.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <stdexcept>

#include "server/ServiceError.h"
#include "server/economy/EconomyKeys.h"
#include "server/economy/Wallet.h"

namespace tiravel::server {

Wallet& WalletMatchBank::OfferedWallet() const {
    Wallet* wallet = board.OfferedWallet();
    if (wallet == nullptr) {
        throw std::runtime_error("no wallet is offered");
    }
    return *wallet;
}

std::vector<SeatStake> WalletMatchBank::Stake(const RefereedMatch& match) {
    Wallet& wallet = OfferedWallet();
    std::vector<SeatStake> stakes;
    for (const std::string& player : match.humanIds) {
        SeatStake stake{player, StakeOutcome::Staked, false, {}};
        try {
            stake.answer = wallet.StakeRoom(player, match.roomName);
            stake.repeated = stake.answer.value("repeated", false);
        } catch (const ServiceError& error) {
            if (error.Code() == ErrorCode::InsufficientBalance) {
                stake.outcome = StakeOutcome::InsufficientBalance;
            } else if (error.Code() == ErrorCode::StakeNotAllowed) {
                stake.outcome = StakeOutcome::StakeNotAllowed;
            } else {
                throw;
            }
        }
        stakes.push_back(std::move(stake));
    }
    return stakes;
}

bool WalletMatchBank::SpendSuperDice(const std::string& playerId, const std::string& reference) {
    try {
        OfferedWallet().UsePowerUp(playerId, EconomyKeys::kSuperSix, 1, reference);
        return true;
    } catch (const ServiceError& error) {
        if (error.Code() != ErrorCode::InsufficientBalance) {
            throw;
        }
        return false;
    }
}

// Every staker still seated reports the referee's own places, so the reports agree by construction; the
// match settles at the last of them, and a report repeated afterwards reads each player's values then.
void WalletMatchBank::Settle(RefereedResult result, Settled done) {
    boost::asio::post(blockingWork, [this, result = std::move(result), done = std::move(done)] {
        Wallet& wallet = OfferedWallet();
        std::vector<std::string> seated;
        for (const std::string& seat : result.seatIds) {
            const bool left = std::find(result.leftSeats.begin(), result.leftSeats.end(), seat) !=
                              result.leftSeats.end();
            if (!seat.starts_with("_BOT") && !left) {
                seated.push_back(seat);
            }
        }
        for (const std::string& player : seated) {
            wallet.Settle(player, result.matchId, result.places, result.stalemate);
        }
        RefereedSettlement settlement{result.matchId, "settled", {}};
        for (const std::string& player : seated) {
            settlement.players.push_back(
                {player, wallet.Settle(player, result.matchId, result.places, result.stalemate)["values"]});
        }
        done(settlement);
    });
}

}  // namespace tiravel::server
