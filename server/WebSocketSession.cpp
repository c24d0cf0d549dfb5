#include "server/WebSocketSession.h"

#include <spdlog/spdlog.h>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>

namespace tiravel::server {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;

namespace {

constexpr std::chrono::seconds kHandshakeTimeout{30};

std::string RemoteAddress(const beast::tcp_stream& stream) {
    beast::error_code error;
    auto remote = stream.socket().remote_endpoint(error);
    return error ? std::string("unknown") : remote.address().to_string();
}

}  // namespace

WebSocketSession::WebSocketSession(beast::tcp_stream stream, std::string endpoint, Service& service,
                                   const ServerLimits& limits, SessionTracker& tracker)
    : ws(std::move(stream)),
      endpoint(std::move(endpoint)),
      service(service),
      limits(limits),
      tracker(tracker),
      connectionId(tracker.NextConnectionId()),
      peerAddress(RemoteAddress(ws.next_layer())),
      rateLimiter(limits.requestsPerSecond, limits.requestBurst) {}

void WebSocketSession::Start(HttpRequest upgrade) {
    beast::get_lowest_layer(ws).expires_never();
    ApplyTimeout(limits.idleTimeout);
    ws.read_message_max(limits.maxMessageBytes);
    ws.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
        response.set(beast::http::field::server, "tiravel-server");
    }));
    ws.async_accept(upgrade, beast::bind_front_handler(&WebSocketSession::OnAccept, shared_from_this()));
}

void WebSocketSession::ApplyTimeout(std::chrono::seconds idle) {
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = kHandshakeTimeout;
    timeout.idle_timeout = idle;
    timeout.keep_alive_pings = true;
    ws.set_option(timeout);
}

void WebSocketSession::SetIdleTimeout(std::chrono::seconds timeout) {
    net::dispatch(ws.get_executor(), [self = shared_from_this(), timeout] {
        if (!self->finished) {
            self->ApplyTimeout(timeout);
        }
    });
}

void WebSocketSession::OnAccept(beast::error_code error) {
    if (error) {
        spdlog::debug("WebSocket handshake from {} failed: {}", peerAddress, error.message());
        return;
    }
    opened = true;
    tracker.Add(shared_from_this());
    spdlog::debug("connection {} from {} opened {}", connectionId, peerAddress, endpoint);
    service.OnOpen(shared_from_this());
    ReadNext();
}

void WebSocketSession::ReadNext() {
    ws.async_read(readBuffer, beast::bind_front_handler(&WebSocketSession::OnRead, shared_from_this()));
}

void WebSocketSession::OnRead(beast::error_code error, std::size_t) {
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

void WebSocketSession::HandleMessage(std::string_view text) {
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
        service.OnRequest(shared_from_this(), std::move(request));
    } catch (const ServiceError& error) {
        ReplyError(id, error);
    } catch (const std::exception& error) {
        spdlog::error("{} request {} on connection {} failed: {}", endpoint, id, connectionId, error.what());
        ReplyError(id, ServiceError(ErrorCode::InternalError, "internal server error"));
    }
}

void WebSocketSession::Send(std::string text) {
    net::dispatch(ws.get_executor(), [self = shared_from_this(), text = std::move(text)]() mutable {
        self->Enqueue(std::move(text));
    });
}

void WebSocketSession::Enqueue(std::string text) {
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

void WebSocketSession::WriteNext() {
    writing = true;
    ws.text(true);
    ws.async_write(net::buffer(outgoing.front()),
                   beast::bind_front_handler(&WebSocketSession::OnWrite, shared_from_this()));
}

void WebSocketSession::OnWrite(beast::error_code error, std::size_t) {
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

void WebSocketSession::Close(std::string_view reason) {
    net::dispatch(ws.get_executor(), [self = shared_from_this(), reason = std::string(reason)] {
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

void WebSocketSession::Abort() {
    net::dispatch(ws.get_executor(),
                  [self = shared_from_this()] { beast::get_lowest_layer(self->ws).close(); });
}

void WebSocketSession::BeginClose() {
    if (closing) {
        return;
    }
    closing = true;
    ws.async_close(websocket::close_code::going_away, [self = shared_from_this()](beast::error_code) {
        // The pending read ends with "closed" once the peer answers, and finishes the session.
    });
}

void WebSocketSession::Finish() {
    if (finished) {
        return;
    }
    finished = true;
    outgoing.clear();
    tracker.Remove(connectionId);
    spdlog::debug("connection {} closed", connectionId);
    service.OnClose(shared_from_this());
}

std::optional<std::string> WebSocketSession::SignedInPlayer() const {
    std::lock_guard lock(playerMutex);
    return signedInPlayer;
}

void WebSocketSession::SetSignedInPlayer(std::string playerId) {
    std::lock_guard lock(playerMutex);
    signedInPlayer = std::move(playerId);
}

}  // namespace tiravel::server
