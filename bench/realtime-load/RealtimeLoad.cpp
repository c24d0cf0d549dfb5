// tiravel-realtime-load: N rooms of four clients on a tiravel-server in a child process, every client
// sending events at a steady rate. Prints the server's memory per connection at the requested
// connection counts, its CPU while every connection sits idle in its room, then for every rate the relayed
// deliveries per second, the delivery latency percentiles and the server's CPU under the load, the highest
// of those rates whose p99 stayed under 5 ms, and at last its memory once every client has gone.
//
//   tiravel-realtime-load [--connections 10000] [--memory-at 1000,10000] [--rate 10 or 2,3,4 (one run each)]
//                         [--seconds 20]
//                         [--warmup 3] [--load-rooms 0 (all)] [--client-threads 4]
//                         [--server-cores 14 or 12-14 (pins the server; default: anywhere)]
//                         [--server-threads 0 (the server's default: one per core it may use)]
//                         [--idle-seconds 20 (0: no idle measurement)]
//                         [--churn 0 (rounds of leaving and rejoining during the load, for sanitizer runs)]
//                         [--rooms plain or refereed] [--chat-rate 0.5] [--table QuickFourPlayer500]
//                         [--turn-seconds 5]
//
// With --rooms refereed every four clients are guests at a table of their own and play match after match
// (the server starts, judges and settles each); --rate is then each player's actions a second on its turns
// (one rate a run), and the run prints the events raised and delivered, the matches finished, and how late
// the server answered a roll request and relayed a move.
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/realtime-load/LoadClient.h"
#include "bench/realtime-load/LoadServer.h"
#include "bench/realtime-load/RefereedPlayer.h"

namespace tiravel::load {
namespace {

struct Options {
    std::size_t connections = 10000;
    std::vector<std::size_t> memoryAt{1000, 10000};
    std::vector<double> rates{10};
    double seconds = 20;
    double warmup = 3;
    std::size_t loadRooms = 0;
    unsigned clientThreads = 4;
    unsigned serverThreads = 0;
    std::vector<int> serverCores;
    double idleSeconds = 20;
    std::size_t churn = 0;  // rounds of leaving and rejoining while the events flow
    // Refereed matches in place of plain rooms: `rates` are then each player's actions a second.
    bool refereed = false;
    RefereedPace pace;
    int turnSeconds = 5;
};

// Hands every item of a comma-separated list to `take`, in order.
template <typename Take>
void ForEachListed(const std::string& text, Take take) {
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ',');) {
        take(item);
    }
}

// "12,14" or "12-14" or both mixed.
std::vector<int> CoreList(const std::string& text) {
    std::vector<int> cores;
    ForEachListed(text, [&](const std::string& item) {
        const std::size_t dash = item.find('-');
        const int first = std::stoi(item.substr(0, dash));
        const int last = dash == std::string::npos ? first : std::stoi(item.substr(dash + 1));
        for (int core = first; core <= last; ++core) {
            cores.push_back(core);
        }
    });
    return cores;
}

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--connections") {
            options.connections = std::stoul(value);
        } else if (name == "--memory-at") {
            options.memoryAt.clear();
            ForEachListed(value,
                          [&](const std::string& item) { options.memoryAt.push_back(std::stoul(item)); });
        } else if (name == "--rate") {
            options.rates.clear();
            ForEachListed(value, [&](const std::string& item) { options.rates.push_back(std::stod(item)); });
        } else if (name == "--seconds") {
            options.seconds = std::stod(value);
        } else if (name == "--warmup") {
            options.warmup = std::stod(value);
        } else if (name == "--load-rooms") {
            options.loadRooms = std::stoul(value);
        } else if (name == "--client-threads") {
            options.clientThreads = static_cast<unsigned>(std::stoul(value));
        } else if (name == "--churn") {
            options.churn = std::stoul(value);
        } else if (name == "--server-cores") {
            options.serverCores = CoreList(value);
        } else if (name == "--idle-seconds") {
            options.idleSeconds = std::stod(value);
        } else if (name == "--server-threads") {
            options.serverThreads = static_cast<unsigned>(std::stoul(value));
        } else if (name == "--rooms") {
            if (value != "plain" && value != "refereed") {
                throw std::invalid_argument("--rooms is plain or refereed");
            }
            options.refereed = value == "refereed";
        } else if (name == "--chat-rate") {
            options.pace.chatPerSecond = std::stod(value);
        } else if (name == "--table") {
            options.pace.table = value;
        } else if (name == "--turn-seconds") {
            options.turnSeconds = std::stoi(value);
        } else {
            throw std::invalid_argument("unknown option " + name);
        }
    }
    options.connections -= options.connections % 4;
    if (options.refereed && options.rates.size() != 1) {
        // A table still plays its last match when the run ends: each rate needs a server of its own.
        throw std::invalid_argument("--rooms refereed takes one --rate");
    }
    return options;
}

