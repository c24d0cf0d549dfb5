#pragma once

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <memory>
#include <optional>

#include "server/EndpointRegistry.h"
#include "server/HeartbeatWheel.h"
#include "server/HttpRouter.h"
#include "server/ServerLimits.h"
#include "server/SessionTracker.h"

namespace tiravel::server {

// A freshly accepted TCP connection: serves plain HTTP requests through the router until one of them
// asks for a WebSocket upgrade, which hands the connection to a WebSocketSession of that endpoint.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
  public:
    struct Routes {
        const EndpointRegistry& endpoints;
        const HttpRouter& pages;
        const ServerLimits& limits;
        SessionTracker& tracker;
        HeartbeatWheel& heartbeats;
    };

    HttpSession(boost::asio::ip::tcp::socket socket, Routes routes);
    void Start();

  private:
    void ReadRequest();
    void OnRead(boost::beast::error_code error, std::size_t bytes);
    void Upgrade(HttpRequest request);
    void Write(HttpResponse response);
    void OnWrite(bool keepAlive, boost::beast::error_code error, std::size_t bytes);

    boost::beast::tcp_stream stream;
    boost::beast::flat_buffer buffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser;
    std::shared_ptr<HttpResponse> pendingResponse;
    Routes routes;
};

}  // namespace tiravel::server
