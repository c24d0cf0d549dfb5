/*
 * Carries text messages over a WebSocket, plain or through TLS, with Boost.Beast. Make picks the
 * transport by the secure flag; TransportOf holds the steps both kinds share, and
 * SecureThenUpgrade is where they differ. Open runs as a chain of handlers: lookup, TCP connect,
 * TLS handshake if any, WebSocket handshake; the first of these to fail goes to `done` and ends
 * the chain. Handlers capture `this`, so the transport must outlive the operations it started.
 * Write and Read need an Open that has succeeded, and at most one of each may be pending.
 */
#include "platform/net/WebSocketTransport.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace tiravel::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

// The largest message the server sends is its own limit; a client takes no more either.
constexpr std::size_t kMaxMessageBytes = 64 * 1024;

// An IPv6 host needs its brackets back, or its colons would run into the port: ::1 with 8080 gives
// [::1]:8080.
std::string HostHeader(const ServerAddress& server) {
    const std::string host =
        server.host.find(':') == std::string::npos ? server.host : "[" + server.host + "]";
    return host + ":" + std::to_string(server.port);
}

// Shared by both kinds of stream: resolve, connect (with the deadline on the TCP layer), then the
// stream-specific handshakes, then the WebSocket handshake.
template <class Stream>
class TransportOf final : public WebSocketTransport {
  public:
    // `layers` go to the constructor of the stream stack: the io_context for plain TCP, the
    // io_context and the TLS context for TLS.
    template <class... Layers>
    TransportOf(asio::io_context& io, ServerAddress server, Layers&&... layers)
        : resolver_(io), ws_(std::forward<Layers>(layers)...), server_(std::move(server)) {
        // A longer message, say 65537 bytes, fails the read instead of growing `buffer_` further.
        ws_.read_message_max(kMaxMessageBytes);
    }

    void Open(const std::string& path, std::chrono::milliseconds deadline, Done done) override {
        // The clock starts before the lookup, so a slow lookup leaves less time for the TCP
        // connect and the TLS handshake; Upgrade stops it.
        beast::get_lowest_layer(ws_).expires_after(deadline);
        resolver_.async_resolve(server_.host, std::to_string(server_.port),
                                [this, path, deadline, done = std::move(done)](
                                    beast::error_code error, tcp::resolver::results_type found) mutable {
                                    if (error) {
                                        done(error);
                                        return;
                                    }
                                    beast::get_lowest_layer(ws_).async_connect(
                                        found, [this, path, deadline, done = std::move(done)](
                                                   beast::error_code error, const tcp::endpoint&) mutable {
                                            if (error) {
                                                done(error);
                                                return;
                                            }
                                            beast::get_lowest_layer(ws_).socket().set_option(
                                                tcp::no_delay(true), error);
                                            SecureThenUpgrade(path, deadline, std::move(done));
                                        });
                                });
    }

    void Write(std::shared_ptr<const std::string> text, Done done) override {
        ws_.text(true);
        // asio::buffer only points at the characters, so the handler holds `text` to keep them
        // alive until the write ends.
        ws_.async_write(asio::buffer(*text), [text, done = std::move(done)](beast::error_code error,
                                                                            std::size_t) { done(error); });
    }

    void Read(Received received) override {
        ws_.async_read(buffer_, [this, received = std::move(received)](beast::error_code error, std::size_t) {
            // The buffer is emptied after each read, failed ones too, or the next message would be
            // appended to the old text.
            std::string text = beast::buffers_to_string(buffer_.data());
            buffer_.consume(buffer_.size());
            received(error, std::move(text));
        });
    }

