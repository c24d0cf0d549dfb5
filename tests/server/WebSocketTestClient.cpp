/*
 * Drives a server under test from the calling thread. Requests go out as blocking writes, while
 * each read is an asynchronous operation on a private io_context that is run until one message
 * arrives or the time is up. Messages the caller was not looking for are parked in `pending`,
 * which Receive and NextPush search before they turn to the socket. Once a read fails or times
 * out, `open` stays false and later reads return empty at once. The two HTTP helpers at the end
 * share nothing with the client and use a fresh connection for each request.
 */
#include "tests/server/WebSocketTestClient.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http.hpp>

namespace tiravel::server::testing {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

WebSocketTestClient::WebSocketTestClient(std::uint16_t port, const std::string& path,
                                         const std::string& preamble)
    : ws(io) {
    beast::get_lowest_layer(ws).expires_after(kTimeout);
    beast::get_lowest_layer(ws).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    // Written to the raw socket, beneath the WebSocket layer, so that these bytes reach the server
    // ahead of the upgrade request.
    net::write(beast::get_lowest_layer(ws).socket(), net::buffer(preamble));
    // The deadline would otherwise stay on the stream and cut off an asynchronous read made later
    // than kTimeout after the connect.
    beast::get_lowest_layer(ws).expires_never();
    ws.handshake("127.0.0.1:" + std::to_string(port), path);
}

nlohmann::json WebSocketTestClient::Call(const std::string& op, const nlohmann::json& args) {
    const std::uint64_t id = nextId++;
    SendText(nlohmann::json{{"id", id}, {"op", op}, {"args", args}}.dump());
    // The deadline is checked only between messages and each read may take a full kTimeout, so
    // with other messages coming in a call can last almost twice as long.
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::optional<std::string> text = ReadText(kTimeout);
        if (!text) {
            break;
        }
        nlohmann::json message = nlohmann::json::parse(*text);
        if (message.contains("id") && message["id"] == id) {
            return message;
        }
        pending.push_back(std::move(message));
    }
    ADD_FAILURE() << "no reply to " << op;
    // Shaped like an error reply, so that after the recorded failure ErrorName returns "NoReply"
    // and Ok finds no "result".
    return nlohmann::json{{"error", {{"name", "NoReply"}}}};
}

nlohmann::json WebSocketTestClient::Ok(const std::string& op, const nlohmann::json& args) {
    nlohmann::json reply = Call(op, args);
    EXPECT_TRUE(reply.contains("result")) << op << " failed: " << reply.dump();
    return reply.value("result", nlohmann::json());
}

std::string WebSocketTestClient::ErrorName(const std::string& op, const nlohmann::json& args) {
    nlohmann::json reply = Call(op, args);
    if (!reply.contains("error")) {
        ADD_FAILURE() << op << " succeeded: " << reply.dump();
        return {};
    }
    return reply["error"].value("name", "");
}

void WebSocketTestClient::SendText(const std::string& text) {
    // The message type is a setting that stays on the stream, so each send sets it again;
    // otherwise a text sent after SendBinary would go out as binary.
    ws.text(true);
    ws.write(net::buffer(text));
}

void WebSocketTestClient::SendBinary(const std::string& bytes) {
    ws.binary(true);
    ws.write(net::buffer(bytes));
}

std::optional<std::string> WebSocketTestClient::ReadText(std::chrono::milliseconds timeout) {
    if (!open) {
        return std::nullopt;
    }
    bool done = false;
    beast::error_code result;
    ws.async_read(buffer, [&](beast::error_code error, std::size_t) {
        result = error;
        done = true;
    });
    // A context that has run out of work stays stopped, and run_for would return at once without
    // the restart.
    io.restart();
    io.run_for(timeout);
    if (!done) {
        // Nothing arrived: give up the pending read by closing the socket.
        beast::get_lowest_layer(ws).close();
        // The cancelled read still has to run its handler, which writes to `done` and `result` in
        // this stack frame, so the context is run dry before they go out of scope.
        io.restart();
        io.run();
        open = false;
        return std::nullopt;
    }
    if (result) {
        open = false;
        return std::nullopt;
    }
    std::string text = beast::buffers_to_string(buffer.data());
    // The next read appends to the buffer, so a message left in it would be glued to the front of
    // the following one.
    buffer.consume(buffer.size());
    return text;
}

std::optional<nlohmann::json> WebSocketTestClient::Receive(std::chrono::milliseconds timeout) {
    if (!pending.empty()) {
        nlohmann::json message = std::move(pending.front());
        pending.pop_front();
        return message;
    }
    std::optional<std::string> text = ReadText(timeout);
    if (!text) {
        return std::nullopt;
    }
    return nlohmann::json::parse(*text);
}

std::optional<nlohmann::json> WebSocketTestClient::NextPush(const std::string& name,
                                                            std::chrono::milliseconds timeout) {
    // Replies have no "push" key, so they compare as an empty name and stay parked with the other
    // pushes.
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (it->value("push", "") == name) {
            nlohmann::json message = std::move(*it);
            pending.erase(it);
            return message;
        }
    }
    // The timeout applies to each message afresh, not to the whole search.
    while (std::optional<std::string> text = ReadText(timeout)) {
        nlohmann::json message = nlohmann::json::parse(*text);
        if (message.value("push", "") == name) {
            return message;
        }
        pending.push_back(std::move(message));
    }
    return std::nullopt;
}

bool WebSocketTestClient::WaitForClose(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (open && std::chrono::steady_clock::now() < deadline) {
        bool done = false;
        beast::error_code result;
        ws.async_read(buffer, [&](beast::error_code error, std::size_t) {
            result = error;
            done = true;
        });
        io.restart();
        // Only the time left is given to each read, so messages that keep arriving cannot stretch
        // the wait.
        io.run_for(std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                         std::chrono::steady_clock::now()));
        if (!done) {
            beast::get_lowest_layer(ws).close();
            io.restart();
            io.run();
            open = false;
            return false;
        }
        buffer.consume(buffer.size());
        if (result) {
            open = false;
            return true;
        }
    }
    // True if the connection was already marked as closed, false if the time ran out just after a
    // message was dropped.
    return !open;
}

namespace {

HttpResult Exchange(std::uint16_t port, http::request<http::string_body> request) {
    net::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    // Sets Content-Length from the body, so the body must be complete by now.
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    return HttpResult{static_cast<int>(response.result_int()), response.body(),
                      std::string(response[http::field::content_type])};
}

}  // namespace

HttpResult HttpGet(std::uint16_t port, const std::string& target) {
    return Exchange(port, http::request<http::string_body>{http::verb::get, target, 11});
}

HttpResult HttpPostForm(std::uint16_t port, const std::string& target, const std::string& form) {
    http::request<http::string_body> request{http::verb::post, target, 11};
    request.set(http::field::content_type, "application/x-www-form-urlencoded");
    request.body() = form;
    return Exchange(port, std::move(request));
}

}  // namespace tiravel::server::testing
