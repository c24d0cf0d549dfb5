// Load program for tiravel-server's backend: N signed-in WebSocket connections, each sending one
// request at a time for a fixed time. Prints requests per second and latency percentiles. The mix:
//   --mix backend (default): alternately a user-data write of its own record and a read of another
//                            player's;
//   --mix wallet:            in turn a paid wheel spin, an offline stake, that match's settlement and
//                            a read of its own record: every write is a wallet operation with its ledger.
//
//   tiravel-server-load --connections 1000 --seconds 20 --db sqlite:/tmp/load.db [--mix wallet]
//   tiravel-server-load --connections 100 --url 127.0.0.1:7350     (an already running server)
//   --db-threads N sets the in-process server's database threads (default 8), --client-threads N the load
//   side's.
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
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <vector>

#include "server/Secrets.h"
#include "server/Server.h"
#include "server/Services.h"

namespace {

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
    // Empty means a new SQLite file in a temporary directory that is removed at the end.
    std::string databaseUrl;
    std::string url;  // HOST:PORT of a running server; empty runs one in process
    std::string titleId = "7A3F1";
    bool walletMix = false;
};

// Shared by all connections; written only before the run or through atomics and per-connection vectors.
struct Run {
    // Each connection adds to one of these two when its sign-in ends, and main waits until their
    // sum reaches the number of connections.
    std::atomic<int> signedIn{0};
    std::atomic<int> failed{0};
    // Set once every connection has signed in and written its player id; only then are ids read.
    std::atomic<bool> everyoneSignedIn{false};
    // Decides by the time of the reply: a request sent during warm-up but answered while this is
    // set is recorded, and one answered after it is cleared is not.
    std::atomic<bool> measuring{false};
    // Once set, a reply no longer leads to another request, and errors caused by closing are not
    // counted as failures.
    std::atomic<bool> stopping{false};
    // Sized before the client threads start and never resized, so each connection can write its
    // own slot without a lock.
    std::vector<std::string> playerIds;
};

// One simulated player, run as a chain of asynchronous steps: Send writes a request and reads the
// answer, OnReply records it and SendNext picks the following one. At most one request is in
// flight, which is why single members suffice for the buffer, the text and the send time. Each
// handler holds a shared pointer that keeps the object alive.
class LoadConnection : public std::enable_shared_from_this<LoadConnection> {
  public:
    // The strand keeps this connection's handlers from running at the same time on different
    // client threads. Run and options are held by reference and must outlive the connection.
    LoadConnection(net::io_context& io, Run& run, int index, const Options& options)
        : ws(net::make_strand(io)), run(run), index(index), options(options) {}

