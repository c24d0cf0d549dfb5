/*
 * Drives one simulated player over a WebSocket to the local server. Open connects, shakes hands,
 * starts the read loop and authenticates; the other requests need the connection it sets up. Calls
 * are matched to their replies by id, while Tick puts the send time into each event so that a
 * receiving client can work out the delay. All outgoing text passes through one queue. The state
 * has no lock: most public methods post themselves to the client's strand, while Raise and Drop
 * act directly and leave that to the caller.
 */
#include "bench/realtime-load/LoadClient.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <charconv>

#include "bench/realtime-load/LoadServer.h"

namespace tiravel::load {

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Both markers are matched as raw text, so they rely on JSON written without spaces around the
// colon.
constexpr std::string_view kEventPush = "\"push\":\"event\"";
constexpr std::string_view kContent = "\"content\":\"";

// Counts the clock's own ticks, which this code takes as nanoseconds: OnMessage divides by 1000 to
// get microseconds.
std::int64_t NowNanoseconds() {
    return SteadyClock::now().time_since_epoch().count();
}

}  // namespace

// The timer shares the stream's strand, so ticks never run alongside reads or writes.
LoadClient::LoadClient(net::io_context& io, std::string playerId, std::string token)
    : ws(net::make_strand(io)),
      timer(ws.get_executor()),
      playerId(std::move(playerId)),
      token(std::move(token)) {}

// Closes the socket without a WebSocket closing handshake.
void LoadClient::Drop() {
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().close(ignored);
}

void LoadClient::Open(std::uint16_t port, std::function<void(bool)> done) {
    // Each pending handler holds a shared pointer, so the client has to be owned by one and lives
    // until its last operation ends.
    net::post(ws.get_executor(), [self = shared_from_this(), port, done = std::move(done)]() mutable {
        beast::get_lowest_layer(self->ws).expires_after(std::chrono::seconds(30));
        beast::get_lowest_layer(self->ws).async_connect(
            tcp::endpoint(net::ip::make_address("127.0.0.1"), port),
            [self, port, done = std::move(done)](beast::error_code error) mutable {
                if (error) {
                    done(false);
                    return;
                }
                // Lifts the 30-second connect deadline, which would otherwise also end a later
                // read on a quiet connection.
                beast::get_lowest_layer(self->ws).expires_never();
                // Stops TCP from holding back small messages to combine them, which would add to
                // the measured delay.
                beast::get_lowest_layer(self->ws).socket().set_option(tcp::no_delay(true), error);
                self->ws.async_handshake(
                    "127.0.0.1:" + std::to_string(port), "/realtime",
                    [self, done = std::move(done)](beast::error_code error) mutable {
                        if (error) {
                            done(false);
                            return;
                        }
                        // The reply to "connect" arrives through this loop, so reading has to
                        // start for `done` to be called.
                        self->ReadNext();
                        const nlohmann::json auth = {
                            {"appId", LoadServer::kAppId},
                            {"gameVersion", "1.4"},
                            {"userId", self->playerId},
                            {"auth", {{"username", self->playerId}, {"Token", self->token}}}};
                        self->Call("connect", auth, [done = std::move(done)](const nlohmann::json& reply) {
                            done(reply.contains("result"));
                        });
                    });
            });
    });
}

void LoadClient::Call(const std::string& op, const nlohmann::json& args, Reply reply) {
    net::post(ws.get_executor(), [self = shared_from_this(), op, args, reply = std::move(reply)]() mutable {
        // Ids start at 1, which leaves 0 for raised events, whose answers no handler awaits.
        const std::uint64_t id = self->nextId++;
        self->pendingReplies.emplace(id, std::move(reply));
        self->Write(nlohmann::json{{"id", id}, {"op", op}, {"args", args}}.dump());
    });
}

void LoadClient::Raise(int code, const nlohmann::json& content) {
    Write(nlohmann::json{{"id", 0}, {"op", "raiseEvent"}, {"args", {{"code", code}, {"content", content}}}}
              .dump());
}

void LoadClient::OnPush(std::function<void(const nlohmann::json&)> handler) {
    net::post(ws.get_executor(), [self = shared_from_this(), handler = std::move(handler)]() mutable {
        self->push = std::move(handler);
    });
}

