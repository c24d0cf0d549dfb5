#include "server/HttpSession.h"

#include <spdlog/spdlog.h>

#include <boost/asio/dispatch.hpp>
#include <boost/beast/websocket.hpp>

#include "server/WebSocketSession.h"

namespace tiravel::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

namespace {
constexpr std::chrono::seconds kRequestTimeout{30};
constexpr std::uint32_t kMaxHeaderBytes = 8 * 1024;
}  // namespace

HttpSession::HttpSession(net::ip::tcp::socket socket, Routes routes)
    : stream(std::move(socket)), routes(routes) {}

void HttpSession::Start() {
    net::dispatch(stream.get_executor(),
                  beast::bind_front_handler(&HttpSession::ReadRequest, shared_from_this()));
}

void HttpSession::ReadRequest() {
    parser.emplace();
    parser->header_limit(kMaxHeaderBytes);
    parser->body_limit(routes.limits.maxHttpRequestBytes);
    stream.expires_after(kRequestTimeout);
    http::async_read(stream, buffer, *parser,
                     beast::bind_front_handler(&HttpSession::OnRead, shared_from_this()));
}

void HttpSession::OnRead(beast::error_code error, std::size_t) {
    if (error == http::error::end_of_stream) {
        stream.socket().shutdown(net::ip::tcp::socket::shutdown_send, error);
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
    auto self = shared_from_this();
    routes.pages.Handle(request, [self](HttpResponse response) {
        net::dispatch(self->stream.get_executor(),
                      [self, response = std::move(response)]() mutable { self->Write(std::move(response)); });
    });
}

void HttpSession::Upgrade(HttpRequest request) {
    const std::string path(HttpRouter::PathOf(request.target()));
    Service* service = routes.endpoints.Find(path);
    if (service == nullptr) {
        HttpResponse response = HttpRouter::MakeResponse(request, http::status::not_found,
                                                         "text/plain; charset=utf-8", "No such endpoint\n");
        response.keep_alive(false);
        Write(std::move(response));
        return;
    }
    std::make_shared<WebSocketSession>(std::move(stream), path, *service, routes.limits, routes.tracker,
                                       routes.heartbeats)
        ->Start(std::move(request));
}

void HttpSession::Write(HttpResponse response) {
    pendingResponse = std::make_shared<HttpResponse>(std::move(response));
    const bool keepAlive = pendingResponse->keep_alive();
    http::async_write(stream, *pendingResponse,
                      beast::bind_front_handler(&HttpSession::OnWrite, shared_from_this(), keepAlive));
}

void HttpSession::OnWrite(bool keepAlive, beast::error_code error, std::size_t) {
    pendingResponse.reset();
    if (error) {
        return;
    }
    if (!keepAlive) {
        stream.socket().shutdown(net::ip::tcp::socket::shutdown_send, error);
        return;
    }
    ReadRequest();
}

}  // namespace tiravel::server
