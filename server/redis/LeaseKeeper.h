#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/redis/RedisLease.h"

namespace tiravel::server {

// Holds a lease for as long as it can: takes it, renews it on a thread of its own three times per time
// limit, and tells once when it has lost it (renewal refused, or no renewal confirmed within the limit,
// Redis unreachable included). Held() is what the holder asks before each act on the thing (relaying,
// settling): it goes false by the local clock as soon as the last confirmed renewal is too old, so a
// process that stalled past its lease (stopped, swapped out, cut off) acts on nothing when it runs
// again, before its keeper thread has even woken.
class LeaseKeeper {
  public:
    using LostHandler = std::function<void()>;

    // Takes the lease; null while another holder has it. `lost` runs once, on the keeper's thread.
    static std::unique_ptr<LeaseKeeper> Take(RedisLeases& leases, std::string name, std::string holder,
                                             std::chrono::milliseconds limit, LostHandler lost);
    // Stops renewing and gives the lease up if it is still held.
    ~LeaseKeeper();
    LeaseKeeper(const LeaseKeeper&) = delete;
    LeaseKeeper& operator=(const LeaseKeeper&) = delete;

    bool Held() const;
    // The epoch the take raised the thing to.
    std::uint64_t Epoch() const { return epoch; }

  private:
    using Clock = std::chrono::steady_clock;

    LeaseKeeper(RedisLeases& leases, std::string name, std::string holder, std::chrono::milliseconds limit,
                LostHandler lost, std::uint64_t epoch, Clock::time_point takenAt);
    void KeepRenewing();
    // A renewal sent at `sentAt` and confirmed holds until the limit, less a tenth for the clocks of
    // Redis and this machine running at slightly different rates.
    void ConfirmedAt(Clock::time_point sentAt);
    void Lose();

    RedisLeases& leases;
    const std::string name;
    const std::string holder;
    const std::chrono::milliseconds limit;
    const LostHandler lost;
    const std::uint64_t epoch;
    std::atomic<Clock::rep> validUntil;  // steady clock ticks; 0 once lost
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;  // under `mutex`
    std::thread renewer;
};

}  // namespace tiravel::server
