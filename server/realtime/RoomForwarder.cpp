/*
 * Carries one member's messages over a WebSocket link to the process hosting the room, and hands
 * what comes back to toMember. Start connects and shakes hands; Connected then starts the read
 * loop and drains the outbox, where text sent earlier has waited. Stop ends the link quietly from
 * this side, while Fail ends it on an error and calls ended. Whichever comes first sets the
 * stopped flag and makes the other do nothing. No lock guards this state, so calls belong on the
 * loop that runs the handlers.
 */
#include "server/realtime/RoomForwarder.h"

#include <spdlog/spdlog.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <optional>

#include "wire/WireNames.h"

namespace tiravel::server {

namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;

namespace {

constexpr std::chrono::seconds kConnectTimeout{5};

// Takes IP literals only, with no name lookup, so "localhost:7000" gives nothing. The last colon
// splits off the port and brackets are stripped: "[::1]:7000" becomes ::1 and 7000.
std::optional<tcp::endpoint> Endpoint(const std::string& address) {
    const auto colon = address.rfind(':');
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    std::string host = address.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[') {
        host = host.substr(1, host.size() - 2);
    }
    boost::system::error_code error;
    const net::ip::address ip = net::ip::make_address(host, error);
    if (error) {
        return std::nullopt;
    }
    return tcp::endpoint(ip, static_cast<unsigned short>(std::stoul(address.substr(colon + 1))));
}

}  // namespace

RoomForwarder::RoomForwarder(net::any_io_executor loop, std::string hostAddress,
                             std::function<void(std::string)> toMember, std::function<void()> ended)
    : ws(std::move(loop)),
      hostAddress(std::move(hostAddress)),
      toMember(std::move(toMember)),
      ended(std::move(ended)) {}

void RoomForwarder::Start(std::vector<std::string> first) {
    // Put in front, so these go out before anything already queued by Send.
    outbox.insert(outbox.begin(), std::make_move_iterator(first.begin()),
                  std::make_move_iterator(first.end()));
    const std::optional<tcp::endpoint> endpoint = Endpoint(hostAddress);
    if (!endpoint) {
        // Here ended runs inside Start itself, before it returns.
        Fail("no address", {});
        return;
    }
    // One deadline covers both the connect and the handshake, as it is not renewed between them.
    beast::get_lowest_layer(ws).expires_after(kConnectTimeout);
    beast::get_lowest_layer(ws).async_connect(
        *endpoint, [self = shared_from_this()](beast::error_code error) {
            if (error) {
                self->Fail("connect", error);
                return;
            }
            self->ws.async_handshake(self->hostAddress, std::string(wire::kRealtimePath),
                                     [self](beast::error_code handshakeError) {
                                         if (handshakeError) {
                                             self->Fail("handshake", handshakeError);
                                             return;
                                         }
                                         self->Connected();
                                     });
        });
}

void RoomForwarder::Connected() {
    if (stopped) {
        return;
    }
    // The TCP deadline would otherwise cut the link later; the WebSocket timeouts set next take
    // over.
    beast::get_lowest_layer(ws).expires_never();
    // The host pings the link like any connection; the stream answers by itself.
    ws.set_option(beast::websocket::stream_base::timeout::suggested(beast::role_type::client));
    open = true;
    ReadNext();
    WriteNext();
}

void RoomForwarder::Send(std::string text) {
    if (stopped) {
        return;
    }
    outbox.push_back(std::move(text));
    WriteNext();
}

void RoomForwarder::WriteNext() {
    // Beast allows one write at a time, so the next starts from the completion of the last.
    if (!open || writing || outbox.empty() || stopped) {
        return;
    }
    writing = true;
    ws.text(true);
    // The buffer only points at the front text, which therefore stays queued until the write
    // completes.
    ws.async_write(net::buffer(outbox.front()),
                   [self = shared_from_this()](beast::error_code error, std::size_t) {
                       self->writing = false;
                       if (error) {
                           self->Fail("write", error);
                           return;
                       }
                       self->outbox.pop_front();
                       self->WriteNext();
                   });
}

void RoomForwarder::ReadNext() {
    ws.async_read(buffer, [self = shared_from_this()](beast::error_code error, std::size_t) {
        if (error) {
            self->Fail("read", error);
            return;
        }
        if (!self->stopped) {
            self->toMember(beast::buffers_to_string(self->buffer.data()));
        }
        self->buffer.consume(self->buffer.size());
        self->ReadNext();
    });
}

void RoomForwarder::Stop() {
    if (std::exchange(stopped, true)) {
        return;
    }
    outbox.clear();
    open = false;
    // The host takes a dropped link as the member's leave, as it does a dropped client.
    beast::get_lowest_layer(ws).close();
}

void RoomForwarder::Fail(const char* what, const boost::system::error_code& error) {
    // Closing the socket makes pending reads and writes fail too. They end here, so ended runs at
    // most once, and not at all after Stop.
    if (std::exchange(stopped, true)) {
        return;
    }
    spdlog::info("room link to {} ended ({}: {})", hostAddress, what, error.message());
    open = false;
    beast::get_lowest_layer(ws).close();
    ended();
}

}  // namespace tiravel::server
