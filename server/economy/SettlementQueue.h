#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "server/economy/RefereedMatch.h"

namespace tiravel::server {

class Wallet;

// How long a failed settlement waits before its next attempt: `first`, doubled after each failure up to
// `most`.
struct SettlementBackoff {
    std::chrono::milliseconds first{500};
    std::chrono::milliseconds most{30'000};
};

// Settles refereed matches until each is durable: a settlement the database fails (connection lost,
// disk full) is tried again after a pause that doubles up to a ceiling, logged each time, for as long as
// it takes. Results are settled one after the other on the queue's own thread, so that a room's loop
// never waits for the database and a failing database holds no thread of the blocking pool. The same
// thread keeps the wallet's run alive (Wallet::KeepRunAlive) every `keepAliveEvery`.
class SettlementQueue {
  public:
    using Done = std::function<void(const RefereedSettlement&)>;
    explicit SettlementQueue(Wallet& wallet, SettlementBackoff backoff = {},
                             std::chrono::milliseconds keepAliveEvery = std::chrono::seconds(10));
    // Stops after the attempt in progress. A result not yet durable is lost with the process: its match
    // stays open in the database and is refunded when the server starts again.
    ~SettlementQueue();
    SettlementQueue(const SettlementQueue&) = delete;
    SettlementQueue& operator=(const SettlementQueue&) = delete;

    // Never blocks. `done` runs on the queue's thread once the settlement has committed.
    void Submit(RefereedResult result, Done done);
    // Waits until every submitted result has settled (or `most` has passed); true when none is left.
    bool WaitUntilIdle(std::chrono::milliseconds most);

  private:
    struct Pending {
        RefereedResult result;
        Done done;
    };

    void Run();
    void KeepRunAlive();
    // Settles `pending` until durable or stopping; false when stopping first.
    bool SettleDurably(const Pending& pending);
    void Report(const Pending& pending, const RefereedSettlement& settlement);

    Wallet& wallet;
    const SettlementBackoff backoff;
    const std::chrono::milliseconds keepAliveEvery;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Pending> queue;  // the front is the one in progress
    bool stopping = false;
    std::thread worker;
};

}  // namespace tiravel::server
