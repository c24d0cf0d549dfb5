#include "server/WebSocketSession.h"

#include <spdlog/spdlog.h>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace tiravel::server {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;

namespace {

constexpr std::chrono::seconds kHandshakeTimeout{30};

std::string RemoteAddress(beast::tcp_stream& stream) {
    beast::error_code error;
    auto remote = stream.socket().remote_endpoint(error);
    return error ? std::string("unknown") : remote.address().to_string();
}

}  // namespace

template <class NextLayer>
WebSocketSessionOf<NextLayer>::WebSocketSessionOf(NextLayer stream, std::string endpoint, Service& service,
                                                  const ServerLimits& limits, SessionTracker& tracker)
    : ws(std::move(stream)),
      endpoint(std::move(endpoint)),
      service(service),
      limits(limits),
      tracker(tracker),
      connectionId(tracker.NextConnectionId()),
      peerAddress(RemoteAddress(beast::get_lowest_layer(ws))),
      rateLimiter(limits.requestsPerSecond, limits.requestBurst) {}

template <class NextLayer>
void WebSocketSessionOf<NextLayer>::Start(HttpRequest upgrade) {
    beast::get_lowest_layer(ws).expires_never();
    ApplyTimeout(limits.idleTimeout);
    ws.read_message_max(limits.maxMessageBytes);
    ws.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
        response.set(beast::http::field::server, "tiravel-server");
    }));
    ws.async_accept(upgrade,
                    beast::bind_front_handler(&WebSocketSessionOf::OnAccept, this->shared_from_this()));
}

template <class NextLayer>
void WebSocketSessionOf<NextLayer>::ApplyTimeout(std::chrono::seconds idle) {
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = kHandshakeTimeout;
    timeout.idle_timeout = idle;
    timeout.keep_alive_pings = true;
    ws.set_option(timeout);
}

template <class NextLayer>
void WebSocketSessionOf<NextLayer>::SetIdleTimeout(std::chrono::seconds timeout) {
    net::dispatch(ws.get_executor(), [self = this->shared_from_this(), timeout] {
        if (!self->finished) {
            self->ApplyTimeout(timeout);
        }
    });
}

template <class NextLayer>
void WebSocketSessionOf<NextLayer>::OnAccept(beast::error_code error) {
    if (error) {
        spdlog::debug("WebSocket handshake from {} failed: {}", peerAddress, error.message());
        return;
    }
    opened = true;
    tracker.Add(this->shared_from_this());
    spdlog::debug("connection {} from {} opened {}", connectionId, peerAddress, endpoint);
    service.OnOpen(this->shared_from_this());
    ReadNext();
}

template <class NextLayer>
void WebSocketSessionOf<NextLayer>::ReadNext() {
    ws.async_read(readBuffer,
                  beast::bind_front_handler(&WebSocketSessionOf::OnRead, this->shared_from_this()));
}

template <class NextLayer>
void WebSocketSessionOf<NextLayer>::OnRead(beast::error_code error, std::size_t) {
    if (error) {
        if (error != websocket::error::closed) {
            spdlog::debug("connection {} read ended: {}", connectionId, error.message());
        }
        Finish();
        return;
    }
    if (!closeRequested) {
        if (ws.got_text()) {
            const auto data = readBuffer.cdata();
            HandleMessage(std::string_view(static_cast<const char*>(data.data()), data.size()));
        } else {
            ReplyError(std::nullopt,
                       ServiceError(ErrorCode::MalformedMessage, "messages must be text frames"));
        }
    }
    readBuffer.consume(readBuffer.size());
    ReadNext();
}

