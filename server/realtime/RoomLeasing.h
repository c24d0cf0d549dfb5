#pragma once

#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "server/redis/LeaseRenewer.h"

namespace tiravel::server {

// With Redis, the lease by which this process hosts each of its rooms: a room serves only while its
// lease is held, so a process that stalled or was cut off past the limit serves nothing of a room that
// another process may have picked up. Takes and gives up leases on the blocking work pool.
class RoomLeasing {
  public:
    // `holder` names this process among the others; `limit` is a lease's time limit.
    RoomLeasing(RedisClient& redis, boost::asio::thread_pool& blockingWork, std::string holder,
                std::chrono::milliseconds limit);

    // Takes the lease of a room; `done` gets it on a work pool thread, null when another process holds
    // it or Redis did not answer. `lost` runs once when it is lost later.
    void Take(const std::string& gameVersion, const std::string& name, std::function<void()> lost,
              std::function<void(std::shared_ptr<HeldLease>)> done);
    // The room has ended: its lease goes.
    void Release(std::shared_ptr<HeldLease> lease);

  private:
    boost::asio::thread_pool& blockingWork;
    RedisLeases leases;
    LeaseRenewer renewer;
};

}  // namespace tiravel::server
