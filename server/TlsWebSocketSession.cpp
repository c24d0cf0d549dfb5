/*
 * Carries text messages between a TLS WebSocket peer and a service as a chain of asynchronous
 * steps. Start leads through OnAccept into a read loop that passes messages to
 * HandleRequestMessage, while Send feeds a queue drained by one write at a time. Calls from
 * outside are dispatched to the stream's executor, where the queue and the state flags are used
 * without a lock. An opened connection ends through its read loop: a closed socket or a finished
 * close handshake makes the read fail, and that failure runs Finish.
 */
#include "server/TlsWebSocketSession.h"

#include <spdlog/spdlog.h>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "server/WebSocketSession.h"

namespace tiravel::server {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;

namespace {

constexpr std::chrono::seconds kHandshakeTimeout{30};

}  // namespace

// The service, limits and tracker are kept as references, so they must outlive the session. The
// connection id is taken here, before the handshake, so a failed handshake uses one up too.
template <class NextLayer>
BeastWebSocketSession<NextLayer>::BeastWebSocketSession(NextLayer stream, std::string endpoint,
                                                        std::string peerAddress, Service& service,
                                                        const ServerLimits& limits, SessionTracker& tracker)
    : ws(std::move(stream)),
      endpoint(std::move(endpoint)),
      service(service),
      limits(limits),
      tracker(tracker),
      connectionId(tracker.NextConnectionId()),
      peerAddress(std::move(peerAddress)),
      rateLimiter(limits.requestsPerSecond, limits.requestBurst) {}

template <class NextLayer>
void BeastWebSocketSession<NextLayer>::Start(HttpRequest upgrade) {
    // The WebSocket stream runs timeouts of its own (ApplyTimeout); a deadline left on the TCP
    // stream below would cut a healthy connection.
    beast::get_lowest_layer(ws).expires_never();
    ApplyTimeout(limits.idleTimeout);
    // A longer message fails the read, which ends the connection through OnRead.
    ws.read_message_max(limits.maxMessageBytes);
    ws.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
        response.set(beast::http::field::server, "tiravel-server");
    }));
    ws.async_accept(upgrade,
                    beast::bind_front_handler(&BeastWebSocketSession::OnAccept, this->shared_from_this()));
}

// Replaces all of the stream's timeouts together, so the handshake limit is set again even when
// only the idle time changes. With keep-alive pings on, Beast pings a quiet peer before the idle
// timeout runs out, so only a peer that does not answer is dropped.
template <class NextLayer>
void BeastWebSocketSession<NextLayer>::ApplyTimeout(std::chrono::seconds idle) {
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = kHandshakeTimeout;
    timeout.idle_timeout = idle;
    timeout.keep_alive_pings = true;
    ws.set_option(timeout);
}

template <class NextLayer>
void BeastWebSocketSession<NextLayer>::SetIdleTimeout(std::chrono::seconds timeout) {
    net::dispatch(ws.get_executor(), [self = this->shared_from_this(), timeout] {
        if (!self->finished) {
            self->ApplyTimeout(timeout);
        }
    });
}