    // Connects, upgrades to WebSocket on /backend and signs in. The index is part of the custom
    // id, so every connection asks for an account of its own.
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
                    self->Send({{"op", "loginWithCustomId"},
                                {"args",
                                 {{"titleId", self->options.titleId},
                                  {"customId", "load-" + std::to_string(self->index)},
                                  {"createAccount", true}}}});
                });
            });
    }

    // Read without a lock, so call it only after the client threads have been joined.
    const std::vector<std::uint32_t>& LatenciesMicroseconds() const { return latencies; }
    std::size_t Errors() const { return errors; }

    // Called from the main thread. The close is posted to the strand because the stream must not
    // be used by two threads at once.
    void Close() {
        net::post(ws.get_executor(), [self = shared_from_this()] {
            self->ws.async_close(beast::websocket::close_code::normal, [self](beast::error_code) {});
        });
    }

  private:
    void Send(json request) {
        request["id"] = ++lastId;
        // The text is kept in a member because the asynchronous write reads it after this function
        // has returned.
        outgoing = request.dump();
        // Taken after the request is serialized and before the write, so the latency covers
        // sending, the server's work and receiving.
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
        // The clock is read before the reply is parsed, which keeps the client's own JSON work out
        // of the latency.
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - sentAt);
        // With exceptions off, malformed text gives a discarded value. That has no "result", so it
        // counts as an error reply.
        const json reply = json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
        // Reads append to the buffer, so the old reply must be removed or the next one would be
        // parsed together with it.
        buffer.consume(buffer.size());
        if (!reply.contains("result")) {
            ++errors;
        }
        // An empty player id marks the first reply as the answer to the sign-in. Its latency is
        // never recorded, and without an id in it the connection gives up.
        if (playerId.empty()) {
            playerId = reply.contains("result") ? reply["result"].value("playerId", "") : "";
            if (playerId.empty()) {
                return Fail("sign-in", {});
            }
            // The id is stored before the counter goes up, so a thread that has seen the new count
            // also sees the id.
            run.playerIds[static_cast<std::size_t>(index)] = playerId;
            ++run.signedIn;
        } else if (run.measuring) {
            // Error replies are recorded too. 32 bits of microseconds are enough for a latency of
            // about 71 minutes.
            latencies.push_back(static_cast<std::uint32_t>(elapsed.count()));
        }
        if (!run.stopping) {
            SendNext();
        }
    }

    void SendNext() {
        // Counts before choosing, so the first request after sign-in is step 1, a read in the
        // backend mix, and the first write is step 2.
        ++step;
        if (options.walletMix) {
            SendWalletStep();
            return;
        }
        if (step % 2 == 0) {
            Send({{"op", "updateUserData"}, {"args", {{"data", {{"AvatarIndex", std::to_string(step)}}}}}});
            return;
        }
        // Moves on to another player with each read: with 100 connections, connection 3 reads slot
        // 8 at step 5 and slot 10 at step 7. Until all are signed in the slots may still be
        // changing, so it reads its own record instead.
        const std::string& other =
            run.everyoneSignedIn
                ? run.playerIds[(static_cast<std::size_t>(index) + step) % run.playerIds.size()]
                : playerId;
        // The slot of a connection that failed to sign in is empty, and the player's own id takes
        // its place.
        Send({{"op", "getUserData"}, {"args", {{"playerId", other.empty() ? playerId : other}}}});
    }

    void SendWalletStep() {
        // Steps 4 to 7 all give "load-1", so the stake at step 5 and the settlement at step 6 name
        // the same match. The next four steps get a new reference. As the count starts at 1, the
        // first round has no spin.
        const std::string reference = "load-" + std::to_string(step / 4);
        switch (step % 4) {
            case 0:
                Send({{"op", "spinWheel"}, {"args", {{"kind", "paid"}, {"reference", reference}}}});
                return;
            case 1:
                Send({{"op", "stake"},
                      {"args", {{"reason", "offline"}, {"reference", reference}, {"seats", 2}}}});
                return;
            case 2:
                Send({{"op", "settle"},
                      {"args",
                       {{"matchId", "offline-" + playerId + "-" + reference},
                        {"order", {playerId, "_BOT1"}}}}});
                return;
            default:
                Send({{"op", "getUserData"}, {"args", json::object()}});
        }
    }

    // Ends the chain: the callers return without starting another operation, so a failed
    // connection stays silent for the rest of the run.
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
    std::size_t step = 0;
    std::size_t errors = 0;
    SteadyClock::time_point sentAt;
    std::vector<std::uint32_t> latencies;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    // Arguments are taken in pairs of name and value. An unknown name or a value that isn't a
    // number throws, and main turns that into exit code 2.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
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
            throw std::invalid_argument("unknown option " + name);
        }
    }
    return options;
}

void RaiseFileLimit(int connections) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // Each connection needs a socket here and, with the server in process, a second one there. For
    // 1000 connections this asks for 4256 descriptors, never less than the current limit and never
    // more than the hard one.
    limit.rlim_cur =
        std::min<rlim_t>(limit.rlim_max, std::max<rlim_t>(limit.rlim_cur, 4 * connections + 256));
    setrlimit(RLIMIT_NOFILE, &limit);
}

// Expects ascending microseconds and returns milliseconds. The index is rounded down: of 200
// samples, 0.99 picks index 197. No samples give 0.
double Percentile(const std::vector<std::uint32_t>& sorted, double fraction) {
    if (sorted.empty()) {
        return 0;
    }
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[at] / 1000.0;
}

