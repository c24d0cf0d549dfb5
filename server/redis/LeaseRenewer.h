#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/redis/RedisLease.h"

namespace tiravel::server {

// One lease this process holds, as its user sees it. Held() is what the user asks before each act on
// the thing (relaying, settling): it goes false by the local clock as soon as the last renewal that
// Redis confirmed was sent longer ago than nine tenths of the limit (the rest allows for the clocks of
// Redis and this machine running at slightly different rates). So a process that stalled past its
// lease (stopped, swapped out, cut off from Redis) acts on nothing when it runs again, before its
// renewer has even woken.
class HeldLease {
  public:
    using Clock = std::chrono::steady_clock;

    // Held until nine tenths of `limit` after `takenAt`, unless renewed.
    HeldLease(std::string name, std::uint64_t epoch, std::function<void()> lost, Clock::time_point takenAt,
              std::chrono::milliseconds limit);

    const std::string& Name() const { return name; }
    // The epoch the take raised the thing to: what its writes carry.
    std::uint64_t Epoch() const { return epoch; }
    bool Held() const;

  private:
    friend class LeaseRenewer;
    // A renewal sent at `sentAt` was confirmed; a lease lost or given up stays so.
    void ConfirmedAt(Clock::time_point sentAt, std::chrono::milliseconds limit);
    static Clock::rep Deadline(Clock::time_point sentAt, std::chrono::milliseconds limit);
    // Tells the user once; later calls do nothing.
    void Lose();

    const std::string name;
    const std::uint64_t epoch;
    const std::function<void()> lost;
    std::atomic<Clock::rep> validUntil;  // steady clock ticks; 0 once lost or given up
    std::atomic<bool> told{false};
};

// Takes and keeps the leases of one process (one holder name, one time limit): a thread of its own
// renews every held lease three times per limit, all of them in one round trip, and tells a lease's
// user once when it is lost (renewal refused, or none confirmed in time, Redis unreachable included).
class LeaseRenewer {
  public:
    LeaseRenewer(RedisLeases& leases, std::string holder, std::chrono::milliseconds limit);
    // Stops renewing and gives up every lease still held.
    ~LeaseRenewer();
    LeaseRenewer(const LeaseRenewer&) = delete;
    LeaseRenewer& operator=(const LeaseRenewer&) = delete;

    const std::string& Holder() const { return holder; }

    // Takes the lease of `name` (blocks for one round trip; throws RedisError); null while another
    // holder has it. `lost` runs once, on the renewer's thread.
    std::shared_ptr<HeldLease> Take(const std::string& name, std::function<void()> lost);
    // Stops renewing the lease and gives it up, if still held (the thing has ended).
    void Release(const std::shared_ptr<HeldLease>& lease);

  private:
    void KeepRenewing();
    void RenewOnce();

    RedisLeases& leases;
    const std::string holder;
    const std::chrono::milliseconds limit;
    std::mutex mutex;
    std::condition_variable wake;
    std::map<std::string, std::shared_ptr<HeldLease>> held;  // under `mutex`
    bool stopping = false;                                   // under `mutex`
    std::thread renewer;
};

}  // namespace tiravel::server
