// Load program for tiravel-server's backend: N signed-in WebSocket connections, each sending one
// request at a time for a fixed time. Prints requests per second, latency percentiles and the highest
// rate whose p99 stays under 5 ms. Run with --help for the options.
//
// Without --url it runs the server in this process on a loopback port, with the per-connection
// request limit lifted so that the server, not the limit, is what is measured.
#include <spdlog/spdlog.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <vector>

#include "server/Secrets.h"
#include "server/Server.h"
#include "server/Services.h"

namespace {

constexpr const char* kUsage =
    R"(tiravel-server-load: signed-in backend connections, one request at a time each.

Usage: tiravel-server-load [OPTIONS]

  --connections N     connections (default 100); with --sweep, the last stage's
  --seconds N         measured seconds (of each stage with --sweep; default 10)
  --sweep             stages of 1, 2, 4, ... connections up to --connections, to find the
                      highest rate whose p99 is under 5 ms
  --mix MIX           backend (default): alternately a user-data write of its own record and a
                      read of another player's;
                      wallet: in turn a paid wheel spin, an offline stake, that match's
                      settlement and a read of its own record: every write is a wallet operation
                      with its ledger rows
  --db URL            database of the in-process server (default: a temporary SQLite file)
  --db-threads N      the in-process server's database threads (default 8)
  --url HOST:PORT     load an already running server instead (start it with --requests-per-second
                      and --sign-in-attempts high enough not to be what is measured)
  --title-id ID       the server's title id (default 7A3F1)
  --client-threads N  threads of the load side (default 4)
  --help              this text

Every run signs in fresh guests, so runs on one database do not share a guest's daily limits.
A wallet guest wins its offline match while its coins are low and otherwise ends it as a
stalemate, which returns its stake; after 30 wins its connection signs in as a new guest (a
request not counted), so no guest meets the daily cap on unconfirmed gains, however long the run.

  tiravel-server-load --connections 100 --seconds 20 --mix wallet --db sqlite:/tmp/load.db
  tiravel-server-load --connections 200 --sweep --url 127.0.0.1:7350
)";

// Below this many coins a wallet guest wins its match: an unconfirmed gain of one offline stake (500),
// of which the shipped catalogue allows 20,000 a day. After kWinsPerGuest wins its connection goes on
// as a new guest, short of that cap.
constexpr std::int64_t kWinBelowCoins = 5000;
constexpr int kWinsPerGuest = 30;
// The usage text and the closing lines of main spell out "5 ms" themselves, so a change here has
// to be made there too.
constexpr double kLatencyBudgetMilliseconds = 5.0;

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using SteadyClock = std::chrono::steady_clock;
using nlohmann::json;

struct Options {
    int connections = 100;
    int seconds = 10;
    int clientThreads = 4;
    unsigned databaseThreads = 8;
    std::string databaseUrl;
    std::string url;  // HOST:PORT of a running server; empty runs one in process
    std::string titleId = "7A3F1";
    bool walletMix = false;
    bool sweep = false;
    bool help = false;
};

// Shared by all connections; written only before the run or through atomics and per-connection vectors.
struct Run {
    // Goes up once per connection, at its first guest; the guests a wallet connection signs in
    // later are not counted.
    std::atomic<int> signedIn{0};
    std::atomic<int> failed{0};
    // Set once every connection has signed in and written its player id; only then are ids read.
    std::atomic<bool> everyoneSignedIn{false};
    std::atomic<bool> measuring{false};
    std::atomic<bool> stopping{false};
    // One entry per connection, at its index. Sized before the threads start and never resized
    // after, so connections on different threads can each write their own entry without a lock.
    // The entry of a connection that never signed in stays empty.
    std::vector<std::string> playerIds;
    std::string guestPrefix;  // unique to the stage, so that its guests are new accounts
};