void LoadClient::SendEvents(double perSecond, SteadyClock::time_point measureFrom,
                            SteadyClock::time_point until) {
    net::post(ws.get_executor(), [self = shared_from_this(), perSecond, measureFrom, until] {
        self->measureFrom = measureFrom;
        // Needs a rate above zero; 4 a second gives 250,000,000 ns.
        const auto period = std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / perSecond));
        // Spread the clients over the period so that they do not all send at once.
        const auto offset =
            std::chrono::nanoseconds(std::hash<std::string>{}(self->playerId) % period.count());
        self->Tick(period, SteadyClock::now() + offset, until);
    });
}

void LoadClient::TakeCounts(std::function<void(Counts)> done) {
    net::post(ws.get_executor(), [self = shared_from_this(), done = std::move(done)] {
        // Swapped on the strand that also does the counting, so no delivery is lost or counted
        // twice between two calls.
        done(std::exchange(self->counts, Counts{}));
    });
}

// Each due time follows from the previous one, not from when the timer fired, so the rate holds
// after a delay. With a 250 ms period, a tick due at 1000 ms that runs at 1600 is followed at once
// by those due at 1250 and 1500.
void LoadClient::Tick(std::chrono::nanoseconds period, SteadyClock::time_point next,
                      SteadyClock::time_point until) {
    if (next >= until) {
        return;
    }
    // Setting a new expiry cancels a wait still pending, whose handler then gets an error and ends
    // its chain of ticks.
    timer.expires_at(next);
    timer.async_wait([self = shared_from_this(), period, next, until](beast::error_code error) {
        if (error) {
            return;
        }
        // Stamped on entering the queue, so time spent behind earlier writes counts as delay.
        self->Write(R"({"id":0,"op":"raiseEvent","args":{"code":50,"content":")" +
                    std::to_string(NowNanoseconds()) + "\"}}");
        ++self->counts.sent;
        self->Tick(period, next + period, until);
    });
}

void LoadClient::ReadNext() {
    ws.async_read(buffer, [self = shared_from_this()](beast::error_code error, std::size_t) {
        if (error) {
            return;
        }
        const auto data = self->buffer.cdata();
        self->OnMessage(std::string_view(static_cast<const char*>(data.data()), data.size()));
        // Consumed only after OnMessage returns, as its text points into this buffer and must not
        // be kept.
        self->buffer.consume(self->buffer.size());
        self->ReadNext();
    });
}

// Events are read without a JSON parser: at hundreds of thousands a second the client's parsing would
// otherwise be what the load measures.
void LoadClient::OnMessage(std::string_view text) {
    if (!push && text.find(kEventPush) != std::string_view::npos) {
        const std::size_t start = text.find(kContent);
        if (start == std::string_view::npos) {
            return;
        }
        const char* first = text.data() + start + kContent.size();
        std::int64_t sentAt = 0;
        // Stops at the closing quote. Content without a leading number leaves 0, a time too early
        // to be measured.
        std::from_chars(first, text.data() + text.size(), sentAt);
        if (SteadyClock::time_point(SteadyClock::duration(sentAt)) >= measureFrom) {
            counts.latenciesMicroseconds.push_back(
                static_cast<std::uint32_t>((NowNanoseconds() - sentAt) / 1000));
        }
        return;
    }
    // With exceptions off, malformed text yields a value that is no object and is dropped below.
    const nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
    if (!message.is_object()) {
        return;
    }
    if (!message.contains("id") || !message["id"].is_number_unsigned()) {
        if (push) {
            push(message);
        }
        return;
    }
    const auto found = pendingReplies.find(message["id"].get<std::uint64_t>());
    if (found == pendingReplies.end()) {
        if (push) {
            push(message);
        }
    } else {
        // Taken out of the map before it runs, so a handler is called at most once.
        Reply reply = std::move(found->second);
        pendingReplies.erase(found);
        reply(message);
    }
}

// Beast allows one write at a time, so text arriving during a write waits in the queue.
void LoadClient::Write(std::string text) {
    outgoing.push_back(std::move(text));
    if (!writing) {
        WriteNext();
    }
}

void LoadClient::WriteNext() {
    writing = true;
    ws.text(true);
    // The buffer only refers to the string, which therefore stays at the front until the write
    // completes.
    ws.async_write(net::buffer(outgoing.front()),
                   [self = shared_from_this()](beast::error_code error, std::size_t) {
                       self->writing = false;
                       if (error) {
                           self->outgoing.clear();
                           return;
                       }
                       self->outgoing.pop_front();
                       if (!self->outgoing.empty()) {
                           self->WriteNext();
                       }
                   });
}

}  // namespace tiravel::load
