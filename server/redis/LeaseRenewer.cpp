/*
 * Shares one thread among the leases of a process: LeaseRenewer keeps the map of leases to renew,
 * and each HeldLease carries its own atomic deadline, which its user reads without a lock. Take
 * adds an entry, RenewOnce moves deadlines forward or drops entries, and Release removes one
 * before giving it up in Redis. The mutex guards the map and the stop flag, and is not held during
 * a round trip or a lost callback.
 */
#include "server/redis/LeaseRenewer.h"

#include <spdlog/spdlog.h>

#include <vector>

namespace tiravel::server {

HeldLease::HeldLease(std::string name, std::uint64_t epoch, std::function<void()> lost,
                     Clock::time_point takenAt, std::chrono::milliseconds limit)
    : name(std::move(name)), epoch(epoch), lost(std::move(lost)), validUntil(Deadline(takenAt, limit)) {}

bool HeldLease::Held() const {
    return Clock::now().time_since_epoch().count() < validUntil.load(std::memory_order_acquire);
}

void HeldLease::ConfirmedAt(Clock::time_point sentAt, std::chrono::milliseconds limit) {
    Clock::rep current = validUntil.load(std::memory_order_acquire);
    // A deadline of 0 is final: Release may clear it while a renewal is on its way, and the late
    // answer must not revive it. A failed exchange reloads `current`, so the loop sees that 0 and
    // ends.
    while (current != 0 && !validUntil.compare_exchange_weak(current, Deadline(sentAt, limit))) {
    }
}

HeldLease::Clock::rep HeldLease::Deadline(Clock::time_point sentAt, std::chrono::milliseconds limit) {
    // With a limit of 9000 ms, a renewal sent at 1000 holds until 1000 + 9000 - 900 = 9100.
    return (sentAt + limit - limit / 10).time_since_epoch().count();
}

void HeldLease::Lose() {
    validUntil.store(0, std::memory_order_release);
    if (told.exchange(true)) {
        return;
    }
    spdlog::warn("lease {} lost: no longer serving it", name);
    if (lost) {
        lost();
    }
}

// The thread starts while the members are being built, so `renewer` has to stay the last one
// declared: the mutex, the map and the stop flag must exist before it runs.
LeaseRenewer::LeaseRenewer(RedisLeases& leases, std::string holder, std::chrono::milliseconds limit)
    : leases(leases), holder(std::move(holder)), limit(limit), renewer([this] { KeepRenewing(); }) {}

LeaseRenewer::~LeaseRenewer() {
    std::map<std::string, std::shared_ptr<HeldLease>> left;
    {
        const std::lock_guard lock(mutex);
        stopping = true;
        // With the map emptied, a renewal still under way finds no entry here to report as
        // refused.
        left.swap(held);
    }
    wake.notify_all();
    renewer.join();
    for (const auto& [name, lease] : left) {
        Release(lease);
    }
}

std::shared_ptr<HeldLease> LeaseRenewer::Take(const std::string& name, std::function<void()> lost) {
    const HeldLease::Clock::time_point sentAt = HeldLease::Clock::now();
    const std::optional<std::uint64_t> epoch = leases.Take(name, holder, limit);
    if (!epoch) {
        return nullptr;
    }
    auto lease = std::make_shared<HeldLease>(name, *epoch, std::move(lost), sentAt, limit);
    // Locked only after the round trip, so that a slow Redis does not hold up the other users of
    // the map.
    const std::lock_guard lock(mutex);
    held.insert_or_assign(name, lease);
    return lease;
}

void LeaseRenewer::Release(const std::shared_ptr<HeldLease>& lease) {
    {
        const std::lock_guard lock(mutex);
        // Compared by pointer as well as by name, since a later Take of the same name may have
        // replaced the entry.
        if (const auto found = held.find(lease->Name()); found != held.end() && found->second == lease) {
            held.erase(found);
        }
    }
    if (!lease->Held()) {
        return;  // lost: someone else may hold it now
    }
    // Cleared before Redis is told, so that the user stops acting before another holder can take
    // the lease.
    lease->validUntil.store(0, std::memory_order_release);
    try {
        leases.Release(lease->Name(), holder);
    } catch (const RedisError& error) {
        spdlog::warn("lease {} not given up ({}); it runs out by itself", lease->Name(), error.what());
    }
}

void LeaseRenewer::KeepRenewing() {
    std::unique_lock lock(mutex);
    while (!wake.wait_for(lock, limit / 3, [this] { return stopping; })) {
        lock.unlock();
        RenewOnce();
        lock.lock();
    }
}

// The leases found too old are lost whatever Redis would say now: another process may have acted on
// them already. The others are renewed together; the user of one refused is told.
void LeaseRenewer::RenewOnce() {
    std::vector<std::shared_ptr<HeldLease>> renewing;
    std::vector<std::shared_ptr<HeldLease>> lost;
    {
        const std::lock_guard lock(mutex);
        for (auto entry = held.begin(); entry != held.end();) {
            if (entry->second->Held()) {
                renewing.push_back(entry->second);
                ++entry;
            } else {
                lost.push_back(entry->second);
                entry = held.erase(entry);
            }
        }
    }
    if (!renewing.empty()) {
        std::vector<std::string> names;
        names.reserve(renewing.size());
        for (const auto& lease : renewing) {
            names.push_back(lease->Name());
        }
        const HeldLease::Clock::time_point sentAt = HeldLease::Clock::now();
        try {
            const std::vector<bool> stillHeld = leases.RenewAll(names, holder, limit);
            // The answers are read by position: number i belongs to names[i] and renewing[i].
            for (std::size_t i = 0; i < renewing.size(); ++i) {
                if (stillHeld[i]) {
                    renewing[i]->ConfirmedAt(sentAt, limit);
                } else {
                    // Refused because given up meanwhile is no loss to tell.
                    const std::lock_guard lock(mutex);
                    if (const auto found = held.find(names[i]);
                        found != held.end() && found->second == renewing[i]) {
                        held.erase(found);
                        lost.push_back(renewing[i]);
                    }
                }
            }
        } catch (const RedisError& error) {
            // No deadline moves, so each lease stays held until its own runs out, and the next
            // round tries again.
            spdlog::warn("{} leases not renewed: {}", renewing.size(), error.what());
        }
    }
    // Told with the mutex free, so a callback may itself call Take or Release, which lock it.
    for (const auto& lease : lost) {
        lease->Lose();
    }
}

}  // namespace tiravel::server