// One simulated player. Its callbacks form a chain: connect, handshake, sign in, then send, read
// the reply and send the next, so at most one request is ever open. Each callback holds a
// shared_ptr to the connection, which keeps it alive while an operation is pending. A failure ends
// the chain, because Fail() starts nothing new.
class LoadConnection : public std::enable_shared_from_this<LoadConnection> {
  public:
    // The strand runs this connection's callbacks one after another although several threads run
    // the io_context, so the members need no lock. The run and the options are kept by reference
    // and must outlive the callbacks.
    LoadConnection(net::io_context& io, Run& run, int index, const Options& options)
        : ws(net::make_strand(io)), run(run), index(index), options(options) {}

    void Start(const tcp::endpoint& server) {
        beast::get_lowest_layer(ws).async_connect(
            server, [self = shared_from_this()](beast::error_code error) {
                if (error) {
                    return self->Fail("connect", error);
                }
                self->ws.async_handshake("127.0.0.1", "/backend", [self](beast::error_code error) {
                    if (error) {
                        return self->Fail("handshake", error);
                    }
                    self->SignIn();
                });
            });
    }

    // Filled by the callbacks without a lock, so read it, and Errors(), only after the client
    // threads have been joined.
    const std::vector<std::uint32_t>& LatenciesMicroseconds() const { return latencies; }
    // The error replies received while measuring, by error name.
    const std::map<std::string, std::size_t>& Errors() const { return errors; }

    // Called from the main thread, so the close is posted to the strand: the stream must not be
    // used from two threads at once. Set run.stopping first, or the read that the close cuts short
    // is counted as a failure.
    void Close() {
        net::post(ws.get_executor(), [self = shared_from_this()] {
            self->ws.async_close(beast::websocket::close_code::normal, [self](beast::error_code) {});
        });
    }

  private:
    void Send(json request) {
        request["id"] = ++lastId;
        // The text stays in a member because async_write does not copy it and it has to live until
        // the write is done. One buffer is enough with one request open at a time.
        outgoing = request.dump();
        // The clock starts after the JSON is built, so the latency covers the write, the server's
        // work and the arrival of the reply, not the building of the request.
        sentAt = SteadyClock::now();
        ws.async_write(
            net::buffer(outgoing), [self = shared_from_this()](beast::error_code error, std::size_t) {
                if (error) {
                    return self->Fail("write", error);
                }
                self->ws.async_read(self->buffer,
                                    [self](beast::error_code error, std::size_t) { self->OnReply(error); });
            });
    }