template <class NextLayer>
void WebSocketSessionOf<NextLayer>::HandleMessage(std::string_view text) {
    Request request;
    try {
        request = MessageCodec::DecodeRequest(text);
    } catch (const DecodeError& error) {
        ReplyError(error.RequestId(), error);
        return;
    }
    if (!rateLimiter.TryTake()) {
        ReplyError(request.id,
                   ServiceError(ErrorCode::TooManyRequests, "too many requests on this connection",
                                {{"requestsPerSecond", limits.requestsPerSecond}}));
        return;
    }
    const std::uint64_t id = request.id;
    try {
        service.OnRequest(this->shared_from_this(), std::move(request));
    } catch (const ServiceError& error) {
        ReplyError(id, error);
    } catch (const std::exception& error) {
        spdlog::error("{} request {} on connection {} failed: {}", endpoint, id, connectionId, error.what());
        ReplyError(id, ServiceError(ErrorCode::InternalError, "internal server error"));
    }
}

template <class NextLayer>
void WebSocketSessionOf<NextLayer>::Send(std::string text) {
    net::dispatch(ws.get_executor(), [self = this->shared_from_this(), text = std::move(text)]() mutable {
        self->Enqueue(std::move(text));
    });
}

template <class NextLayer>
void WebSocketSessionOf<NextLayer>::Enqueue(std::string text) {
    if (finished || closing) {
        return;
    }
    if (outgoing.size() >= limits.maxQueuedOutgoingMessages) {
        spdlog::warn("connection {} from {} does not read its messages; closing it", connectionId,
                     peerAddress);
        beast::get_lowest_layer(ws).close();
        return;
    }
    outgoing.push_back(std::move(text));
    if (!writing) {
        WriteNext();
    }
}

template <class NextLayer>
void WebSocketSessionOf<NextLayer>::WriteNext() {
    writing = true;
    ws.text(true);
    ws.async_write(net::buffer(outgoing.front()),
                   beast::bind_front_handler(&WebSocketSessionOf::OnWrite, this->shared_from_this()));
}

template <class NextLayer>
void WebSocketSessionOf<NextLayer>::OnWrite(beast::error_code error, std::size_t) {
    writing = false;
    if (error) {
        spdlog::debug("connection {} write failed: {}", connectionId, error.message());
        outgoing.clear();
        beast::get_lowest_layer(ws).close();
        return;
    }
    outgoing.pop_front();
    if (!outgoing.empty()) {
        WriteNext();
    } else if (closeRequested) {
        BeginClose();
    }
}

template <class NextLayer>
void WebSocketSessionOf<NextLayer>::Close(std::string_view reason) {
    net::dispatch(ws.get_executor(), [self = this->shared_from_this(), reason = std::string(reason)] {
        if (self->finished || self->closeRequested) {
            return;
        }
        spdlog::debug("closing connection {}: {}", self->connectionId, reason);
        self->closeRequested = true;
        if (!self->opened) {
            beast::get_lowest_layer(self->ws).close();
        } else if (!self->writing) {
            self->BeginClose();
        }
    });
}

template <class NextLayer>
void WebSocketSessionOf<NextLayer>::Abort() {
    net::dispatch(ws.get_executor(),
                  [self = this->shared_from_this()] { beast::get_lowest_layer(self->ws).close(); });
}

template <class NextLayer>
void WebSocketSessionOf<NextLayer>::BeginClose() {
    if (closing) {
        return;
    }
    closing = true;
    ws.async_close(websocket::close_code::going_away, [self = this->shared_from_this()](beast::error_code) {
        // The pending read ends with "closed" once the peer answers, and finishes the session.
    });
}

template <class NextLayer>
void WebSocketSessionOf<NextLayer>::Finish() {
    if (finished) {
        return;
    }
    finished = true;
    outgoing.clear();
    tracker.Remove(connectionId);
    spdlog::debug("connection {} closed", connectionId);
    service.OnClose(this->shared_from_this());
}

template <class NextLayer>
std::optional<std::string> WebSocketSessionOf<NextLayer>::SignedInPlayer() const {
    std::lock_guard lock(playerMutex);
    return signedInPlayer;
}

template <class NextLayer>
void WebSocketSessionOf<NextLayer>::SetSignedInPlayer(std::string playerId) {
    std::lock_guard lock(playerMutex);
    signedInPlayer = std::move(playerId);
}

template class WebSocketSessionOf<beast::tcp_stream>;
template class WebSocketSessionOf<beast::ssl_stream<beast::tcp_stream>>;

}  // namespace tiravel::server
