/*
 * Takes TCP connections on a thread of its own and starts an HTTP or TLS session for each on an
 * event loop. AcceptNext picks the loop and posts the socket to it; from there Open, the PROXY
 * header read if the peer is a balancer, and Serve run on that loop. Shared pointers held by the
 * pending handlers keep the listener and a header read alive between steps. Start needs the
 * listener to be owned by a shared_ptr, and Stop is what ends the chain of accepts.
 */
#include "server/Listener.h"

#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <functional>
#include <variant>
#include <vector>

#include "server/Metrics.h"
#include "server/Overloaded.h"
#include "server/ProxyHeader.h"

namespace tiravel::server {

namespace net = boost::asio;
namespace beast = boost::beast;

namespace {

// A balancer writes its header as soon as it has connected.
constexpr std::chrono::seconds kProxyHeaderTimeout{5};

// Reads the PROXY header at the start of a balancer's connection, exactly its bytes and no more, then
// hands the connection on with the client's address (the balancer's own for its health checks). A
// connection without a well-formed header is closed.
class ProxyHeaderRead : public std::enable_shared_from_this<ProxyHeaderRead> {
  public:
    using Then = std::function<void(beast::tcp_stream stream, std::string clientAddress)>;

    ProxyHeaderRead(beast::tcp_stream stream, std::string balancer, Then then)
        : stream(std::move(stream)), balancer(std::move(balancer)), then(std::move(then)) {}

    // The caller may drop its pointer once this returns: the pending read holds one of its own.
    void Start() { ReadUpTo(ProxyHeader::kFixedBytes); }

  private:
    // Asks only for what is missing: with 16 bytes held and 28 wanted, it reads 12. A byte too
    // many would be lost to the session, which reads the same stream next. The timeout starts
    // afresh with each call.
    void ReadUpTo(std::size_t total) {
        const std::size_t have = header.size();
        header.resize(total);
        stream.expires_after(kProxyHeaderTimeout);
        net::async_read(
            stream, net::buffer(header.data() + have, total - have),
            [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnRead(error); });
    }

    void OnRead(beast::error_code error) {
        if (error) {
            Refuse(error.message());
            return;
        }
        // The whole header so far is parsed again after each read, until it is complete or
        // refused.
        std::visit(Overloaded{
                       [this](const ProxyHeader::NeedsBytes& needs) { ReadUpTo(needs.total); },
                       [this](const ProxyHeader::Refused& refused) { Refuse(refused.reason); },
                       [this](const ProxyHeader::Parsed& parsed) {
                           // The deadline outlasts the read it was set for and would otherwise
                           // still apply to what the session does next.
                           stream.expires_never();
                           then(std::move(stream), parsed.client ? parsed.client->to_string() : balancer);
                       },
                   },
                   ProxyHeader::Parse(header));
    }

    // Starts no further read, so the last pointer to this object goes with the finished handler,
    // and destroying the stream closes the socket.
    void Refuse(const std::string& reason) {
        spdlog::debug("connection from balancer {} closed: {}", balancer, reason);
        Metrics().errors.For("ProxyHeaderRefused").Add();
    }

    beast::tcp_stream stream;
    std::string balancer;
    Then then;
    std::vector<std::uint8_t> header;
};

}  // namespace

Listener::Listener(EventLoops& loops, const net::ip::tcp::endpoint& address, HttpRoutes routes,
                   std::shared_ptr<net::ssl::context> tls, AddressRanges balancers)
    : loops(loops), acceptor(io), routes(routes), tls(std::move(tls)), balancers(std::move(balancers)) {
    acceptor.open(address.protocol());
    // Has to be set before bind to let a restarted server take an address whose old connections
    // still linger.
    acceptor.set_option(net::socket_base::reuse_address(true));
    acceptor.bind(address);
    acceptor.listen(net::socket_base::max_listen_connections);
    // Asked of the socket, since port 0 in `address` lets the system choose one.
    port = acceptor.local_endpoint().port();
}

Listener::~Listener() {
    Stop();
}

void Listener::Start() {
    // Without this guard, run() could return before the first accept is posted, as it does when it
    // has no work.
    keepRunning.emplace(io.get_executor());
    thread = std::thread([this] { io.run(); });
    net::post(io, [self = shared_from_this()] { self->AcceptNext(); });
}

void Listener::Stop() {
    if (!thread.joinable()) {
        return;
    }
    // The acceptor is used on its own thread, so it is closed there too. The bare `this` stays
    // valid because join waits for this handler; run() returns once the aborted accept has been
    // handled as well.
    net::post(io, [this] {
        boost::system::error_code ignored;
        acceptor.close(ignored);
    });
    keepRunning.reset();
    thread.join();
}

void Listener::AcceptNext() {
    EventLoop& loop = loops.Next();
    // The new socket belongs to the chosen loop's context, while this handler runs on the
    // accepting thread.
    acceptor.async_accept(loop.Context(), [self = shared_from_this(), &loop](boost::system::error_code error,
                                                                             net::ip::tcp::socket socket) {
        // An accept may have succeeded just before the close; its handler then finds the acceptor
        // closed and must not accept again.
        if (error == net::error::operation_aborted || !self->acceptor.is_open()) {
            return;
        }
        if (error) {
            spdlog::warn("accept failed: {}", error.message());
        } else {
            net::post(loop.Context(), [self, &loop, socket = std::move(socket)]() mutable {
                self->Open(loop, std::move(socket));
            });
        }
        self->AcceptNext();
    });
}

void Listener::Open(EventLoop& loop, net::ip::tcp::socket socket) {
    // Replies and pushes are small and must leave at once: no waiting to coalesce them.
    boost::system::error_code error;
    // A failure here is not fatal: the next call overwrites `error`, and only a missing peer
    // address ends the connection.
    socket.set_option(net::ip::tcp::no_delay(true), error);
    const auto peer = socket.remote_endpoint(error);
    if (error) {
        return;  // gone already
    }
    const net::ip::address address = UnmappedAddress(peer.address());
    if (!balancers.Contains(address)) {
        Serve(loop, beast::tcp_stream(std::move(socket)), address.to_string());
        return;
    }
    std::make_shared<ProxyHeaderRead>(
        beast::tcp_stream(std::move(socket)), address.to_string(),
        [self = shared_from_this(), &loop](beast::tcp_stream stream, std::string client) {
            self->Serve(loop, std::move(stream), std::move(client));
        })
        ->Start();
}

void Listener::Serve(EventLoop& loop, beast::tcp_stream stream, std::string peerAddress) {
    if (tls) {
        std::make_shared<TlsHttpSession>(TlsHttpSession::StreamType(std::move(stream), *tls), routes,
                                         loop.Heartbeats(), std::move(peerAddress))
            ->Start();
    } else {
        std::make_shared<HttpSession>(std::move(stream), routes, loop.Heartbeats(), std::move(peerAddress))
            ->Start();
    }
}

}  // namespace tiravel::server
