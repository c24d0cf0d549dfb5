#include "server/Listener.h"

#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>

namespace tiravel::server {

namespace net = boost::asio;
namespace beast = boost::beast;

Listener::Listener(EventLoops& loops, const net::ip::tcp::endpoint& address, HttpRoutes routes,
                   std::shared_ptr<net::ssl::context> tls)
    : loops(loops), acceptor(loops.First().Context()), routes(routes), tls(std::move(tls)) {
    acceptor.open(address.protocol());
    acceptor.set_option(net::socket_base::reuse_address(true));
    acceptor.bind(address);
    acceptor.listen(net::socket_base::max_listen_connections);
    port = acceptor.local_endpoint().port();
}

void Listener::Start() {
    net::post(acceptor.get_executor(), [self = shared_from_this()] { self->AcceptNext(); });
}

void Listener::Stop() {
    net::post(acceptor.get_executor(), [self = shared_from_this()] {
        boost::system::error_code ignored;
        self->acceptor.close(ignored);
    });
}

void Listener::AcceptNext() {
    EventLoop& loop = loops.Next();
    const net::any_io_executor home = loop.Context().get_executor();
    acceptor.async_accept(home, [self = shared_from_this(), &loop](boost::system::error_code error,
                                                                   net::ip::tcp::socket socket) {
        if (error == net::error::operation_aborted || !self->acceptor.is_open()) {
            return;
        }
        if (error) {
            spdlog::warn("accept failed: {}", error.message());
        } else {
            // Replies and pushes are small and must leave at once: no waiting to coalesce them.
            boost::system::error_code ignored;
            socket.set_option(net::ip::tcp::no_delay(true), ignored);
            if (self->tls) {
                std::make_shared<TlsHttpSession>(TlsHttpSession::StreamType(std::move(socket), *self->tls),
                                                 self->routes, loop.Heartbeats())
                    ->Start();
            } else {
                std::make_shared<HttpSession>(beast::tcp_stream(std::move(socket)), self->routes,
                                              loop.Heartbeats())
                    ->Start();
            }
        }
        self->AcceptNext();
    });
}

}  // namespace tiravel::server
