#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tiravel::server::testing {

// A WebSocket client for tests: every wait is bounded, so a server that never answers fails the test
// instead of hanging it.
class WebSocketTestClient {
  public:
    static constexpr std::chrono::seconds kTimeout{10};

    // `preamble` is written before the handshake (a balancer's PROXY header).
    WebSocketTestClient(std::uint16_t port, const std::string& path, const std::string& preamble = {});

    // Sends {"id", "op", "args"} and returns the reply with that id; pushes that arrive meanwhile are kept.
    nlohmann::json Call(const std::string& op, const nlohmann::json& args = nlohmann::json::object());
    // The "result" of a call that must succeed (fails the test otherwise and returns null).
    nlohmann::json Ok(const std::string& op, const nlohmann::json& args = nlohmann::json::object());
    // The "error" name of a call that must fail.
    std::string ErrorName(const std::string& op, const nlohmann::json& args = nlohmann::json::object());

    void SendText(const std::string& text);
    void SendBinary(const std::string& bytes);
    // The next message; empty when the connection closed or nothing came in time.
    std::optional<nlohmann::json> Receive(std::chrono::milliseconds timeout = kTimeout);
    std::optional<nlohmann::json> NextPush(const std::string& name,
                                           std::chrono::milliseconds timeout = kTimeout);
    // True when the server closes the connection within the timeout (messages before the close are dropped).
    bool WaitForClose(std::chrono::milliseconds timeout = kTimeout);
    // The code and reason of the server's close frame, once closed.
    boost::beast::websocket::close_reason CloseReason() const { return ws.reason(); }

  private:
    std::optional<std::string> ReadText(std::chrono::milliseconds timeout);

    boost::asio::io_context io;
    boost::beast::websocket::stream<boost::beast::tcp_stream> ws;
    boost::beast::flat_buffer buffer;
    std::deque<nlohmann::json> pending;
    std::uint64_t nextId = 1;
    bool open = true;
};

// One plain HTTP request to the server; returns status and body.
struct HttpResult {
    int status = 0;
    std::string body;
    std::string contentType;
};
HttpResult HttpGet(std::uint16_t port, const std::string& target);
HttpResult HttpPostForm(std::uint16_t port, const std::string& target, const std::string& form);

}  // namespace tiravel::server::testing