    void OnReply(beast::error_code error) {
        if (error) {
            return Fail("read", error);
        }
        // Taken before the reply is parsed, so that the load program's own parsing does not add to
        // the server's latency.
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - sentAt);
        // With exceptions off, a malformed reply gives a discarded value, in which contains()
        // finds nothing. It then counts as failed and is listed as "unreadable".
        const json reply = json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
        // async_read appends to the buffer, so without this the next reply would be parsed
        // together with this one.
        buffer.consume(buffer.size());
        const bool failed = !reply.contains("result");
        // With one request open at a time, the flag is enough to tell that this reply belongs to
        // the sign-in. This branch also keeps a guest change in the middle of the run out of the
        // latencies.
        if (signingIn) {
            signingIn = false;
            // Has to be read before playerId is overwritten: only a connection's first guest finds
            // it empty.
            const bool first = playerId.empty();
            playerId = failed ? "" : reply["result"].value("playerId", "");
            if (playerId.empty()) {
                return Fail("sign-in", {});
            }
            // Starts the new guest at nothing; if the sign-in reply carries a balance, NoteCoins()
            // below replaces the zero.
            coins = 0;
            wins = 0;
            if (first) {
                // The id is written before the counter goes up, so a thread that sees the new
                // count sees the id as well. Later guests leave the entry alone, since by then
                // other connections may be reading it.
                run.playerIds[static_cast<std::size_t>(index)] = playerId;
                ++run.signedIn;
            }
        } else if (run.measuring) {
            latencies.push_back(static_cast<std::uint32_t>(elapsed.count()));
            if (failed) {
                ++errors[reply.contains("error") ? reply["error"].value("name", "unnamed") : "unreadable"];
            }
        }
        if (!failed) {
            NoteCoins(reply["result"]);
        }
        if (!run.stopping) {
            SendNext();
        }
    }

    void SendNext() {
        // Step 3 of four is the read that follows a settlement, so no stake is left open when the
        // guest changes. The thirtieth win at step 122, for example, is followed by the read at
        // step 123 and then the sign-in. The sign-in resets wins and leaves step alone, so the
        // next request is step 124, a spin. Wins grow by at most one per four steps, so the test
        // for equality cannot be jumped over.
        if (options.walletMix && wins == kWinsPerGuest && step % 4 == 3) {
            SignIn();  // between two matches, and not counted: it is no part of the mix
            return;
        }
        // The count goes up before it is used, so the first request is step 1: a read in the
        // backend mix, a stake in the wallet mix.
        ++step;
        if (options.walletMix) {
            SendWalletStep();
            return;
        }
        if (step % 2 == 0) {
            // The step number as the value makes every write differ from the one before it.
            Send({{"op", "updateUserData"}, {"args", {{"data", {{"AvatarIndex", std::to_string(step)}}}}}});
            return;
        }
        // The growing step moves the read on to a different player each time: connection 3 of 100
        // reads entry 10 at step 7 and entry 12 at step 9. Until the ids may be read, and where an
        // entry is empty, it reads its own record.
        const std::string& other =
            run.everyoneSignedIn
                ? run.playerIds[(static_cast<std::size_t>(index) + step) % run.playerIds.size()]
                : playerId;
        Send({{"op", "getUserData"}, {"args", {{"playerId", other.empty() ? playerId : other}}}});
    }

    // Signs in as a new guest: at the start, and in the wallet mix when the guest has made as much as
    // the day allows it.
    void SignIn() {
        // Makes OnReply() take the next reply as a sign-in. The custom id ends in the connection's
        // index and a running guest number, so connection 7 signs in as ...7-0, then ...7-1, and
        // no two guests of a stage share an account.
        signingIn = true;
        Send({{"op", "loginWithCustomId"},
              {"args",
               {{"titleId", options.titleId},
                {"customId", run.guestPrefix + std::to_string(index) + "-" + std::to_string(guests++)},
                {"createAccount", true}}}});
    }

    // Keeps the last balance the server reported, which arrives as a decimal string. A result
    // without Coins leaves the known balance as it was.
    void NoteCoins(const json& result) {
        if (const auto values = result.find("values"); values != result.end() && values->contains("Coins")) {
            coins = std::stoll((*values)["Coins"].get<std::string>());
        }
    }

    void SendWalletStep() {
        // Four steps share a reference, which ties a settlement to its stake: the stake at step 5
        // and the settlement at step 6 both use load-1. Step keeps counting across guests, so a
        // connection does not use a reference for two matches.
        const std::string reference = "load-" + std::to_string(step / 4);
        switch (step % 4) {
            case 0:
                Send({{"op", "spinWheel"}, {"args", {{"kind", "paid"}, {"reference", reference}}}});
                return;
            case 1:
                Send({{"op", "stake"},
                      {"args", {{"reason", "offline"}, {"reference", reference}, {"seats", 2}}}});
                return;
            case 2: {
                // With 4,900 coins the guest is placed first, ahead of _BOT1. With 5,000 only
                // _BOT1 is in the order and the match is a stalemate. The win is counted when it
                // is sent, without waiting for the server's answer.
                const bool win = coins < kWinBelowCoins;
                wins += win ? 1 : 0;
                Send({{"op", "settle"},
                      {"args",
                       {{"matchId", "offline-" + playerId + "-" + reference},
                        {"order", win ? json{playerId, "_BOT1"} : json{"_BOT1"}},
                        {"stalemate", !win}}}});
                return;
            }
            default:
                Send({{"op", "getUserData"}, {"args", json::object()}});
        }
    }

    // Silent once the run is stopping, since operations cut short by the close are expected then.
    void Fail(const char* what, beast::error_code error) {
        if (!run.stopping) {
            ++run.failed;
            spdlog::warn("connection {}: {} failed: {}", index, what, error.message());
        }
    }

    beast::websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    Run& run;
    int index;
    const Options& options;
    std::string playerId;
    std::string outgoing;
    std::uint64_t lastId = 0;
    // Requests of the mix sent so far, sign-ins left out; its remainder picks the next one.
    std::size_t step = 0;
    std::int64_t coins = 0;
    int wins = 0;  // of the current guest
    int guests = 0;
    bool signingIn = false;
    std::map<std::string, std::size_t> errors;
    SteadyClock::time_point sentAt;
    std::vector<std::uint32_t> latencies;
};

