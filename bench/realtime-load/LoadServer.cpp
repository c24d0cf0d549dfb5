/*
 * Runs the game server in a forked child process and lets the parent measure it from outside. Two
 * pipes join the processes: over one the child sends its ports and a player id and token per load
 * player, over the other it learns that it must stop. The constructor returns only after that
 * handover has been read to its end, so the ports, ids and tokens are ready for the accessors.
 * Memory and CPU figures come from /proc under the child's pid, and named counters come over HTTP
 * from the admin port.
 */
#include "bench/realtime-load/LoadServer.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "server/AdminListener.h"
#include "server/Metrics.h"
#include "server/Server.h"
#include "server/ServerContext.h"
#include "server/Services.h"
#include "server/economy/Wallet.h"

namespace tiravel::load {

namespace {

// A pipe may take only part of a long text, so the loop goes on from the first byte not yet
// written. The child ends on failure, as the parent would otherwise parse a cut handover.
void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written <= 0) {
            std::_Exit(3);
        }
        done += static_cast<std::size_t>(written);
    }
}

// The id a load player plays under: its own name, or the guest account signed in with it.
std::string PlayerIdFor(server::Server& server, const std::string& name, bool accounts) {
    if (!accounts) {
        return name;
    }
    server::ServerContext& context = server.Context();
    const auto signedIn = context.storage.SignInWithCustomId(name, true, context.clock.NowMilliseconds());
    if (!signedIn) {
        std::_Exit(5);
    }
    context.rooms.OfferedWallet()->GrantInitialRecord(signedIn->playerId, false);
    return signedIn->playerId;
}

// Never returns: the forked child must not run on into the parent's code. Each failure here ends
// the process with its own exit code.
[[noreturn]] void RunServer(const LoadServer::Settings& settings, const std::vector<std::string>& names,
                            int toParent, int stopRead) {
    char pattern[] = "/tmp/tiravel-realtime-load-XXXXXX";
    const char* directory = ::mkdtemp(pattern);
    if (directory == nullptr) {
        std::_Exit(2);
    }
    {
        server::ServerConfig config;
        // Port 0 lets the system pick a free port, which is why the real ones have to be handed
        // over.
        config.listenPort = 0;
        config.databaseUrl = std::string("sqlite:") + directory + "/load.db";
        config.titleId = "7A3F1";
        config.realtimeAppId = LoadServer::kAppId;
        config.chatAppId = "b81e5d02-94c7-4a3b-8f16-7e2d0c9a45b8";
        config.networkThreads = settings.networkThreads;
        config.databaseThreads = 1;
        config.turnTime = settings.turnTime;
        server::Server server(config);
        server::InstallServices(server);
        server::AdminListener admin(
            "127.0.0.1", 0, {[&server] { return server.DatabaseAnswers(); }, [] { return false; }, nullptr});
        std::string handover = std::to_string(server.Port()) + " " + std::to_string(admin.Port()) + "\n";
        for (const std::string& name : names) {
            const std::string playerId = PlayerIdFor(server, name, settings.accounts);
            handover += playerId + " " +
                        server.Context().tokens.IssueRealtimeToken(playerId, LoadServer::kAppId).token + "\n";
        }
        // Both listeners start before the handover is written, so a parent that has read it can
        // connect at once.
        server.Start();
        admin.Start();
        WriteAll(toParent, handover);
        ::close(toParent);
        char ignored;
        // Blocks until the parent closes its end of the pipe, when read gives 0. The parent's
        // death closes it too.
        while (::read(stopRead, &ignored, 1) > 0) {
        }
        server.Stop();
    }
    // The block above has destroyed the server by now, so its database is no longer in use when
    // the directory goes.
    std::filesystem::remove_all(directory);
    std::_Exit(0);
}

}  // namespace

LoadServer::LoadServer(const Settings& settings, const std::vector<std::string>& names) {
    int handover[2];
    int stop[2];
    if (::pipe(handover) != 0 || ::pipe(stop) != 0) {
        throw std::runtime_error("no pipes");
    }
    child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        // Pinning comes before the server exists, because threads inherit the affinity of the
        // thread that creates them.
        if (!settings.cores.empty()) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (const int core : settings.cores) {
                CPU_SET(core, &set);
            }
            if (::sched_setaffinity(0, sizeof set, &set) != 0) {
                std::_Exit(4);
            }
        }
        ::close(handover[0]);
        ::close(stop[1]);
        RunServer(settings, names, handover[1], stop[0]);
    }
    ::close(handover[1]);
    ::close(stop[0]);
    stopWrite = stop[1];

    std::string text;
    char chunk[65536];
    ssize_t got;
    // Reads until end of file, which comes only once every copy of the write end is closed, the
    // parent's own included. A child that dies early also ends the loop, with little or no text.
    while ((got = ::read(handover[0], chunk, sizeof chunk)) > 0) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(handover[0]);
    std::size_t line = text.find('\n');
    if (line == std::string::npos) {
        throw std::runtime_error("the server process did not start");
    }
    std::istringstream ports(text.substr(0, line));
    ports >> port >> adminPort;
    // With "4531 4532\nload-0 abc\n" the first line ends at 9, so start is 10 and the entry
    // "load-0 abc" splits at its blank into id and token. Both lists keep the order of `names`, so
    // one index serves all three.
    for (std::size_t start = line + 1; (line = text.find('\n', start)) != std::string::npos;
         start = line + 1) {
        const std::string entry = text.substr(start, line - start);
        const std::size_t blank = entry.find(' ');
        playerIds.push_back(entry.substr(0, blank));
        tokens.push_back(entry.substr(blank + 1));
    }
    if (tokens.size() != names.size()) {
        throw std::runtime_error("the server process handed over too few tokens");
    }
}

// Every call blocks on a connection of its own, so no thread has to run this io_context.
double LoadServer::Metric(const std::string& sample) const {
    namespace beast = boost::beast;
    namespace http = beast::http;
    boost::asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), adminPort));
    http::request<http::empty_body> request(http::verb::get, "/metrics", 11);
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    std::istringstream lines(response.body());
    for (std::string line; std::getline(lines, line);) {
        // The blank after the name keeps a longer name with the same beginning from matching.
        if (line.starts_with(sample + " ")) {
            return std::stod(line.substr(sample.size() + 1));
        }
    }
    throw std::runtime_error("no " + sample + " in the server's /metrics");
}

// The pipe is closed before the wait: the child stops only on that signal, so the reverse order
// would hang.
LoadServer::~LoadServer() {
    ::close(stopWrite);
    int status = 0;
    ::waitpid(child, &status, 0);
}

std::size_t LoadServer::ResidentBytes() const {
    std::ifstream status("/proc/" + std::to_string(child) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            std::size_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
        status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    // Reached when the status file can't be read or has no VmRSS line.
    return 0;
}

double LoadServer::CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name (which may hold blanks) start after its closing parenthesis;
    // utime and stime are the 14th and 15th fields of the whole line.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    // The first field after the parenthesis is the third of the line, so counting starts at 3.
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) {
            user = std::stoull(field);
        } else if (index == 15) {
            system = std::stoull(field);
            break;
        }
    }
    // Both times are in clock ticks: 250 user and 50 system ticks at 100 a second give 3.0
    // seconds.
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace tiravel::load
