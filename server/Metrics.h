#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace tiravel::server {

// A monotonic count. Hot paths add with a relaxed increment: no lock, no allocation; the scrape reads
// whatever each core has published by then.
class Counter {
  public:
    void Add(std::uint64_t amount = 1) { value.fetch_add(amount, std::memory_order_relaxed); }
    std::uint64_t Value() const { return value.load(std::memory_order_relaxed); }

  private:
    std::atomic<std::uint64_t> value{0};
};

// A value that goes up and down (connections open, rooms open).
class Gauge {
  public:
    void Add(std::int64_t amount) { value.fetch_add(amount, std::memory_order_relaxed); }
    std::int64_t Value() const { return value.load(std::memory_order_relaxed); }

  private:
    std::atomic<std::int64_t> value{0};
};

// Durations in fixed buckets from 0.1 ms to 10 s. Each observation lands in one bucket; the scrape
// adds them up into Prometheus' cumulative "le" buckets.
class LatencyHistogram {
  public:
    static constexpr std::array<double, 15> kBounds = {
        0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 10};

    void Observe(std::chrono::nanoseconds duration);

    struct Snapshot {
        std::array<std::uint64_t, kBounds.size() + 1> cumulative{};  // the last is +Inf
        double sumSeconds = 0;
        std::uint64_t count = 0;
    };
    Snapshot Read() const;

  private:
    std::array<std::atomic<std::uint64_t>, kBounds.size() + 1> buckets{};
    std::atomic<std::uint64_t> sumNanoseconds{0};
};

// Series of one metric told apart by one label (an operation, an error name). A name is registered
// the first time it is seen, under a lock; from then on finding it is a scan of published entries
// without lock or allocation. The names come from closed sets (known operations, error names), so a
// fixed capacity holds them; anything beyond it is counted under "other".
template <class Series, std::size_t kCapacity = 96>
class LabelledSeries {
  public:
    Series& For(std::string_view name) {
        const std::size_t published = count.load(std::memory_order_acquire);
        if (Series* found = Find(name, published)) {
            return *found;
        }
        std::lock_guard lock(registering);
        const std::size_t now = count.load(std::memory_order_relaxed);
        if (Series* found = Find(name, now)) {
            return *found;
        }
        if (now >= kCapacity - 1 || name.size() >= sizeof(Entry::name)) {
            name = "other";  // the last slot, kept for it
            if (Series* found = Find(name, now)) {
                return *found;
            }
        }
        name.copy(entries[now].name, name.size());
        entries[now].length = name.size();
        count.store(now + 1, std::memory_order_release);
        return entries[now].series;
    }

    bool Empty() const { return count.load(std::memory_order_acquire) == 0; }

    // Calls visit(name, series) for every registered name, in the order they were first seen.
    template <class Visit>
    void ForEach(Visit visit) const {
        const std::size_t published = count.load(std::memory_order_acquire);
        for (std::size_t i = 0; i < published; ++i) {
            visit(std::string_view(entries[i].name, entries[i].length), entries[i].series);
        }
    }

  private:
    struct Entry {
        char name[56] = {};
        std::size_t length = 0;
        Series series;
    };

    Series* Find(std::string_view name, std::size_t published) {
        for (std::size_t i = 0; i < published; ++i) {
            if (std::string_view(entries[i].name, entries[i].length) == name) {
                return &entries[i].series;
            }
        }
        return nullptr;
    }

    std::array<Entry, kCapacity> entries{};
    std::atomic<std::size_t> count{0};
    std::mutex registering;
};

// What tiravel-server counts for its operator, scraped at /metrics. One set per process: a process
// that embeds several servers (the tests do) adds them up.
struct ServerMetrics {
    Gauge connectionsOpen;
    Counter connectionsAccepted;
    Gauge roomsOpen;
    Counter roomsOpened;
    Counter matchesStarted;
    Counter matchesFinished;
    Counter eventsRelayed;                             // events members raised in rooms
    Counter eventDeliveries;                           // those events handed to each other member
    Counter roomLeasesLost;                            // rooms that stopped serving when their lease went
    LabelledSeries<LatencyHistogram> requestLatency;   // by operation, from the request to its reply
    LabelledSeries<LatencyHistogram> databaseLatency;  // by transaction kind ("read", "write")
    LabelledSeries<LatencyHistogram> redisLatency;     // by command or script name
    LabelledSeries<Counter> errors;                    // error replies and room refusals by name
    std::atomic<bool> draining{false};

    // The Prometheus text exposition format (version 0.0.4).
    std::string Render() const;
};

namespace detail {
// Constant-initialised, so that a hot path reaches it without a guard for its construction.
inline constinit ServerMetrics processMetrics;
}  // namespace detail

inline ServerMetrics& Metrics() {
    return detail::processMetrics;
}

// Times a scope into a histogram.
class LatencyTimer {
  public:
    explicit LatencyTimer(LatencyHistogram& histogram)
        : histogram(histogram), start(std::chrono::steady_clock::now()) {}
    ~LatencyTimer() { histogram.Observe(std::chrono::steady_clock::now() - start); }
    LatencyTimer(const LatencyTimer&) = delete;
    LatencyTimer& operator=(const LatencyTimer&) = delete;

  private:
    LatencyHistogram& histogram;
    std::chrono::steady_clock::time_point start;
};

}  // namespace tiravel::server
