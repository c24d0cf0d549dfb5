#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/redis/RedisClient.h"

namespace tiravel::server {

// Who may host a thing (a room, a match) that several processes could host: one holder at a time,
// for a time limit the holder renews. A holder whose lease ran out has lost it, even if nobody took
// it yet; taking it (first time or picking it up from a holder gone silent) raises the thing's epoch,
// which lives on without a time limit, so every write of the thing can carry the epoch it was made
// under and a store can refuse a write from an older one.
//
// Every call is one atomic script in Redis and blocks for one round trip (the blocking work pool).
class RedisLeases {
  public:
    explicit RedisLeases(RedisClient& redis);

    // Takes the lease of `name` for `holder` when nobody holds it, and answers the new epoch; empty
    // while someone else holds it. A holder asking again keeps its lease (renewed) and its epoch.
    std::optional<std::uint64_t> Take(const std::string& name, const std::string& holder,
                                      std::chrono::milliseconds limit);
    // Renews the lease while `holder` has it; false when it ran out or another holder has it now.
    bool Renew(const std::string& name, const std::string& holder, std::chrono::milliseconds limit);
    // Renew for many leases of one holder in one round trip: whether each one is still held.
    std::vector<bool> RenewAll(const std::vector<std::string>& names, const std::string& holder,
                               std::chrono::milliseconds limit);
    // Gives the lease up, if `holder` still has it.
    void Release(const std::string& name, const std::string& holder);
    // Who holds it now; empty when nobody does.
    std::optional<std::string> Holder(const std::string& name);
    // The epoch of the latest take; 0 before the first.
    std::uint64_t Epoch(const std::string& name);

    // The Redis keys of a lease and its epoch, for scripts that take a lease in the same step as
    // something else.
    static std::string LeaseKey(const std::string& name);
    static std::string EpochKey(const std::string& name);

  private:
    RedisClient& redis;
};

}  // namespace tiravel::server
