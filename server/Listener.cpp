#include "server/Listener.h"

#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

namespace tiravel::server {

namespace net = boost::asio;
namespace beast = boost::beast;

Listener::Listener(net::io_context& io, const net::ip::tcp::endpoint& address, HttpRoutes routes,
                   std::shared_ptr<net::ssl::context> tls)
    : io(io), acceptor(net::make_strand(io)), routes(routes), tls(std::move(tls)) {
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
    acceptor.async_accept(net::make_strand(io), [self = shared_from_this()](boost::system::error_code error,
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
                                                 self->routes)
                    ->Start();
            } else {
                std::make_shared<HttpSession>(beast::tcp_stream(std::move(socket)), self->routes)->Start();
            }
        }
        self->AcceptNext();
    });
}

}  // namespace tiravel::server