// Both processes hold one descriptor per connection, far above the usual soft limit.
void RaiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// The clients stay off the server's cores, so that the server's figures are its own.
void KeepOffCores(const std::vector<int>& serverCores) {
    cpu_set_t allowed;
    if (serverCores.empty() || ::sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return;
    }
    for (const int core : serverCores) {
        CPU_CLR(core, &allowed);
    }
    if (CPU_COUNT(&allowed) > 0) {
        ::sched_setaffinity(0, sizeof allowed, &allowed);
    }
}

// The bound of "the highest rate with p99 under 5 ms".
constexpr double kP99BoundMilliseconds = 5.0;

// What one rate's run gave.
struct RunResult {
    double rate = 0;
    double deliveredPerSecond = 0;
    double expectedPerSecond = 0;
    double p99Milliseconds = 0;
};

// The highest delivered rate of a run that kept up (95 % of the expected deliveries) with its p99 under
// the bound.
void PrintRateUnderBound(const std::vector<RunResult>& runs) {
    const RunResult* best = nullptr;
    for (const RunResult& run : runs) {
        const bool keptUp = run.deliveredPerSecond >= 0.95 * run.expectedPerSecond;
        if (keptUp && run.p99Milliseconds < kP99BoundMilliseconds &&
            (best == nullptr || run.deliveredPerSecond > best->deliveredPerSecond)) {
            best = &run;
        }
    }
    if (best == nullptr) {
        std::printf("highest rate with p99 < %.0f ms: none of the rates run\n", kP99BoundMilliseconds);
    } else {
        std::printf(
            "highest rate with p99 < %.0f ms: %.0f deliveries/s (%.1f events/s per client, p99 %.3f ms)\n",
            kP99BoundMilliseconds, best->deliveredPerSecond, best->rate, best->p99Milliseconds);
    }
}

// The latency at `fraction` of sorted microseconds, in milliseconds.
double Percentile(const std::vector<std::uint32_t>& sorted, double fraction) {
    const std::size_t index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size()));
    return sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, index)] / 1000.0;
}

SteadyClock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

