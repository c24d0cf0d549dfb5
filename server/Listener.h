#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <memory>
#include <optional>
#include <thread>

#include "server/EventLoops.h"
#include "server/HttpSession.h"

namespace tiravel::server {

// Accepts TCP connections on one address and hands each to the next event loop in turn, with its HTTP
// session: plain, or TLS when the listener has a TLS context (wss:// and https://). A realtime
// connection moves on to its room's loop once it enters one.
//
// Accepting runs on a thread of its own, which sleeps between connections. Asio keeps a socket's reactor
// state for the next socket as long as the process lives, and it is made on the thread that accepts: made
// here, those states sit together in this thread's heap, so that the memory the connections used on their
// loop goes back to the system once they have closed, instead of being held page by page.
class Listener : public std::enable_shared_from_this<Listener> {
  public:
    // Binds at once (throws when the address is taken), so that Port() is known before Start().
    Listener(EventLoops& loops, const boost::asio::ip::tcp::endpoint& address, HttpRoutes routes,
             std::shared_ptr<boost::asio::ssl::context> tls = nullptr);
    ~Listener();

    void Start();
    // Stops accepting and ends the accepting thread.
    void Stop();
    std::uint16_t Port() const { return port; }

  private:
    void AcceptNext();
    // On `loop`: the connection's HTTP session.
    void Open(EventLoop& loop, boost::asio::ip::tcp::socket socket);

    EventLoops& loops;
    boost::asio::io_context io{1};
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> keepRunning;
    boost::asio::ip::tcp::acceptor acceptor;
    HttpRoutes routes;
    std::shared_ptr<boost::asio::ssl::context> tls;
    std::uint16_t port;
    std::thread thread;
};

}  // namespace tiravel::server
