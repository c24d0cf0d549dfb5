#pragma once

#include "server/economy/RoomWitness.h"
#include "server/realtime/MatchBank.h"

namespace tiravel::server {

// The refereed rooms' bank: the wallet and the settlement queue their owner offers on the board.
class WalletMatchBank final : public MatchBank {
  public:
    explicit WalletMatchBank(const RoomWitnessBoard& board) : board(board) {}

    std::vector<SeatStake> Stake(const RefereedMatch& match) override;
    bool SpendSuperDice(const std::string& playerId, const std::string& reference) override;
    void Settle(RefereedResult result, Settled done) override;

  private:
    const RoomWitnessBoard& board;
};

}  // namespace tiravel::server