bool WaitFor(const std::atomic<std::size_t>& counter, std::size_t target, std::chrono::seconds timeout) {
    const auto deadline = SteadyClock::now() + timeout;
    while (counter.load() < target) {
        if (SteadyClock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class Load {
  public:
    Load(const Options& options, LoadServer& server, boost::asio::io_context& io)
        : options(options), server(server), io(io) {}

    // Connects clients [clients.size(), count) and seats them four to a room.
    void GrowTo(std::size_t count) {
        const std::size_t first = clients.size();
        std::atomic<std::size_t> opened = 0;
        std::atomic<std::size_t> failed = 0;
        for (std::size_t i = first; i < count; ++i) {
            // A bounded number of handshakes in flight keeps the listen backlog from overflowing.
            while (i - first >= opened.load() + 256) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            auto client = std::make_shared<LoadClient>(io, server.PlayerIds()[i], server.Tokens()[i]);
            clients.push_back(client);
            client->Open(server.Port(), [&](bool ok) {
                failed += ok ? 0 : 1;
                ++opened;
            });
        }
        Require(WaitFor(opened, count - first, std::chrono::seconds(120)) && failed == 0, "connecting");
        if (!options.refereed) {
            Seat(first, count, true);
            Seat(first, count, false);
        }
    }

    // Every client plays refereed matches at a table of four for the measured time, each acting `rate`
    // times a second on its turns, then prints the events, the matches and how late the server answered.
    void RunRefereed(double rate) {
        pace = options.pace;
        pace.think =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(1.0 / rate));
        pace.measureFrom = SteadyClock::now() + Seconds(options.warmup);
        pace.until = pace.measureFrom + Seconds(options.seconds);
        OpenTables();
        std::this_thread::sleep_until(pace.measureFrom);
        const double cpuBefore = server.CpuSeconds();
        std::this_thread::sleep_until(pace.until);
        const double cpuShare = (server.CpuSeconds() - cpuBefore) / options.seconds;
        std::this_thread::sleep_until(pace.until + std::chrono::seconds(1));
        ReportRefereed(rate, TakeRefereedCounts(), cpuShare);
    }

    // Has every loaded client send `rate` events a second for the measured time, then prints what was
    // delivered and how late.
    RunResult Run(double rate) {
        loadedClients =
            options.loadRooms == 0 ? clients.size() : std::min(options.loadRooms * 4, clients.size());
        const auto measureFrom = SteadyClock::now() + Seconds(options.warmup);
        const auto until = measureFrom + Seconds(options.seconds);
        const ServerCounts atStart = ScrapeCounts();
        for (std::size_t i = 0; i < loadedClients; ++i) {
            clients[i]->SendEvents(rate, measureFrom, until);
        }
        Churn(options.churn);
        std::this_thread::sleep_until(measureFrom);
        const ServerCounts atMeasure = ScrapeCounts();
        const double cpuBefore = server.CpuSeconds();
        std::this_thread::sleep_until(until);
        const double cpuShare = (server.CpuSeconds() - cpuBefore) / options.seconds;
        const std::size_t residentAtEnd = server.ResidentBytes();
        std::this_thread::sleep_until(until + std::chrono::seconds(2));
        const ServerCounts atEnd = ScrapeCounts();
        const LoadClient::Counts counts = TakeCounts();
        const RunResult result = Report(rate, counts, cpuShare, residentAtEnd);
        std::printf(
            "  server's /metrics over the run: %.0f events relayed (clients sent %llu), %.0f deliveries"
            " (%.0f after the warm-up; the clients timed %zu)\n",
            atEnd.events - atStart.events, static_cast<unsigned long long>(counts.sent),
            atEnd.deliveries - atStart.deliveries, atEnd.deliveries - atMeasure.deliveries,
            counts.latenciesMicroseconds.size());
        return result;
    }

    struct ServerCounts {
        double events = 0;
        double deliveries = 0;
    };

    ServerCounts ScrapeCounts() const {
        return {server.Metric("tiravel_events_relayed_total"),
                server.Metric("tiravel_event_deliveries_total")};
    }

    // Every connection seated and silent: what the heartbeats and the idle connections cost.
    void MeasureIdle() const {
        if (options.idleSeconds <= 0) {
            return;
        }
        const double before = server.CpuSeconds();
        std::this_thread::sleep_for(Seconds(options.idleSeconds));
        const double share = (server.CpuSeconds() - before) / options.idleSeconds;
        std::printf("server CPU with %zu idle connections in rooms over %.0f s: %.2f%% of a core\n",
                    clients.size(), options.idleSeconds, share * 100.0);
    }

    // What every loaded client counted in the run that just ended, added up.
    LoadClient::Counts TakeCounts() const {
        std::mutex mutex;
        LoadClient::Counts all;
        std::atomic<std::size_t> taken = 0;
        for (std::size_t i = 0; i < loadedClients; ++i) {
            clients[i]->TakeCounts([&](LoadClient::Counts own) {
                const std::lock_guard lock(mutex);
                all.sent += own.sent;
                all.latenciesMicroseconds.insert(all.latenciesMicroseconds.end(),
                                                 own.latenciesMicroseconds.begin(),
                                                 own.latenciesMicroseconds.end());
                ++taken;
            });
        }
        Require(WaitFor(taken, loadedClients, std::chrono::seconds(60)), "collecting the counts");
        return all;
    }

    RunResult Report(double rate, LoadClient::Counts counts, double cpuShare,
                     std::size_t residentAtEnd) const {
        std::vector<std::uint32_t>& latencies = counts.latenciesMicroseconds;
        std::sort(latencies.begin(), latencies.end());
        const auto at = [&](double fraction) { return Percentile(latencies, fraction); };
        std::printf(
            "load: %zu rooms x 4 clients, %.1f events/s per client, %.0f s measured after %.0f s warm-up\n",
            loadedClients / 4, rate, options.seconds, options.warmup);
        std::printf("  events sent: %llu in total, expected deliveries %.0f/s\n",
                    static_cast<unsigned long long>(counts.sent),
                    static_cast<double>(loadedClients) * rate * 3);
        std::printf("  relayed events delivered: %.0f/s sustained (%zu deliveries timed)\n",
                    static_cast<double>(latencies.size()) / options.seconds, latencies.size());
        std::printf("  delivery latency ms: p50 %.3f  p99 %.3f  p99.9 %.3f  max %.3f\n", at(0.50), at(0.99),
                    at(0.999), latencies.empty() ? 0.0 : latencies.back() / 1000.0);
        std::printf("  server CPU under the load: %.1f%% of a core; its memory at the end: %.1f MiB\n",
                    cpuShare * 100.0, static_cast<double>(residentAtEnd) / 1048576.0);
        if (!latencies.empty()) {
            std::printf("  server CPU per delivery: %.2f us\n",
                        cpuShare * 1e6 * options.seconds / static_cast<double>(latencies.size()));
        }
        return RunResult{rate, static_cast<double>(latencies.size()) / options.seconds,
                         static_cast<double>(loadedClients) * rate * 3, at(0.99)};
    }

    // Once the client threads have stopped: every client goes at once, and the server's memory is looked
    // at while it settles.
    void LeaveAll(std::size_t emptyResident) {
        for (const auto& client : clients) {
            client->Drop();
        }
        const auto left = SteadyClock::now();
        for (const int seconds : {1, 3, 6}) {
            std::this_thread::sleep_until(left + std::chrono::seconds(seconds));
            const std::size_t resident = server.ResidentBytes();
            std::printf(
                "server memory %d s after every client left: %.1f MiB (%.1f MiB over the empty server)\n",
                seconds, resident / 1048576.0,
                (static_cast<double>(resident) - static_cast<double>(emptyResident)) / 1048576.0);
        }
    }

  private:
    static std::string PlayerId(std::size_t i) { return "load-" + std::to_string(i); }

    // Four players to a table, the first of them its rooms' creator; each table opens its first room.
    void OpenTables() {
        for (std::size_t first = 0; first + 4 <= clients.size(); first += 4) {
            std::vector<std::shared_ptr<RefereedPlayer>> players;
            for (std::size_t i = first; i < first + 4; ++i) {
                players.push_back(std::make_shared<RefereedPlayer>(clients[i], server.PlayerIds()[i], pace));
            }
            const auto table =
                std::make_shared<RefereedTable>("load-table-" + std::to_string(first / 4), players);
            for (std::size_t seat = 0; seat < players.size(); ++seat) {
                players[seat]->Listen(table, seat == 0);
            }
            tables.push_back(table);
            refereedPlayers.insert(refereedPlayers.end(), players.begin(), players.end());
        }
        for (const auto& table : tables) {
            table->OpenNextRoom();
        }
    }

    RefereedCounts TakeRefereedCounts() const {
        std::mutex mutex;
        RefereedCounts all;
        std::atomic<std::size_t> taken = 0;
        for (const auto& player : refereedPlayers) {
            player->TakeCounts([&](const RefereedCounts& own) {
                const std::lock_guard lock(mutex);
                all.Add(own);
                ++taken;
            });
        }
        Require(WaitFor(taken, refereedPlayers.size(), std::chrono::seconds(60)), "collecting the counts");
        return all;
    }

    void ReportRefereed(double rate, RefereedCounts counts, double cpuShare) const {
        std::vector<std::uint32_t> timed = counts.rollMicroseconds;
        timed.insert(timed.end(), counts.moveMicroseconds.begin(), counts.moveMicroseconds.end());
        const double seconds = options.seconds;
        const double serverCores =
            options.serverCores.empty() ? std::thread::hardware_concurrency() : options.serverCores.size();
        std::printf(
            "refereed load: %zu tables of 4 players (%s), %.1f actions/s per player on its turns, "
            "%.1f chat lines/s each, %.0f s measured after %.0f s warm-up\n",
            tables.size(), pace.table.c_str(), rate, pace.chatPerSecond, seconds, options.warmup);
        std::printf("  events raised: %.0f/s (%.2f/s per player); events delivered: %.0f/s\n",
                    static_cast<double>(counts.sent) / seconds,
                    static_cast<double>(counts.sent) / seconds / static_cast<double>(refereedPlayers.size()),
                    static_cast<double>(counts.delivered) / seconds);
        // Matches per second of the server's whole core: what one core would hold at full use.
        const double serverSeconds = cpuShare * seconds;
        std::printf(
            "  matches finished: %llu, %.2f/s, %.2f/s per server core; %.2f per CPU-second of the server\n",
            static_cast<unsigned long long>(counts.matches), static_cast<double>(counts.matches) / seconds,
            static_cast<double>(counts.matches) / seconds / serverCores,
            serverSeconds <= 0 ? 0.0 : static_cast<double>(counts.matches) / serverSeconds);
        PrintLatency("roll request to its 50", counts.rollMicroseconds);
        PrintLatency("move to its relay", counts.moveMicroseconds);
        PrintLatency("both", timed);
        std::printf("  refused: %llu (BoardDiffers %llu); taken out before a start: %llu\n",
                    static_cast<unsigned long long>(counts.refused),
                    static_cast<unsigned long long>(counts.desyncs),
                    static_cast<unsigned long long>(counts.removed));
        std::printf("  server CPU under the load: %.1f%% of a core, %.2f us per event raised\n",
                    cpuShare * 100.0,
                    counts.sent == 0 ? 0.0 : cpuShare * 1e6 * seconds / static_cast<double>(counts.sent));
    }

    static void PrintLatency(const char* what, std::vector<std::uint32_t> latencies) {
        std::sort(latencies.begin(), latencies.end());
        std::printf("  latency ms, %s: p50 %.3f  p99 %.3f  p99.9 %.3f  max %.3f (%zu timed)\n", what,
                    Percentile(latencies, 0.50), Percentile(latencies, 0.99), Percentile(latencies, 0.999),
                    Percentile(latencies, 1.0), latencies.size());
    }

    static void Require(bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "tiravel-realtime-load: %s failed\n", what);
            std::exit(1);
        }
    }

    // The first of every four creates the room, the other three join it by name.
    void Seat(std::size_t first, std::size_t count, bool creators) {
        std::atomic<std::size_t> done = 0;
        std::atomic<std::size_t> failed = 0;
        std::size_t expected = 0;
        for (std::size_t i = first; i < count; ++i) {
            if ((i % 4 == 0) != creators) {
                continue;
            }
            ++expected;
            const std::string room = "load-room-" + std::to_string(i / 4);
            const auto reply = [&](const nlohmann::json& answer) {
                failed += answer.contains("result") ? 0 : 1;
                ++done;
            };
            if (creators) {
                clients[i]->Call("createRoom", {{"name", room}, {"maxPlayers", 4}}, reply);
            } else {
                clients[i]->Call("joinRoom", {{"name", room}}, reply);
            }
        }
        Require(WaitFor(done, expected, std::chrono::seconds(120)) && failed == 0,
                creators ? "creating rooms" : "joining rooms");
    }

    // Every client but the rooms' creators leaves its room and comes back, all at once, `rounds` times:
    // rooms, the hub and the lobby listings change under the event traffic.
    void Churn(std::size_t rounds) {
        for (std::size_t round = 0; round < rounds; ++round) {
            std::atomic<std::size_t> done = 0;
            std::size_t expected = 0;
            for (std::size_t i = 0; i < clients.size(); ++i) {
                if (i % 4 == 0) {
                    continue;
                }
                ++expected;
                const auto client = clients[i];
                const std::string room = "load-room-" + std::to_string(i / 4);
                client->Call("leaveRoom", nlohmann::json::object(),
                             [&done, client, room](const nlohmann::json&) {
                                 client->Call("joinRoom", {{"name", room}},
                                              [&done](const nlohmann::json&) { ++done; });
                             });
            }
            Require(WaitFor(done, expected, std::chrono::seconds(120)), "leaving and rejoining");
        }
    }

    const Options& options;
    LoadServer& server;
    boost::asio::io_context& io;
    std::vector<std::shared_ptr<LoadClient>> clients;
    std::size_t loadedClients = 0;
    RefereedPace pace;
    std::vector<std::shared_ptr<RefereedTable>> tables;
    std::vector<std::shared_ptr<RefereedPlayer>> refereedPlayers;
};

