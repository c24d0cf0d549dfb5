/*
 * Hands finished match results to the wallet one at a time on a worker thread, trying each again
 * until it commits, is refused for good, or the queue stops. Submit appends to the deque; Run
 * takes the front, settles it through SettleDurably with the mutex released, and pops it only
 * afterwards, so an empty queue means no settlement is in progress. The mutex guards the deque and
 * the stopping flag, and one condition variable wakes both the worker and WaitUntilIdle. The
 * worker uses the wallet by reference, so the wallet must outlive the queue.
 */
#include "server/economy/SettlementQueue.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <string>

#include "server/ServiceError.h"
#include "server/economy/Wallet.h"

namespace tiravel::server {

namespace {

// A refusal the wallet would give again (an unknown match): trying once more cannot help. The storage
// being unavailable, and every failure that is no refusal (a lost connection), may pass.
bool WorthRetrying(const std::exception& error) {
    const auto* refusal = dynamic_cast<const ServiceError*>(&error);
    return refusal == nullptr || refusal->Code() == ErrorCode::StorageUnavailable;
}

// A driver's message on one log line: PostgreSQL's run over several.
std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    // For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

// The worker is the last member declared, so the mutex, the deque and the flag exist before Run
// starts on the new thread.
SettlementQueue::SettlementQueue(Wallet& wallet, SettlementBackoff backoff,
                                 std::chrono::milliseconds keepAliveEvery)
    : wallet(wallet), backoff(backoff), keepAliveEvery(keepAliveEvery), worker([this] { Run(); }) {}

SettlementQueue::~SettlementQueue() {
    {
        const std::lock_guard lock(mutex);
        stopping = true;
        for (const Pending& pending : queue) {
            spdlog::warn("match {}: the server stops before its settlement is durable; it stays open",
                         pending.result.matchId);
        }
    }
    changed.notify_all();
    worker.join();
}

void SettlementQueue::Submit(RefereedResult result, Done done) {
    {
        const std::lock_guard lock(mutex);
        queue.push_back({std::move(result), std::move(done)});
    }
    changed.notify_all();
}

bool SettlementQueue::WaitUntilIdle(std::chrono::milliseconds most) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, most, [this] { return queue.empty(); });
}

void SettlementQueue::Run() {
    auto nextKeepAlive = std::chrono::steady_clock::now() + keepAliveEvery;
    std::unique_lock lock(mutex);
    while (!stopping) {
        if (std::chrono::steady_clock::now() >= nextKeepAlive) {
            lock.unlock();
            KeepRunAlive();
            lock.lock();
            nextKeepAlive = std::chrono::steady_clock::now() + keepAliveEvery;
            continue;
        }
        if (queue.empty()) {
            changed.wait_until(lock, nextKeepAlive, [this] { return stopping || !queue.empty(); });
            continue;
        }
        const Pending pending = queue.front();  // stays queued (and so not idle) until durable
        // The lock is released for the database work, so Submit can add results meanwhile. Only
        // this thread pops, so the front is still the same match afterwards.
        lock.unlock();
        const bool settled = SettleDurably(pending);
        lock.lock();
        if (!settled) {
            return;
        }
        queue.pop_front();
        changed.notify_all();
    }
}

void SettlementQueue::KeepRunAlive() {
    try {
        wallet.KeepRunAlive();
    } catch (const std::exception& error) {
        spdlog::warn("the server's run could not be marked alive: {}", error.what());
    }
}

bool SettlementQueue::SettleDurably(const Pending& pending) {
    const std::string& matchId = pending.result.matchId;
    std::chrono::milliseconds pause = backoff.first;
    for (int attempt = 1;; ++attempt) {
        try {
            const RefereedSettlement settlement = wallet.SettleRefereedMatch(pending.result);
            if (attempt > 1) {
                spdlog::info("match {}: settled at attempt {}", matchId, attempt);
            }
            Report(pending, settlement);
            return true;
        } catch (const std::exception& error) {
            if (!WorthRetrying(error)) {
                spdlog::error("match {}: its settlement is refused and not tried again: {}", matchId,
                              error.what());
                // True although nothing was paid: Run then drops the match from the queue, and its
                // callback is not called.
                return true;
            }
            spdlog::warn("match {}: settlement attempt {} failed ({}); trying again in {} ms", matchId,
                         attempt, OneLine(error.what()), pause.count());
        }
        std::unique_lock lock(mutex);
        // Only stopping ends the pause early: Submit signals too, but the predicate is still false
        // then and the wait goes on.
        if (changed.wait_for(lock, pause, [this] { return stopping; })) {
            return false;
        }
        // With the default backoff the pauses run 500, 1000, 2000, 4000, 8000, 16000 and then
        // 30000 ms, as 32000 is cut to the ceiling.
        pause = std::min(pause * 2, backoff.most);
    }
}

void SettlementQueue::Report(const Pending& pending, const RefereedSettlement& settlement) {
    if (!pending.done) {
        return;
    }
    try {
        pending.done(settlement);
    } catch (const std::exception& error) {
        // The settlement is durable whatever its reader does.
        spdlog::error("match {}: reporting its settlement failed: {}", settlement.matchId, error.what());
    }
}

}  // namespace tiravel::server