// A failed handshake returns before the session is tracked or the service hears of it, so nothing
// has to be undone. On success the session is tracked and announced through OnOpen before the
// first read, so no request reaches the service ahead of OnOpen.
template <class NextLayer>
void BeastWebSocketSession<NextLayer>::OnAccept(beast::error_code error) {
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
void BeastWebSocketSession<NextLayer>::ReadNext() {
    ws.async_read(readBuffer,
                  beast::bind_front_handler(&BeastWebSocketSession::OnRead, this->shared_from_this()));
}

// Handles one message and then asks for the next, so a single read is pending at a time and
// requests are taken up in the order they came. An error ends the loop for good; a normal close
// arrives as an error too and is merely not logged.
template <class NextLayer>
void BeastWebSocketSession<NextLayer>::OnRead(beast::error_code error, std::size_t) {
    if (error) {
        if (error != websocket::error::closed) {
            spdlog::debug("connection {} read ended: {}", connectionId, error.message());
        }
        Finish();
        return;
    }
    // Once a close is requested, messages are dropped but reading goes on: the peer's close frame
    // is found only by a read.
    if (!closeRequested) {
        if (ws.got_text()) {
            // A flat buffer holds the message in one piece, so a view can cover it without a copy.
            // The view is valid only until the consume below.
            const auto data = readBuffer.cdata();
            HandleRequestMessage(this->shared_from_this(),
                                 std::string_view(static_cast<const char*>(data.data()), data.size()),
                                 service, rateLimiter, limits);
        } else {
            ReplyError(std::nullopt,
                       ServiceError(ErrorCode::MalformedMessage, "messages must be text frames"));
        }
    }
    readBuffer.consume(readBuffer.size());
    ReadNext();
}

template <class NextLayer>
void BeastWebSocketSession<NextLayer>::Send(std::string text) {
    net::dispatch(ws.get_executor(), [self = this->shared_from_this(), text = std::move(text)]() mutable {
        self->Enqueue(std::move(text));
    });
}

// Runs on the executor. Messages are still accepted after Close while earlier ones are being
// written, but not once the close frame is under way.
template <class NextLayer>
void BeastWebSocketSession<NextLayer>::Enqueue(std::string text) {
    if (finished || closing) {
        return;
    }
    // The message being written still counts, as OnWrite removes it only afterwards. With a limit
    // of 3, one being written and two waiting, the next message closes the connection.
    if (outgoing.size() >= limits.maxQueuedOutgoingMessages) {
        spdlog::warn("connection {} from {} does not read its messages; closing it", connectionId,
                     peerAddress);
        // A close frame would wait behind the data the peer is not reading, so the socket is
        // closed directly; the read then fails and finishes the session.
        beast::get_lowest_layer(ws).close();
        return;
    }
    outgoing.push_back(std::move(text));
    if (!writing) {
        WriteNext();
    }
}

// Beast allows one write at a time, which the writing flag ensures. The buffer points into the
// front message without copying it; adding to the back of a deque does not move that message.
template <class NextLayer>
void BeastWebSocketSession<NextLayer>::WriteNext() {
    writing = true;
    ws.text(true);
    ws.async_write(net::buffer(outgoing.front()),
                   beast::bind_front_handler(&BeastWebSocketSession::OnWrite, this->shared_from_this()));
}

template <class NextLayer>
void BeastWebSocketSession<NextLayer>::OnWrite(beast::error_code error, std::size_t) {
    writing = false;
    if (error) {
        spdlog::debug("connection {} write failed: {}", connectionId, error.message());
        outgoing.clear();
        beast::get_lowest_layer(ws).close();
        return;
    }
    // The message just sent goes first, then the next is written. A close requested meanwhile
    // waits until the queue is empty, so messages queued before it still go out.
    outgoing.pop_front();
    if (!outgoing.empty()) {
        WriteNext();
    } else if (closeRequested) {
        BeginClose();
    }
}

// The reason is only logged; the peer gets the going-away code. It is copied because the caller's
// text may be gone by the time the handler runs.
template <class NextLayer>
void BeastWebSocketSession<NextLayer>::Close(std::string_view reason) {
    net::dispatch(ws.get_executor(), [self = this->shared_from_this(), reason = std::string(reason)] {
        if (self->finished || self->closeRequested) {
            return;
        }
        spdlog::debug("closing connection {}: {}", self->connectionId, reason);
        self->closeRequested = true;
        // Before the handshake is done there is no WebSocket to send a close frame on. If a write
        // is under way, OnWrite starts the close after the last message.
        if (!self->opened) {
            beast::get_lowest_layer(self->ws).close();
        } else if (!self->writing) {
            self->BeginClose();
        }
    });
}

// Skips the queue and the close handshake. No flag is set here: the failing read does the cleanup.
template <class NextLayer>
void BeastWebSocketSession<NextLayer>::Abort() {
    net::dispatch(ws.get_executor(),
                  [self = this->shared_from_this()] { beast::get_lowest_layer(self->ws).close(); });
}

template <class NextLayer>
void BeastWebSocketSession<NextLayer>::BeginClose() {
    if (closing) {
        return;
    }
    // Set before the close starts, so that Enqueue adds nothing behind the close frame.
    closing = true;
    ws.async_close(websocket::close_code::going_away, [self = this->shared_from_this()](beast::error_code) {
        // The pending read ends with "closed" once the peer answers, and finishes the session.
    });
}

// Called only from OnRead, so a connection that never opened gets no OnClose. The tracker lets go
// of the session before the service is told.
template <class NextLayer>
void BeastWebSocketSession<NextLayer>::Finish() {
    if (finished) {
        return;
    }
    finished = true;
    outgoing.clear();
    tracker.Remove(connectionId);
    spdlog::debug("connection {} closed", connectionId);
    service.OnClose(this->shared_from_this());
}

// Returns a copy, since a reference would be read after the lock is released.
template <class NextLayer>
std::optional<std::string> BeastWebSocketSession<NextLayer>::SignedInPlayer() const {
    std::lock_guard lock(playerMutex);
    return signedInPlayer;
}

template <class NextLayer>
void BeastWebSocketSession<NextLayer>::SetSignedInPlayer(std::string playerId) {
    std::lock_guard lock(playerMutex);
    signedInPlayer = std::move(playerId);
}

// The member functions are defined in this source file, so each stream type in use has to be
// instantiated here or it will not link.
template class BeastWebSocketSession<beast::ssl_stream<beast::tcp_stream>>;

}  // namespace tiravel::server