int Main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    RaiseDescriptorLimit();
    std::vector<std::string> playerIds;
    for (std::size_t i = 0; i < options.connections; ++i) {
        playerIds.push_back("load-" + std::to_string(i));
    }
    const LoadServer::Settings settings{options.serverThreads, options.serverCores, options.refereed,
                                        std::chrono::seconds(options.turnSeconds)};
    LoadServer server(settings, playerIds);  // forks: before any thread
    std::printf("cores: %u, server pinned to %s, server network threads: %s, client threads: %u\n",
                std::thread::hardware_concurrency(),
                options.serverCores.empty() ? "no core"
                                            : (std::to_string(options.serverCores.size()) + " cores").c_str(),
                options.serverThreads == 0 ? "one per core" : std::to_string(options.serverThreads).c_str(),
                options.clientThreads);

    KeepOffCores(options.serverCores);
    boost::asio::io_context io;
    auto work = boost::asio::make_work_guard(io);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < options.clientThreads; ++i) {
        threads.emplace_back([&io] { io.run(); });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::size_t idle = server.ResidentBytes();
    std::printf("server memory with no connection: %.1f MiB\n", idle / 1048576.0);

    Load load(options, server, io);
    std::vector<std::size_t> checkpoints = options.memoryAt;
    checkpoints.push_back(options.connections);
    std::sort(checkpoints.begin(), checkpoints.end());
    checkpoints.erase(std::unique(checkpoints.begin(), checkpoints.end()), checkpoints.end());
    for (std::size_t checkpoint : checkpoints) {
        if (checkpoint > options.connections) {
            break;
        }
        load.GrowTo(checkpoint);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const std::size_t resident = server.ResidentBytes();
        std::printf("server memory at %zu connections in rooms: %.1f MiB, %.1f KiB per connection\n",
                    checkpoint, resident / 1048576.0, (resident - idle) / 1024.0 / checkpoint);
    }
    if (options.refereed) {
        load.RunRefereed(options.rates.front());
    } else {
        load.MeasureIdle();
        std::vector<RunResult> runs;
        for (const double rate : options.rates) {
            runs.push_back(load.Run(rate));
        }
        PrintRateUnderBound(runs);
    }
    io.stop();
    for (std::thread& thread : threads) {
        thread.join();
    }
    load.LeaveAll(idle);
    return 0;
}

}  // namespace
}  // namespace tiravel::load

int main(int argc, char** argv) {
    try {
        return tiravel::load::Main(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tiravel-realtime-load: %s\n", error.what());
        return 1;
    }
}
