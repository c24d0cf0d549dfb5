/*
 * Keeps one Redis lease alive from a background thread and answers from a local deadline whether
 * it still holds. Take asks Redis first and builds a keeper only on success; the thread then
 * renews every third of the limit, each confirmation moving validUntil forward. A refused or
 * overdue renewal sets it to 0 and ends the thread. The destructor stops the thread before it
 * gives the lease up.
 */
#include "server/redis/LeaseKeeper.h"

#include <spdlog/spdlog.h>

namespace tiravel::server {

std::unique_ptr<LeaseKeeper> LeaseKeeper::Take(RedisLeases& leases, std::string name, std::string holder,
                                               std::chrono::milliseconds limit, LostHandler lost) {
    // Read before the request goes out, so that time on the way shortens the local deadline
    // instead of stretching it.
    const Clock::time_point sentAt = Clock::now();
    const std::optional<std::uint64_t> epoch = leases.Take(name, holder, limit);
    if (!epoch) {
        return nullptr;
    }
    return std::unique_ptr<LeaseKeeper>(
        new LeaseKeeper(leases, std::move(name), std::move(holder), limit, std::move(lost), *epoch, sentAt));
}

LeaseKeeper::LeaseKeeper(RedisLeases& leases, std::string name, std::string holder,
                         std::chrono::milliseconds limit, LostHandler lost, std::uint64_t epoch,
                         Clock::time_point takenAt)
    : leases(leases),
      name(std::move(name)),
      holder(std::move(holder)),
      limit(limit),
      lost(std::move(lost)),
      epoch(epoch),
      validUntil(0) {
    // Set before the thread starts, or Held() would still read 0 there.
    ConfirmedAt(takenAt);
    renewer = std::thread([this] { KeepRenewing(); });
}

LeaseKeeper::~LeaseKeeper() {
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    // Joined before the release, so that no renewal can follow it. The lost handler runs on that
    // thread and so must not destroy the keeper.
    renewer.join();
    if (!Held()) {
        return;
    }
    try {
        leases.Release(name, holder);
    } catch (const RedisError& error) {
        spdlog::warn("lease {} not released ({}); it runs out by itself", name, error.what());
    }
}

bool LeaseKeeper::Held() const {
    return Clock::now().time_since_epoch().count() < validUntil.load(std::memory_order_acquire);
}

void LeaseKeeper::KeepRenewing() {
    std::unique_lock lock(mutex);
    while (!wake.wait_for(lock, limit / 3, [this] { return stopping; })) {
        lock.unlock();
        if (!Held()) {
            Lose();  // stalled past the limit: whatever Redis says now, another holder may have acted
            return;
        }
        const Clock::time_point sentAt = Clock::now();
        try {
            if (!leases.Renew(name, holder, limit)) {
                Lose();
                return;
            }
            ConfirmedAt(sentAt);
        } catch (const RedisError& error) {
            // The deadline stays as it was: with a limit of 3000 ms and a take at 0, failures near
            // 1000 and 2000 leave Held() true until 2700, and the wake-up after that loses the
            // lease.
            spdlog::warn("lease {} not renewed: {}", name, error.what());
        }
        lock.lock();
    }
}

void LeaseKeeper::ConfirmedAt(Clock::time_point sentAt) {
    validUntil.store((sentAt + limit - limit / 10).time_since_epoch().count(), std::memory_order_release);
}

void LeaseKeeper::Lose() {
    validUntil.store(0, std::memory_order_release);
    spdlog::warn("lease {} lost by {}: no longer serving it", name, holder);
    if (lost) {
        lost();
    }
}

}  // namespace tiravel::server