template <typename Predicate>
bool WaitUntil(Predicate done, std::chrono::seconds limit) {
    const auto deadline = SteadyClock::now() + limit;
    // The condition is tested before the deadline, so one that already holds succeeds whatever the
    // limit.
    while (!done()) {
        if (SteadyClock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

// Exits with 0 if no connection failed, 1 if at least one did, and 2 if an exception such as a bad
// option stopped the run.
int main(int argc, char** argv) {
    using namespace tiravel::server;
    try {
        const Options options = ParseOptions(argc, argv);
        RaiseFileLimit(options.connections);
        spdlog::set_level(spdlog::level::warn);

        std::unique_ptr<Server> server;
        std::filesystem::path temporary;
        tcp::endpoint target;
        if (options.url.empty()) {
            ServerConfig config;
            // Port 0 lets the system pick a free port, which is why the target is built from
            // Port() only after Start().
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
            // All connections come from the one loopback address, so a limit per address would
            // soon stop the sign-ins.
            config.limits.signInAttemptsPerAddress = 1 << 30;
            server = std::make_unique<Server>(config);
            InstallServices(*server);
            server->Start();
            target = tcp::endpoint(net::ip::make_address("127.0.0.1"), server->Port());
        } else {
            // Splits at the last colon. The part before it must be a numeric address, because
            // make_address doesn't resolve host names.
            const std::size_t colon = options.url.rfind(':');
            target = tcp::endpoint(net::ip::make_address(options.url.substr(0, colon)),
                                   static_cast<unsigned short>(std::stoi(options.url.substr(colon + 1))));
        }

        net::io_context io;
        // The threads start before any connection has queued work. Without this guard run() would
        // find nothing to do and return at once.
        auto work = net::make_work_guard(io);
        Run run;
        run.playerIds.resize(static_cast<std::size_t>(options.connections));
        std::vector<std::shared_ptr<LoadConnection>> connections;
        for (int i = 0; i < options.connections; ++i) {
            connections.push_back(std::make_shared<LoadConnection>(io, run, i, options));
        }
        std::vector<std::thread> threads;
        for (int i = 0; i < options.clientThreads; ++i) {
            threads.emplace_back([&io] { io.run(); });
        }
        for (const auto& connection : connections) {
            connection->Start(target);
        }
        // Failures count towards the total, so a connection that can't sign in doesn't hold up the
        // others for the full two minutes.
        const bool allSignedIn = WaitUntil([&] { return run.signedIn + run.failed >= options.connections; },
                                           std::chrono::seconds(120));
        run.everyoneSignedIn = true;
        std::this_thread::sleep_for(std::chrono::seconds(1));  // warm-up
        run.measuring = true;
        const auto start = SteadyClock::now();
        std::this_thread::sleep_for(std::chrono::seconds(options.seconds));
        run.measuring = false;
        // The rate uses the time that really passed, since a sleep can last longer than asked.
        const double elapsed = std::chrono::duration<double>(SteadyClock::now() - start).count();
        // Must come before the closes, or the reads they interrupt would be reported as failed
        // connections.
        run.stopping = true;
        for (const auto& connection : connections) {
            connection->Close();
        }
        // Gives the close handshakes half a second; stop() then abandons whatever is still
        // pending.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        work.reset();
        io.stop();
        for (std::thread& thread : threads) {
            // After the joins no handler can run any more, so the results below are read without
            // locks.
            thread.join();
        }

        std::vector<std::uint32_t> latencies;
        std::size_t errors = 0;
        for (const auto& connection : connections) {
            latencies.insert(latencies.end(), connection->LatenciesMicroseconds().begin(),
                             connection->LatenciesMicroseconds().end());
            errors += connection->Errors();
        }
        std::sort(latencies.begin(), latencies.end());
        // The request count covers the measured period only, while the error count covers every
        // reply since sign-in. Of a database URL only the part before the first colon is printed,
        // so "sqlite:/tmp/load.db" shows as "sqlite".
        std::cout << "database:        "
                  << (options.url.empty()
                          ? (options.databaseUrl.empty()
                                 ? "sqlite (temporary)"
                                 : options.databaseUrl.substr(0, options.databaseUrl.find(':')))
                          : "remote server")
                  << "\n"
                  << "connections:     " << run.signedIn << " signed in of " << options.connections
                  << (allSignedIn ? "" : " (sign-in timed out)") << ", " << run.failed << " failed\n"
                  << "requests:        " << latencies.size() << " in " << elapsed << " s ("
                  << (options.walletMix ? "3 wallet operations to 1 read" : "half writes, half reads")
                  << "), " << errors << " error replies\n"
                  << "requests/second: "
                  << static_cast<long long>(static_cast<double>(latencies.size()) / elapsed) << "\n"
                  << "latency p50:     " << Percentile(latencies, 0.50) << " ms\n"
                  << "latency p99:     " << Percentile(latencies, 0.99) << " ms\n"
                  << "latency max:     " << (latencies.empty() ? 0 : latencies.back() / 1000.0) << " ms\n"
                  << "cores:           " << std::thread::hardware_concurrency() << "\n";
        // The server goes first, because its database and outbox may lie in the directory that is
        // deleted next.
        server.reset();
        if (!temporary.empty()) {
            std::filesystem::remove_all(temporary);
        }
        return run.failed == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "tiravel-server-load: " << error.what() << "\n";
        return 2;
    }
}
