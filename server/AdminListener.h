#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace tiravel::server {

// The operator's HTTP address, apart from the players' one: /metrics (Prometheus text format),
// /healthz (the process answers) and /readyz (it takes players: not draining, and the database and,
// when the server has one, Redis answer a round trip within the deadline). It runs on a thread of its own, so
// a scrape never waits for the network loops and a slow database holds up no player.
class AdminListener {
  public:
    struct Probes {
        std::function<bool()> databaseAnswers;  // blocks for one round trip
        std::function<bool()> draining;
        std::function<bool()> redisAnswers;  // blocks for one round trip; empty without Redis
    };

    // Binds at once (throws when the address is taken), so that Port() is known before Start().
    AdminListener(const std::string& host, std::uint16_t port, Probes probes,
                  std::chrono::milliseconds readinessDeadline = std::chrono::seconds(1));
    ~AdminListener();
    AdminListener(const AdminListener&) = delete;
    AdminListener& operator=(const AdminListener&) = delete;

    std::uint16_t Port() const { return port; }
    void Start();
    void Stop();

  private:
    class Exchange;
    struct Answer {
        unsigned status;
        std::string contentType;
        std::string body;
    };
    using Reply = std::function<void(Answer)>;

    void AcceptNext();
    void Route(const std::string& target, Reply reply);
    void Readiness(Reply reply);

    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor;
    std::uint16_t port = 0;
    Probes probes;
    std::chrono::milliseconds readinessDeadline;
    // Database and Redis checks run here, one at a time: a check that hangs past its deadline is not stacked.
    boost::asio::thread_pool checks{1};
    std::atomic<bool> checking{false};
    std::thread thread;
};

}  // namespace tiravel::server
