#pragma once

#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "server/HttpRouter.h"
#include "server/RequestRateLimiter.h"
#include "server/ServerLimits.h"
#include "server/Service.h"
#include "server/Session.h"
#include "server/SessionTracker.h"

namespace tiravel::server {

// A WebSocket connection over TLS (wss://) to one endpoint, all of it Beast's: reads text messages,
// decodes and rate-limits them, hands the requests to the endpoint's service in order and writes
// replies and pushes from a bounded queue. Plain connections are WebSocketSession, which frames its
// own writes for the relay's sake.
template <class NextLayer>
class BeastWebSocketSession final : public Session,
                                    public std::enable_shared_from_this<BeastWebSocketSession<NextLayer>> {
  public:
    BeastWebSocketSession(NextLayer stream, std::string endpoint, std::string peerAddress, Service& service,
                          const ServerLimits& limits, SessionTracker& tracker);

    // Completes the WebSocket handshake of `upgrade` and starts reading.
    void Start(HttpRequest upgrade);

    std::uint64_t ConnectionId() const override { return connectionId; }
    const std::string& PeerAddress() const override { return peerAddress; }
    const std::string& Endpoint() const override { return endpoint; }
    void Send(std::string text) override;
    void Close(std::string_view reason) override;
    void Abort() override;
    std::optional<std::string> SignedInPlayer() const override;
    void SetSignedInPlayer(std::string playerId) override;
    boost::asio::any_io_executor Executor() override { return ws.get_executor(); }
    void SetIdleTimeout(std::chrono::seconds timeout) override;

  private:
    void OnAccept(boost::beast::error_code error);
    void ReadNext();
    void OnRead(boost::beast::error_code error, std::size_t bytes);
    void Enqueue(std::string text);
    void WriteNext();
    void OnWrite(boost::beast::error_code error, std::size_t bytes);
    void BeginClose();
    void Finish();
    void ApplyTimeout(std::chrono::seconds idle);

    boost::beast::websocket::stream<NextLayer> ws;
    boost::beast::flat_buffer readBuffer;
    std::string endpoint;
    Service& service;
    const ServerLimits& limits;
    SessionTracker& tracker;
    const std::uint64_t connectionId;
    std::string peerAddress;
    RequestRateLimiter rateLimiter;

    // Strand-only state.
    std::deque<std::string> outgoing;
    bool writing = false;
    bool closeRequested = false;
    bool closing = false;
    bool finished = false;
    bool opened = false;

    mutable std::mutex playerMutex;
    std::optional<std::string> signedInPlayer;
};

using TlsWebSocketSession = BeastWebSocketSession<boost::beast::ssl_stream<boost::beast::tcp_stream>>;

}  // namespace tiravel::server
