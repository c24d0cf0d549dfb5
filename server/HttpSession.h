#pragma once

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <memory>
#include <optional>

#include "server/EndpointRegistry.h"
#include "server/HeartbeatWheel.h"
#include "server/HttpRouter.h"
#include "server/ServerLimits.h"
#include "server/SessionTracker.h"

namespace tiravel::server {

// The routes every accepted connection serves.
struct HttpRoutes {
    const EndpointRegistry& endpoints;
    const HttpRouter& pages;
    const ServerLimits& limits;
    SessionTracker& tracker;
};

// A freshly accepted TCP connection (Stream: plain, or TLS over it): serves HTTP requests through the
// router until one of them asks for a WebSocket upgrade, which hands the connection to a WebSocket
// session of that endpoint, which keeps the connection's event loop and uses its heartbeats.
// `peerAddress` is the client's: the socket's peer, or what a balancer's PROXY header said.
template <class Stream>
class HttpSessionOf : public std::enable_shared_from_this<HttpSessionOf<Stream>> {
  public:
    using Routes = HttpRoutes;
    using StreamType = Stream;

    HttpSessionOf(Stream stream, Routes routes, HeartbeatWheel& heartbeats, std::string peerAddress);
    void Start();

  private:
    void OnHandshake(boost::beast::error_code error);
    void ShutDown();
    void ReadRequest();
    void OnRead(boost::beast::error_code error, std::size_t bytes);
    void Upgrade(HttpRequest request);
    void Write(HttpResponse response);
    void OnWrite(bool keepAlive, boost::beast::error_code error, std::size_t bytes);

    Stream stream;
    boost::beast::flat_buffer buffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser;
    std::shared_ptr<HttpResponse> pendingResponse;
    Routes routes;
    HeartbeatWheel& heartbeats;
    std::string peerAddress;
};

using HttpSession = HttpSessionOf<boost::beast::tcp_stream>;
using TlsHttpSession = HttpSessionOf<boost::beast::ssl_stream<boost::beast::tcp_stream>>;

}  // namespace tiravel::server
