#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <memory>

#include "server/EventLoops.h"
#include "server/HttpSession.h"

namespace tiravel::server {

// Accepts TCP connections on one address (on the first event loop) and hands each to the next event loop
// in turn, where it lives until it closes, with its HTTP session: plain, or TLS when the listener has a
// TLS context (wss:// and https://).
class Listener : public std::enable_shared_from_this<Listener> {
  public:
    // Binds at once (throws when the address is taken), so that Port() is known before Start().
    Listener(EventLoops& loops, const boost::asio::ip::tcp::endpoint& address, HttpRoutes routes,
             std::shared_ptr<boost::asio::ssl::context> tls = nullptr);

    void Start();
    void Stop();
    std::uint16_t Port() const { return port; }

  private:
    void AcceptNext();

    EventLoops& loops;
    boost::asio::ip::tcp::acceptor acceptor;
    HttpRoutes routes;
    std::shared_ptr<boost::asio::ssl::context> tls;
    std::uint16_t port;
};

}  // namespace tiravel::server
