#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/net/ClientSettings.h"

namespace tiravel::net {

// One WebSocket to one path of the server, plain (ws://) or over TLS (wss://: the system's certificate
// authorities or the trusted certificate of the settings, the host name checked). Used on the network
// thread only; every handler runs there.
class WebSocketTransport {
  public:
    using Done = std::function<void(boost::beast::error_code)>;
    using Received = std::function<void(boost::beast::error_code, std::string)>;

    virtual ~WebSocketTransport() = default;

    // Resolves, connects and completes the TLS and WebSocket handshakes within `deadline`.
    virtual void Open(const std::string& path, std::chrono::milliseconds deadline, Done done) = 0;
    // One text frame; the next Write waits for `done`.
    virtual void Write(std::shared_ptr<const std::string> text, Done done) = 0;
    // The next text frame.
    virtual void Read(Received received) = 0;
    // Closes the WebSocket politely when open, else drops the connection; pending handlers end with an error.
    virtual void Close() = 0;

    static std::unique_ptr<WebSocketTransport> Make(boost::asio::io_context& io,
                                                    const ClientSettings& settings);
};

}  // namespace tiravel::net