    void Close() override {
        // is_open turns true only once the WebSocket handshake is done. Before that no close frame
        // can be sent, and there may be a lookup or a bare socket to stop.
        if (ws_.is_open()) {
            ws_.async_close(websocket::close_code::normal, [](beast::error_code) {});
            return;
        }
        beast::error_code ignored;
        resolver_.cancel();
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

  private:
    void SecureThenUpgrade(const std::string& path, std::chrono::milliseconds deadline, Done done);

    void Upgrade(const std::string& path, std::chrono::milliseconds deadline, Done done) {
        // The TCP layer's deadline ends here; the WebSocket keeps its own for the handshake, and the
        // requests keep theirs afterwards.
        beast::get_lowest_layer(ws_).expires_never();
        // The suggested client values set no idle timeout, so a quiet connection stays up; just
        // the handshake limit is replaced.
        websocket::stream_base::timeout timeouts =
            websocket::stream_base::timeout::suggested(beast::role_type::client);
        timeouts.handshake_timeout = deadline;
        ws_.set_option(timeouts);
        ws_.async_handshake(HostHeader(server_), path,
                            [done = std::move(done)](beast::error_code error) { done(error); });
    }

    tcp::resolver resolver_;
    websocket::stream<Stream> ws_;
    beast::flat_buffer buffer_;
    ServerAddress server_;
};

// SecureThenUpgrade has no general body: each stream type needs its own specialisation, declared
// before the code that instantiates it.
template <>
void TransportOf<beast::tcp_stream>::SecureThenUpgrade(const std::string& path,
                                                       std::chrono::milliseconds deadline, Done done) {
    Upgrade(path, deadline, std::move(done));
}

using TlsStream = beast::ssl_stream<beast::tcp_stream>;

template <>
void TransportOf<TlsStream>::SecureThenUpgrade(const std::string& path, std::chrono::milliseconds deadline,
                                               Done done) {
    SSL* handle = ws_.next_layer().native_handle();
    // Parsing serves as the test for a name: "localhost" sets the error, "::1" does not. Server
    // name indication takes names only, so an address is instead matched against the IP entries of
    // the certificate. All this must be set before the handshake starts.
    boost::system::error_code notAnAddress;
    asio::ip::make_address(server_.host, notAnAddress);
    if (notAnAddress) {
        // Server name indication, and the certificate must name this host.
        SSL_set_tlsext_host_name(handle, server_.host.c_str());
        SSL_set1_host(handle, server_.host.c_str());
    } else {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(handle), server_.host.c_str());
    }
    // A certificate that fails the check ends here as an error, before the path is sent.
    ws_.next_layer().async_handshake(ssl::stream_base::client, [this, path, deadline, done = std::move(done)](
                                                                   beast::error_code error) mutable {
        if (error) {
            done(error);
            return;
        }
        Upgrade(path, deadline, std::move(done));
    });
}

// One TLS context per transport: the trust it needs is the settings', and connections are few.
std::shared_ptr<ssl::context> MakeTlsContext(const ClientSettings& settings) {
    auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
    context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                         ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    context->set_verify_mode(ssl::verify_peer);
    // A configured certificate file replaces the system's authorities and does not add to them.
    // Both loaders throw on failure, so Make can throw.
    if (settings.trustedCertificate.empty()) {
        context->set_default_verify_paths();
    } else {
        context->load_verify_file(settings.trustedCertificate.string());
    }
    return context;
}

// The TLS transport keeps its context alive as long as the stream that uses it.
class TlsTransport final : public WebSocketTransport {
  public:
    TlsTransport(asio::io_context& io, const ClientSettings& settings)
        : context_(MakeTlsContext(settings)), transport_(io, settings.server, io, *context_) {}

    void Open(const std::string& path, std::chrono::milliseconds deadline, Done done) override {
        transport_.Open(path, deadline, std::move(done));
    }
    void Write(std::shared_ptr<const std::string> text, Done done) override {
        transport_.Write(std::move(text), std::move(done));
    }
    void Read(Received received) override { transport_.Read(std::move(received)); }
    void Close() override { transport_.Close(); }

  private:
    // Declared before `transport_`, whose stream is built from it: created first, destroyed last.
    std::shared_ptr<ssl::context> context_;
    TransportOf<TlsStream> transport_;
};

}  // namespace

std::unique_ptr<WebSocketTransport> WebSocketTransport::Make(asio::io_context& io,
                                                             const ClientSettings& settings) {
    if (settings.server.secure) {
        return std::make_unique<TlsTransport>(io, settings);
    }
    return std::make_unique<TransportOf<beast::tcp_stream>>(io, settings.server, io);
}

}  // namespace tiravel::net