// Flags are handled first; whatever follows needs a value, so an unknown name at the very end is
// reported as lacking one. A repeated option takes its last value. A number that does not parse
// throws from std::stoi or std::stoul, which main() turns into exit code 2.
Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help") {
            options.help = true;
            continue;
        }
        if (name == "--sweep") {
            options.sweep = true;
            continue;
        }
        if (i + 1 == argc) {
            throw std::invalid_argument(name + " needs a value (see --help)");
        }
        const std::string value = argv[++i];
        if (name == "--connections") {
            options.connections = std::stoi(value);
        } else if (name == "--seconds") {
            options.seconds = std::stoi(value);
        } else if (name == "--client-threads") {
            options.clientThreads = std::stoi(value);
        } else if (name == "--db-threads") {
            options.databaseThreads = static_cast<unsigned>(std::stoul(value));
        } else if (name == "--db") {
            options.databaseUrl = value;
        } else if (name == "--url") {
            options.url = value;
        } else if (name == "--title-id") {
            options.titleId = value;
        } else if (name == "--mix") {
            if (value != "backend" && value != "wallet") {
                throw std::invalid_argument("--mix is backend or wallet");
            }
            options.walletMix = value == "wallet";
        } else {
            throw std::invalid_argument("unknown option " + name + " (see --help)");
        }
    }
    return options;
}

// With the server in this process each connection takes a descriptor at both ends. For 100
// connections this asks for 4 * 100 + 256 = 656, but never lowers a higher limit and never goes
// above the hard limit, which an ordinary process may not raise.
void RaiseFileLimit(int connections) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur =
        std::min<rlim_t>(limit.rlim_max, std::max<rlim_t>(limit.rlim_cur, 4 * connections + 256));
    setrlimit(RLIMIT_NOFILE, &limit);
}

// Takes microseconds in ascending order and gives milliseconds. The position is rounded down: of
// 1,000 samples p99 is at 0.99 * 999 = 989.01, so index 989, and 4,250 there gives 4.25 ms.
double Percentile(const std::vector<std::uint32_t>& sorted, double fraction) {
    if (sorted.empty()) {
        return 0;
    }
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[at] / 1000.0;
}

