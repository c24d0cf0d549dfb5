/*
 * Sorts durations into buckets and renders the process's metrics as Prometheus text. Observe
 * touches one bucket and the sum with atomic adds; the cumulative counts are left to Read, which
 * runs at the scrape. Render passes each metric to Exposition, which appends its header and
 * samples to one stream. Values are loaded one after another while other threads go on counting,
 * so a scrape is not a picture of a single instant.
 */
#include "server/Metrics.h"

#include <algorithm>
#include <sstream>

namespace tiravel::server {

void LatencyHistogram::Observe(std::chrono::nanoseconds duration) {
    const double seconds = std::chrono::duration<double>(duration).count();
    // Finds the first bound not below the duration, so that a duration equal to a bound counts
    // under it, as "le" means. 0.0003 s passes 0.00025 and lands at index 2, the 0.0005 bucket; 12
    // s passes all 15 bounds and lands at index 15, the +Inf bucket.
    const auto bucket =
        static_cast<std::size_t>(std::lower_bound(kBounds.begin(), kBounds.end(), seconds) - kBounds.begin());
    buckets[bucket].fetch_add(1, std::memory_order_relaxed);
    // A negative duration adds 0 here, where the cast would turn it into a huge number; it still
    // counts in the first bucket.
    sumNanoseconds.fetch_add(static_cast<std::uint64_t>(std::max<std::int64_t>(0, duration.count())),
                             std::memory_order_relaxed);
}

LatencyHistogram::Snapshot LatencyHistogram::Read() const {
    Snapshot snapshot;
    std::uint64_t total = 0;
    // Buckets holding 2, 0 and 3 give 2, 2 and 5. The count is this same total, so it equals the
    // +Inf bucket even while observations come in; the sum, loaded apart, may differ by those in
    // flight.
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        total += buckets[i].load(std::memory_order_relaxed);
        snapshot.cumulative[i] = total;
    }
    snapshot.count = total;
    snapshot.sumSeconds = static_cast<double>(sumNanoseconds.load(std::memory_order_relaxed)) / 1e9;
    return snapshot;
}

namespace {

// Collects the exposition text. Names, help texts and label values are written as they stand, so
// they must hold no quote, backslash or newline.
class Exposition {
  public:
    void Header(std::string_view name, std::string_view type, std::string_view help) {
        text << "# HELP " << name << ' ' << help << "\n# TYPE " << name << ' ' << type << '\n';
    }

    template <class Value>
    void Sample(std::string_view name, Value value) {
        text << name << ' ' << value << '\n';
    }

    void Counter(std::string_view name, std::string_view help, std::uint64_t value) {
        Header(name, "counter", help);
        Sample(name, value);
    }

    void Gauge(std::string_view name, std::string_view help, std::int64_t value) {
        Header(name, "gauge", help);
        Sample(name, value);
    }

    void Histograms(std::string_view name, std::string_view help, std::string_view label,
                    const LabelledSeries<LatencyHistogram>& series) {
        Header(name, "histogram", help);
        series.ForEach([&](std::string_view value, const LatencyHistogram& histogram) {
            // One snapshot serves the buckets, the sum and the count, so that the lines of a
            // series agree.
            const LatencyHistogram::Snapshot snapshot = histogram.Read();
            for (std::size_t i = 0; i < snapshot.cumulative.size(); ++i) {
                text << name << "_bucket{" << label << "=\"" << value << "\",le=\"";
                // The snapshot has one slot more than there are bounds, and that last one is +Inf.
                if (i < LatencyHistogram::kBounds.size()) {
                    text << LatencyHistogram::kBounds[i];
                } else {
                    text << "+Inf";
                }
                text << "\"} " << snapshot.cumulative[i] << '\n';
            }
            text << name << "_sum{" << label << "=\"" << value << "\"} " << snapshot.sumSeconds << '\n';
            text << name << "_count{" << label << "=\"" << value << "\"} " << snapshot.count << '\n';
        });
    }

    // The element type is written server::Counter because the method Counter hides the class of
    // that name in here.
    void Counters(std::string_view name, std::string_view help, std::string_view label,
                  const LabelledSeries<server::Counter>& series) {
        Header(name, "counter", help);
        series.ForEach([&](std::string_view value, const server::Counter& counter) {
            text << name << '{' << label << "=\"" << value << "\"} " << counter.Value() << '\n';
        });
    }

    std::string Text() const { return text.str(); }

  private:
    std::ostringstream text;
};

}  // namespace

std::string ServerMetrics::Render() const {
    Exposition out;
    out.Gauge("tiravel_connections_open", "WebSocket connections open now.", connectionsOpen.Value());
    out.Counter("tiravel_connections_accepted_total", "WebSocket connections opened since the start.",
                connectionsAccepted.Value());
    out.Gauge("tiravel_rooms_open", "Realtime rooms open now.", roomsOpen.Value());
    out.Counter("tiravel_rooms_opened_total", "Realtime rooms opened since the start.", roomsOpened.Value());
    // Finished is read before started: a match that starts and settles between the two reads makes
    // the gauge one too high, where the other order could take it below zero. The subtraction is
    // signed for the same reason.
    const std::uint64_t finished = matchesFinished.Value();
    const std::uint64_t started = matchesStarted.Value();
    out.Gauge("tiravel_matches_running", "Staked room matches not yet settled.",
              static_cast<std::int64_t>(started) - static_cast<std::int64_t>(finished));
    out.Counter("tiravel_matches_finished_total", "Staked room matches settled since the start.", finished);
    out.Counter("tiravel_events_relayed_total", "Events raised by room members and relayed.",
                eventsRelayed.Value());
    out.Counter("tiravel_event_deliveries_total", "Relayed events handed to each other member of the room.",
                eventDeliveries.Value());
    out.Counter("tiravel_room_leases_lost_total",
                "Rooms that stopped serving because this process lost their lease (with Redis).",
                roomLeasesLost.Value());
    // A family with no label seen yet still prints its header lines; only the Redis one is left
    // out when empty.
    out.Histograms("tiravel_request_duration_seconds", "Backend requests, from the request to its reply.",
                   "operation", requestLatency);
    out.Histograms("tiravel_database_duration_seconds", "Database transactions, commit included.", "kind",
                   databaseLatency);
    if (!redisLatency.Empty()) {  // a process without Redis shows none of it
        out.Histograms("tiravel_redis_duration_seconds", "Redis round trips, by command or script.",
                       "command", redisLatency);
    }
    out.Counters("tiravel_errors_total", "Error replies and room refusals by error name.", "name", errors);
    out.Gauge("tiravel_draining", "1 while the server drains after SIGTERM.",
              draining.load(std::memory_order_relaxed) ? 1 : 0);
    return out.Text();
}

}  // namespace tiravel::server
