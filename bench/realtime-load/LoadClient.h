#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tiravel::load {

using SteadyClock = std::chrono::steady_clock;

// One player of the load: a /realtime WebSocket connection that authenticates, enters a room and then
// sends events at a steady rate, timing every event it receives from the others. The send time travels
// in the event's content; sender and receivers share the machine's monotonic clock. Everything runs on
// the client's own strand.
class LoadClient : public std::enable_shared_from_this<LoadClient> {
  public:
    using Reply = std::function<void(const nlohmann::json& reply)>;

    LoadClient(boost::asio::io_context& io, std::string playerId, std::string token);

    // Connects, completes the handshake and the custom authentication; `done` says whether all went well.
    void Open(std::uint16_t port, std::function<void(bool)> done);
    void Call(const std::string& op, const nlohmann::json& args, Reply reply);
    // Raises a room event; call it on the client's strand.
    void Raise(int code, const nlohmann::json& content);
    // From now on every message that answers no call is parsed and handed to `push` on the client's
    // strand, in place of the timing of relayed load events.
    void OnPush(std::function<void(const nlohmann::json&)> push);
    // The client's strand: timers made on it run with its messages.
    boost::asio::any_io_executor Executor() { return ws.get_executor(); }
    // Sends events at `perSecond` until `until`; received events sent before `measureFrom` are not timed.
    void SendEvents(double perSecond, SteadyClock::time_point measureFrom, SteadyClock::time_point until);
    // Drops the connection at once, as a player who closes the app; call it once the client threads are
    // gone.
    void Drop();

    // What one run of events counted: the events this client sent, the deliveries to it that were timed.
    struct Counts {
        std::uint64_t sent = 0;
        std::vector<std::uint32_t> latenciesMicroseconds;
    };
    // Hands what was counted since the last call to `done`, on the client's strand, and starts afresh.
    void TakeCounts(std::function<void(Counts)> done);

  private:
    void ReadNext();
    void OnMessage(std::string_view text);
    void Write(std::string text);
    void WriteNext();
    void Tick(std::chrono::nanoseconds period, SteadyClock::time_point next, SteadyClock::time_point until);

    boost::beast::websocket::stream<boost::beast::tcp_stream> ws;
    boost::beast::flat_buffer buffer;
    boost::asio::steady_timer timer;
    const std::string playerId;
    const std::string token;
    std::deque<std::string> outgoing;
    bool writing = false;
    std::map<std::uint64_t, Reply> pendingReplies;
    std::function<void(const nlohmann::json&)> push;
    std::uint64_t nextId = 1;
    SteadyClock::time_point measureFrom = SteadyClock::time_point::max();
    Counts counts;
};

}  // namespace tiravel::load
