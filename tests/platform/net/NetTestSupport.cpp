/*
 * Supplies what the network tests run against: a server process in a temporary folder, a main
 * thread pumped by hand, and a small server that leaves its clients without a proper answer.
 * ServerProcess sends the program's output to a log, learns the port from it and kills the process
 * when destroyed. MainThread runs queued callbacks on the calling thread, so a test decides when
 * they happen.
 */
#include "tests/platform/net/NetTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <boost/asio/read.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

extern char** environ;

namespace tiravel::net::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

ScratchFolder::ScratchFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("tiravel-net-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    // The error_code overload does not throw on a failed deletion; an exception leaving a
    // destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ServerProcess::ServerProcess(const std::filesystem::path& folder, std::vector<std::string> extra)
    : folder_(folder), extra_(std::move(extra)), log_(folder / "server.log") {
    // Port 0 lets the system pick a free one, which Start then reads from the log.
    Start("127.0.0.1:0");
}

// Brings the server back on the same port and database. The old log is deleted and port_ set to 0
// because Start would otherwise take the former listening line for the new one.
void ServerProcess::Restart() {
    Kill();
    std::filesystem::remove(log_);
    const std::uint16_t port = port_;
    port_ = 0;
    Start("127.0.0.1:" + std::to_string(port));
}

void ServerProcess::Start(const std::string& listen) {
    const std::filesystem::path& folder = folder_;
    std::vector<std::string> words = {TIRAVEL_SERVER_PROGRAM,
                                      "--listen",
                                      listen,
                                      "--db",
                                      "sqlite:" + (folder / "server.db").string(),
                                      "--outbox",
                                      (folder / "outbox").string(),
                                      "--title-id",
                                      kTitleId,
                                      "--realtime-app-id",
                                      kRealtimeAppId,
                                      "--chat-app-id",
                                      kChatAppId,
                                      "--social-seed",
                                      TIRAVEL_SOCIAL_SEED,
                                      "--social-stand-in",
                                      "--db-threads",
                                      "2"};
    // Added before the pointers are collected: growing words later could move the strings and
    // leave argv dangling.
    words.insert(words.end(), extra_.begin(), extra_.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output goes to the log, and standard error follows it. The second action copies
    // descriptor 1, so it has to come after the opening.
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        pid_ = 0;
        return;
    }
    static const std::regex listening(R"(tiravel-server on 127\.0\.0\.1:(\d+))");
    // Looks up to 500 times, 20 ms apart, so for about 10 seconds. A listening line ending in
    // ":40123" sets port_ to 40123 and ends the loop.
    for (int attempt = 0; attempt < 500 && port_ == 0; ++attempt) {
        std::smatch match;
        const std::string text = Log();
        if (std::regex_search(text, match, listening)) {
            port_ = static_cast<std::uint16_t>(std::stoi(match[1]));
        } else {
            std::this_thread::sleep_for(20ms);
        }
    }
    if (port_ == 0) {
        ADD_FAILURE() << "the server did not start:\n" << Log();
    }
}

ServerProcess::~ServerProcess() {
    Kill();
}

void ServerProcess::Kill() {
    // Makes a second call do nothing; kill() with a pid of 0 would signal the test's own process
    // group.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        // Waits until the process is gone and collects its status, so no zombie remains and
        // Restart does not overlap the old server.
        waitpid(pid_, &status, 0);
        pid_ = 0;
    }
}

std::string ServerProcess::Log() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Tests the condition before the clock, so it gets one more look after the last drain. If it
// already holds, nothing is drained.
bool MainThread::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        dispatcher.Drain();
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

void MainThread::RunFor(std::chrono::milliseconds span) {
    RunUntil([] { return false; }, span);
}

MisbehavingServer::MisbehavingServer(Manner manner)
    : manner_(manner), acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this] {
        for (;;) {
            boost::system::error_code error;
            tcp::socket socket(io_);
            acceptor_.accept(socket, error);
            if (error || stopping_) {
                return;
            }
            Serve(std::move(socket));
        }
    });
}

MisbehavingServer::~MisbehavingServer() {
    // A connection of our own wakes the thread's accept() to see that it is time to stop.
    stopping_ = true;
    // The flag is set before connecting; otherwise the thread would serve this connection and wait
    // in accept() again.
    boost::system::error_code ignored;
    tcp::socket wake(io_);
    wake.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ignored);
    thread_.join();
}

void MisbehavingServer::Serve(tcp::socket socket) {
    if (manner_ == Manner::Silent) {
        // Destroying the socket would close it, and the client would see an end instead of
        // silence.
        held_.push_back(std::make_shared<tcp::socket>(std::move(socket)));
        return;
    }
    auto ws = std::make_shared<beast::websocket::stream<tcp::socket>>(std::move(socket));
    boost::system::error_code error;
    ws->accept(error);
    if (error) {
        return;
    }
    if (manner_ == Manner::SilentWebSocket) {
        held_.push_back(ws);
        return;
    }
    beast::flat_buffer buffer;
    // Takes one message, then closes the TCP socket without a WebSocket closing handshake. The
    // read blocks the thread, so further connections wait their turn.
    ws->read(buffer, error);
    ws->next_layer().close(error);
}

// The acceptor closes on return, so nothing listens on the port then; it is not reserved.
std::uint16_t UnusedPort() {
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return acceptor.local_endpoint().port();
}

ClientSettings LoopbackSettings(std::uint16_t port, std::chrono::milliseconds deadline) {
    ClientSettings settings;
    settings.server = {false, "127.0.0.1", port};
    settings.requestDeadline = deadline;
    return settings;
}

}  // namespace tiravel::net::testing
