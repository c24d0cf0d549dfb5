/*
 * Binds in the constructor, then accepts on its own thread in a chain: AcceptNext picks a loop,
 * the new socket is made on that loop's context, and Open starts the session there. Start uses
 * shared_from_this, so a shared_ptr must own the listener.
 */
#include "server/Listener.h"

#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>

namespace tiravel::server {

namespace net = boost::asio;
namespace beast = boost::beast;

Listener::Listener(EventLoops& loops, const net::ip::tcp::endpoint& address, HttpRoutes routes,
                   std::shared_ptr<net::ssl::context> tls)
    : loops(loops), acceptor(io), routes(routes), tls(std::move(tls)) {
    acceptor.open(address.protocol());
    acceptor.set_option(net::socket_base::reuse_address(true));
    acceptor.bind(address);
    acceptor.listen(net::socket_base::max_listen_connections);
    // For port 0 the system picks a free port, so the real one is read back.
    port = acceptor.local_endpoint().port();
}

Listener::~Listener() {
    Stop();
}

void Listener::Start() {
    keepRunning.emplace(io.get_executor());
    thread = std::thread([this] { io.run(); });
    net::post(io, [self = shared_from_this()] { self->AcceptNext(); });
}

void Listener::Stop() {
    // Makes a repeated Stop, such as the destructor's, do nothing.
    if (!thread.joinable()) {
        return;
    }
    // The acceptor is used on the accepting thread, so it is closed there too.
    net::post(io, [this] {
        boost::system::error_code ignored;
        acceptor.close(ignored);
    });
    // With the guard gone, run() returns once the close and the aborted accept are handled; join
    // waits for that.
    keepRunning.reset();
    thread.join();
}

void Listener::AcceptNext() {
    EventLoop& loop = loops.Next();
    acceptor.async_accept(loop.Context(), [self = shared_from_this(), &loop](boost::system::error_code error,
                                                                             net::ip::tcp::socket socket) {
        // An accept that finished just before the close reports no error, so is_open is checked
        // too.
        if (error == net::error::operation_aborted || !self->acceptor.is_open()) {
            return;
        }
        if (error) {
            spdlog::warn("accept failed: {}", error.message());
        } else {
            // The session and the heartbeat wheel belong to the loop's thread, so opening happens
            // there.
            net::post(loop.Context(), [self, &loop, socket = std::move(socket)]() mutable {
                self->Open(loop, std::move(socket));
            });
        }
        self->AcceptNext();
    });
}

void Listener::Open(EventLoop& loop, net::ip::tcp::socket socket) {
    // Replies and pushes are small and must leave at once: no waiting to coalesce them.
    boost::system::error_code ignored;
    socket.set_option(net::ip::tcp::no_delay(true), ignored);
    if (tls) {
        std::make_shared<TlsHttpSession>(TlsHttpSession::StreamType(std::move(socket), *tls), routes,
                                         loop.Heartbeats())
            ->Start();
    } else {
        std::make_shared<HttpSession>(beast::tcp_stream(std::move(socket)), routes, loop.Heartbeats())
            ->Start();
    }
}

}  // namespace tiravel::server
