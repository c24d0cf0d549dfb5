#pragma once

#include <functional>
#include <string>
#include <vector>

#include "server/economy/RefereedMatch.h"

namespace tiravel::server {

// What a refereed room asks of the wallet: the one place its money moves through.
class MatchBank {
  public:
    using Settled = std::function<void(const RefereedSettlement&)>;

    virtual ~MatchBank() = default;
    // Takes every human seat's stake, or nobody's. Blocks on the database: call from blocking work.
    virtual std::vector<SeatStake> Stake(const RefereedMatch& match) = 0;
    // Spends one super dice of the player; false when it owns none. Blocks, as Stake does.
    virtual bool SpendSuperDice(const std::string& playerId, const std::string& reference) = 0;
    // Pays the match by the referee's record, trying until that is durable. Never blocks: `done` runs on
    // another thread once it is.
    virtual void Settle(RefereedResult result, Settled done) = 0;
};

}  // namespace tiravel::server
