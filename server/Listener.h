#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <memory>

#include "server/HttpSession.h"

namespace tiravel::server {

// Accepts TCP connections on one address and gives each its own strand and HTTP session: plain, or TLS
// when the listener has a TLS context (wss:// and https://).
class Listener : public std::enable_shared_from_this<Listener> {
  public:
    // Binds at once (throws when the address is taken), so that Port() is known before Start().
    Listener(boost::asio::io_context& io, const boost::asio::ip::tcp::endpoint& address, HttpRoutes routes,
             std::shared_ptr<boost::asio::ssl::context> tls = nullptr);

    void Start();
    void Stop();
    std::uint16_t Port() const { return port; }

  private:
    void AcceptNext();

    boost::asio::io_context& io;
    boost::asio::ip::tcp::acceptor acceptor;
    HttpRoutes routes;
    std::shared_ptr<boost::asio::ssl::context> tls;
    std::uint16_t port;
};

}  // namespace tiravel::server
