/*
 * Serves one accepted connection, plain or TLS. ReadRequest, OnRead, Write and OnWrite form a
 * cycle that handles one request at a time, until an error, a close or an upgrade that hands the
 * stream to a WebSocket session. Each pending operation holds a shared_ptr to the session, so it
 * lives as long as there is work and must be owned by a shared_ptr before Start.
 */
#include "server/HttpSession.h"

#include <spdlog/spdlog.h>

#include <boost/asio/dispatch.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "server/TlsWebSocketSession.h"
#include "server/WebSocketSession.h"

namespace tiravel::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

namespace {
constexpr std::chrono::seconds kRequestTimeout{30};
constexpr std::uint32_t kMaxHeaderBytes = 8 * 1024;
}  // namespace

using TlsStream = beast::ssl_stream<beast::tcp_stream>;

template <class Stream>
HttpSessionOf<Stream>::HttpSessionOf(Stream stream, Routes routes, HeartbeatWheel& heartbeats,
                                     std::string peerAddress)
    : stream(std::move(stream)),
      routes(routes),
      heartbeats(heartbeats),
      peerAddress(std::move(peerAddress)) {}

template <>
void HttpSessionOf<beast::tcp_stream>::Start() {
    // Moves to the stream's executor first, so the stream is not touched on whatever thread called
    // Start.
    net::dispatch(stream.get_executor(),
                  beast::bind_front_handler(&HttpSessionOf::ReadRequest, this->shared_from_this()));
}

// A TLS connection first completes its handshake, within the time a request has.
template <>
void HttpSessionOf<TlsStream>::Start() {
    net::dispatch(stream.get_executor(), [self = this->shared_from_this()] {
        // The timer belongs to the tcp_stream underneath; the TLS layer has none of its own.
        beast::get_lowest_layer(self->stream).expires_after(kRequestTimeout);
        self->stream.async_handshake(net::ssl::stream_base::server,
                                     beast::bind_front_handler(&HttpSessionOf::OnHandshake, self));
    });
}

template <class Stream>
void HttpSessionOf<Stream>::OnHandshake(beast::error_code error) {
    if (error) {
        spdlog::debug("TLS handshake failed: {}", error.message());
        return;
    }
    ReadRequest();
}

// Closes only the sending side: the client can still read what was sent and then sees the end. An
// error is ignored because the peer may already be gone.
template <>
void HttpSessionOf<beast::tcp_stream>::ShutDown() {
    beast::error_code ignored;
    stream.socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
}

template <>
void HttpSessionOf<TlsStream>::ShutDown() {
    // The TLS shutdown waits for the peer's closing message, so it gets a fresh deadline in case
    // none comes. The empty handler only keeps the session alive until then.
    beast::get_lowest_layer(stream).expires_after(kRequestTimeout);
    stream.async_shutdown([self = this->shared_from_this()](beast::error_code) {});
}

template <class Stream>
void HttpSessionOf<Stream>::ReadRequest() {
    // A parser handles a single message, so each request gets a new one. The buffer is kept, as it
    // may already hold the start of the next request.
    parser.emplace();
    parser->header_limit(kMaxHeaderBytes);
    parser->body_limit(routes.limits.maxHttpRequestBytes);
    // Set once per request and not renewed for the response; it also limits how long a kept-alive
    // connection may sit idle.
    beast::get_lowest_layer(stream).expires_after(kRequestTimeout);
    http::async_read(stream, buffer, *parser,
                     beast::bind_front_handler(&HttpSessionOf::OnRead, this->shared_from_this()));
}

template <class Stream>
void HttpSessionOf<Stream>::OnRead(beast::error_code error, std::size_t) {
    // The peer closed between requests. A close in the middle of one is a different error and
    // takes the branch below, as does a request over a size limit, which gets no reply.
    if (error == http::error::end_of_stream) {
        ShutDown();
        return;
    }
    if (error) {
        spdlog::debug("HTTP read failed: {}", error.message());
        return;
    }
    HttpRequest request = parser->release();
    if (beast::websocket::is_upgrade(request)) {
        Upgrade(std::move(request));
        return;
    }
    auto self = this->shared_from_this();
    // The request is a local, so a handler that answers later must copy what it needs before it
    // returns. The answer may come from another thread and is therefore dispatched back to the
    // stream's executor.
    routes.pages.Handle(request, [self](HttpResponse response) {
        net::dispatch(self->stream.get_executor(),
                      [self, response = std::move(response)]() mutable { self->Write(std::move(response)); });
    });
}

template <class Stream>
void HttpSessionOf<Stream>::Upgrade(HttpRequest request) {
    // Copied, because the request that holds the target is moved away below.
    const std::string path(HttpRouter::PathOf(request.target()));
    Service* service = routes.endpoints.Find(path);
    if (service == nullptr) {
        HttpResponse response = HttpRouter::MakeResponse(request, http::status::not_found,
                                                         "text/plain; charset=utf-8", "No such endpoint\n");
        // Makes OnWrite shut the connection down after the reply instead of reading on.
        response.keep_alive(false);
        Write(std::move(response));
        return;
    }
    // The stream is moved out in both branches, so this session must start nothing more on it.
    // Only the plain session takes the heartbeat wheel.
    if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
        std::make_shared<WebSocketSession>(std::move(stream), path, std::move(peerAddress), *service,
                                           routes.limits, routes.tracker, heartbeats)
            ->Start(std::move(request));
    } else {
        std::make_shared<TlsWebSocketSession>(std::move(stream), path, std::move(peerAddress), *service,
                                              routes.limits, routes.tracker)
            ->Start(std::move(request));
    }
}

template <class Stream>
void HttpSessionOf<Stream>::Write(HttpResponse response) {
    // async_write does not copy the message, so a member holds it until OnWrite.
    pendingResponse = std::make_shared<HttpResponse>(std::move(response));
    const bool keepAlive = pendingResponse->keep_alive();
    http::async_write(
        stream, *pendingResponse,
        beast::bind_front_handler(&HttpSessionOf::OnWrite, this->shared_from_this(), keepAlive));
}

template <class Stream>
void HttpSessionOf<Stream>::OnWrite(bool keepAlive, beast::error_code error, std::size_t) {
    pendingResponse.reset();
    if (error) {
        return;
    }
    if (!keepAlive) {
        ShutDown();
        return;
    }
    ReadRequest();
}

// The template bodies are visible only in this file, so both stream types are instantiated here.
template class HttpSessionOf<beast::tcp_stream>;
template class HttpSessionOf<TlsStream>;

}  // namespace tiravel::server
