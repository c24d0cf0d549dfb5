#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/MainThreadDispatcher.h"
#include "platform/net/ClientSettings.h"
#include "platform/net/NetworkThread.h"

namespace tiravel::net::testing {

inline constexpr const char* kTitleId = "7A3F1";
inline constexpr const char* kRealtimeAppId = "3f2c9a4e-6b1d-4e8a-9c57-0d4b8e21a6f3";
inline constexpr const char* kChatAppId = "b81e5d02-94c7-4a3b-8f16-7e2d0c9a45b8";

// A folder of the test's own, removed afterwards.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The tiravel-server program on a free loopback port with a SQLite database of its own, the social
// identities of the repository's seed file, and `extra` options (TLS).
class ServerProcess {
  public:
    explicit ServerProcess(const std::filesystem::path& folder, std::vector<std::string> extra = {});
    ~ServerProcess();

    std::uint16_t Port() const { return port_; }
    void Kill();
    // Kills it and starts it again on the same port and database, as after a crash.
    void Restart();
    std::string Log() const;

  private:
    void Start(const std::string& listen);

    std::filesystem::path folder_;
    std::vector<std::string> extra_;
    std::filesystem::path log_;
    pid_t pid_ = 0;
    std::uint16_t port_ = 0;
};

// The main thread of a test: drains the dispatcher until `done` holds or a generous bound passes, so a
// client that never calls back fails the test instead of hanging it.
class MainThread {
  public:
    static constexpr std::chrono::seconds kBound{20};

    MainThreadDispatcher dispatcher;
    // True when `done` came to hold.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = kBound);
    // Drains for a while, for what must not arrive.
    void RunFor(std::chrono::milliseconds span);
};

// A loopback TCP server of odd manners for the failure tests, on a thread of its own.
class MisbehavingServer {
  public:
    enum class Manner {
        // Accepts the connection and never reads or writes.
        Silent,
        // Completes the WebSocket handshake, then reads requests and never answers.
        SilentWebSocket,
        // Completes the WebSocket handshake, reads one request and drops the connection.
        DropAfterFirstRequest,
    };

    explicit MisbehavingServer(Manner manner);
    ~MisbehavingServer();
    std::uint16_t Port() const { return port_; }

  private:
    void Serve(boost::asio::ip::tcp::socket socket);

    Manner manner_;
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::vector<std::shared_ptr<void>> held_;
    std::uint16_t port_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// A loopback port on which nothing listens.
std::uint16_t UnusedPort();

ClientSettings LoopbackSettings(std::uint16_t port,
                                std::chrono::milliseconds deadline = std::chrono::milliseconds(10'000));

}  // namespace tiravel::net::testing
