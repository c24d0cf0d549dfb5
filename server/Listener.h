#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "server/AddressRanges.h"
#include "server/EventLoops.h"
#include "server/HttpSession.h"

namespace tiravel::server {

// Accepts TCP connections on one address and hands each to the next event loop in turn, with its HTTP
// session: plain, or TLS when the listener has a TLS context (wss:// and https://). A realtime
// connection moves on to its room's loop once it enters one.
//
// Behind a TCP load balancer every connection comes from the balancer: a connection from one of the
// `balancers` first reads the PROXY header the balancer puts before it, and the session takes the
// client's address from there (the sign-in allowance counts players, not the balancer). From any other
// address a connection is a client's own, and a PROXY header from it is a malformed request.
//
// Accepting runs on a thread of its own, which sleeps between connections. Asio keeps a socket's reactor
// state for the next socket as long as the process lives, and it is made on the thread that accepts: made
// here, those states sit together in this thread's heap, so that the memory the connections used on their
// loop goes back to the system once they have closed, instead of being held page by page.
class Listener : public std::enable_shared_from_this<Listener> {
  public:
    // Binds at once (throws when the address is taken), so that Port() is known before Start().
    Listener(EventLoops& loops, const boost::asio::ip::tcp::endpoint& address, HttpRoutes routes,
             std::shared_ptr<boost::asio::ssl::context> tls = nullptr, AddressRanges balancers = {});
    ~Listener();

    void Start();
    // Stops accepting and ends the accepting thread.
    void Stop();
    std::uint16_t Port() const { return port; }

  private:
    void AcceptNext();
    // On `loop`: the client's address, then the connection's HTTP session.
    void Open(EventLoop& loop, boost::asio::ip::tcp::socket socket);
    void Serve(EventLoop& loop, boost::beast::tcp_stream stream, std::string peerAddress);

    EventLoops& loops;
    boost::asio::io_context io{1};
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> keepRunning;
    boost::asio::ip::tcp::acceptor acceptor;
    HttpRoutes routes;
    std::shared_ptr<boost::asio::ssl::context> tls;
    AddressRanges balancers;
    std::uint16_t port;
    std::thread thread;
};

}  // namespace tiravel::server
