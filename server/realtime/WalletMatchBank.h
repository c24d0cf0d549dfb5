#pragma once

#include <boost/asio/thread_pool.hpp>

#include "server/economy/RoomWitness.h"
#include "server/realtime/MatchBank.h"

namespace tiravel::server {

// The refereed rooms' bank: the wallet its owner offers on the board.
class WalletMatchBank final : public MatchBank {
  public:
    WalletMatchBank(const RoomWitnessBoard& board, boost::asio::thread_pool& blockingWork)
        : board(board), blockingWork(blockingWork) {}

    std::vector<SeatStake> Stake(const RefereedMatch& match) override;
    bool SpendSuperDice(const std::string& playerId, const std::string& reference) override;
    void Settle(RefereedResult result, Settled done) override;

  private:
    Wallet& OfferedWallet() const;

    const RoomWitnessBoard& board;
    boost::asio::thread_pool& blockingWork;
};

}  // namespace tiravel::server