// Tests the condition every 20 ms and before the deadline, so a condition that already holds
// returns true at once, whatever the limit.
template <typename Predicate>
bool WaitUntil(Predicate done, std::chrono::seconds limit) {
    const auto deadline = SteadyClock::now() + limit;
    while (!done()) {
        if (SteadyClock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// What one stage of the run measured.
struct StageResult {
    int connections = 0;
    int signedIn = 0;
    int failed = 0;
    bool signInTimedOut = false;
    double seconds = 0;
    std::vector<std::uint32_t> latencies;  // sorted, microseconds
    std::map<std::string, std::size_t> errors;

    // Divides by the time that really passed, not by --seconds: 20,000 replies in 10.0 s are 2,000
    // a second.
    double Rate() const { return static_cast<double>(latencies.size()) / seconds; }
    double P99() const { return Percentile(latencies, 0.99); }
};

// Runs one stage from connecting to joining its threads, with its own io_context, counters and
// guests, so nothing of one stage is left over in the next.
StageResult RunStage(const Options& options, const tcp::endpoint& target, int connectionCount) {
    net::io_context io;
    // Keeps io.run() from returning while there is nothing to do; the threads start before the
    // first connect and would otherwise end at once.
    auto work = net::make_work_guard(io);
    Run run;
    run.playerIds.resize(static_cast<std::size_t>(connectionCount));
    run.guestPrefix = "load-" + tiravel::server::Secrets::RandomHex(4) + "-";
    std::vector<std::shared_ptr<LoadConnection>> connections;
    for (int i = 0; i < connectionCount; ++i) {
        connections.push_back(std::make_shared<LoadConnection>(io, run, i, options));
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < options.clientThreads; ++i) {
        threads.emplace_back([&io] { io.run(); });
    }
    for (const auto& connection : connections) {
        connection->Start(target);
    }
    StageResult result;
    result.connections = connectionCount;
    // Failed connections count towards the total, so one that is refused does not hold the stage
    // up for the full 120 seconds.
    result.signInTimedOut =
        !WaitUntil([&] { return run.signedIn + run.failed >= connectionCount; }, std::chrono::seconds(120));
    run.everyoneSignedIn = true;
    std::this_thread::sleep_for(std::chrono::seconds(1));  // warm-up
    run.measuring = true;
    const auto start = SteadyClock::now();
    std::this_thread::sleep_for(std::chrono::seconds(options.seconds));
    run.measuring = false;
    result.seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
    // Comes before the closes, so that the loops send nothing more and the reads they interrupt
    // are not reported as failures.
    run.stopping = true;
    for (const auto& connection : connections) {
        connection->Close();
    }
    // Leaves the closing handshakes half a second; io.stop() then abandons those still unfinished,
    // so a silent server cannot block the joins.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    work.reset();
    io.stop();
    for (std::thread& thread : threads) {
        thread.join();
    }
    // The threads are joined, so the vectors can be read without a lock. All latencies go into one
    // list, which makes the percentiles those of all requests and not an average over connections.
    for (const auto& connection : connections) {
        result.latencies.insert(result.latencies.end(), connection->LatenciesMicroseconds().begin(),
                                connection->LatenciesMicroseconds().end());
        for (const auto& [name, count] : connection->Errors()) {
            result.errors[name] += count;
        }
    }
    std::sort(result.latencies.begin(), result.latencies.end());
    result.signedIn = run.signedIn;
    result.failed = run.failed;
    return result;
}

// 1, 2, 4, ... connections, ending at `most`; just `most` without a sweep.
std::vector<int> StageConnections(const Options& options) {
    std::vector<int> stages;
    // For 100 connections the stages are 1, 2, 4, 8, 16, 32, 64 and 100. The strict comparison
    // keeps a power of two such as 64 from being run twice.
    for (int count = 1; options.sweep && count < options.connections; count *= 2) {
        stages.push_back(count);
    }
    stages.push_back(options.connections);
    return stages;
}

void PrintStage(const Options& options, const StageResult& stage) {
    std::size_t errorReplies = 0;
    std::string errorNames;
    for (const auto& [name, count] : stage.errors) {
        errorReplies += count;
        // Each name is added with a space in front; substr(1) below drops the first one.
        errorNames += " " + name + " " + std::to_string(count);
    }
    std::cout << "connections:     " << stage.signedIn << " signed in of " << stage.connections
              << (stage.signInTimedOut ? " (sign-in timed out)" : "") << ", " << stage.failed << " failed\n"
              << "requests:        " << stage.latencies.size() << " in " << stage.seconds << " s ("
              << (options.walletMix ? "3 wallet operations to 1 read" : "half writes, half reads") << "), "
              << errorReplies << " error replies"
              << (errorNames.empty() ? "" : " (" + errorNames.substr(1) + ")") << "\n"
              << "requests/second: " << static_cast<long long>(stage.Rate()) << "\n"
              << "latency p50:     " << Percentile(stage.latencies, 0.50) << " ms\n"
              << "latency p99:     " << stage.P99() << " ms\n"
              << "latency max:     " << (stage.latencies.empty() ? 0 : stage.latencies.back() / 1000.0)
              << " ms\n";
}

}  // namespace

// Returns 0 after a run without failures, 1 if a connection failed in any stage, and 2 if an
// exception ended the program, bad options included.
int main(int argc, char** argv) {
    using namespace tiravel::server;
    try {
        const Options options = ParseOptions(argc, argv);
        if (options.help) {
            std::cout << kUsage;
            return 0;
        }
        // Done once, before any socket is opened; --connections is also the size of a sweep's
        // largest stage.
        RaiseFileLimit(options.connections);
        spdlog::set_level(spdlog::level::warn);

        std::unique_ptr<Server> server;
        std::filesystem::path temporary;
        tcp::endpoint target;
        if (options.url.empty()) {
            ServerConfig config;
            // Port 0 lets the system pick a free port, which is why Port() is asked only after
            // Start().
            config.listenPort = 0;
            temporary = std::filesystem::temp_directory_path() / ("tiravel-load-" + Secrets::RandomHex(6));
            std::filesystem::create_directories(temporary);
            config.databaseUrl = options.databaseUrl.empty() ? "sqlite:" + (temporary / "load.db").string()
                                                             : options.databaseUrl;
            config.outboxDirectory = temporary / "outbox";
            config.titleId = options.titleId;
            config.databaseThreads = options.databaseThreads;
            config.limits.requestsPerSecond = 1e9;
            config.limits.requestBurst = 1e9;
            config.limits.signInAttemptsPerAddress = 1 << 30;
            server = std::make_unique<Server>(config);
            InstallServices(*server);
            server->Start();
            target = tcp::endpoint(net::ip::make_address("127.0.0.1"), server->Port());
        } else {
            // Splits at the last colon. The host must be a numeric address, since make_address
            // looks up no names and throws on one.
            const std::size_t colon = options.url.rfind(':');
            target = tcp::endpoint(net::ip::make_address(options.url.substr(0, colon)),
                                   static_cast<unsigned short>(std::stoi(options.url.substr(colon + 1))));
        }

        // Of a database URL only the part before the first colon is printed, which keeps a user
        // name or password in it off the screen.
        std::cout << "database:        "
                  << (options.url.empty()
                          ? (options.databaseUrl.empty()
                                 ? "sqlite (temporary)"
                                 : options.databaseUrl.substr(0, options.databaseUrl.find(':')))
                          : "remote server")
                  << "\n"
                  << "cores:           " << std::thread::hardware_concurrency() << "\n";
        bool anyFailed = false;
        std::optional<StageResult> best;
        for (const int connections : StageConnections(options)) {
            StageResult stage = RunStage(options, target, connections);
            PrintStage(options, stage);
            anyFailed = anyFailed || stage.failed > 0;
            // If 64 connections give 9,000 a second at 3 ms and 100 give 10,000 at 6 ms, the 64
            // are kept. On equal rates the earlier, smaller stage stays. The move empties the
            // stage, so it has to come after the printing.
            if (stage.P99() < kLatencyBudgetMilliseconds && (!best || stage.Rate() > best->Rate())) {
                best = std::move(stage);
            }
        }
        if (best) {
            std::cout << "rate at p99 < 5 ms: " << static_cast<long long>(best->Rate())
                      << " requests/second (" << best->connections << " connections, p99 " << best->P99()
                      << " ms)\n";
        } else {
            std::cout << "rate at p99 < 5 ms: none (every stage's p99 is 5 ms or more"
                      << (options.sweep ? "" : "; --sweep tries fewer connections") << ")\n";
        }
        // The server goes first, so that its database is no longer in use when the directory is
        // deleted.
        server.reset();
        if (!temporary.empty()) {
            std::filesystem::remove_all(temporary);
        }
        return anyFailed ? 1 : 0;
    } catch (const std::exception& error) {
        std::cerr << "tiravel-server-load: " << error.what() << "\n";
        return 2;
    }
}
