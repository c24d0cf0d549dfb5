#pragma once

#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/HeartbeatWheel.h"
#include "server/HttpRouter.h"
#include "server/RequestRateLimiter.h"
#include "server/ServerLimits.h"
#include "server/Service.h"
#include "server/Session.h"
#include "server/SessionTracker.h"

namespace tiravel::server {

// Reads {"id":N,"op":"name","args":{...}} written without spaces or escapes; nullopt for anything else,
// which the general decoding then reads (and judges) in full.
std::optional<PlainRequest> ReadPlainRequest(std::string_view text);

// What every WebSocket connection does with a text message: decodes the request, takes it from the
// connection's request allowance and hands it to the service; a refusal or a failure is answered with an
// error reply on `session`. A request in plain form is first offered to the service as it is.
void HandleRequestMessage(const std::shared_ptr<Session>& session, std::string_view text, Service& service,
                          RequestRateLimiter& allowance, const ServerLimits& limits);

// A WebSocket connection to one endpoint: reads text messages, decodes and rate-limits them, hands
// the requests to the endpoint's service in order and writes replies and pushes.
//
// The handshake is Beast's; after it the connection speaks the frames itself, because a relay lives
// on its writes: everything queued while a write is under way leaves in the next single write, a
// shared message is framed without being copied, and an idle connection holds no buffer but a few
// bytes: what does not fit there is read at once into its thread's buffer. The send queue is
// bounded in messages and bytes: a client that does not keep up is told with a close frame
// ("1008 send queue full") and dropped. Heartbeats come from its event loop's HeartbeatWheel.
//
// Everything but the calls from other threads (which hop onto the loop) runs on the connection's event
// loop, so its queues need no lock. What a loop's handler queues for its connections is written once
// that handler is done, in one post for all of them: a message relayed to a room's others costs no
// post of its own. A connection can move to another loop (MoveTo): its socket leaves one epoll set and
// joins the other, and whatever was on its way to it through the old loop follows it there.
class WebSocketSession final : public Session,
                               public HeartbeatWheel::Member,
                               public std::enable_shared_from_this<WebSocketSession> {
  public:
    WebSocketSession(boost::beast::tcp_stream stream, std::string endpoint, std::string peerAddress,
                     Service& service, const ServerLimits& limits, SessionTracker& tracker,
                     HeartbeatWheel& heartbeats);

    // Completes the WebSocket handshake of `upgrade` and starts reading.
    void Start(HttpRequest upgrade);

    std::uint64_t ConnectionId() const override { return connectionId; }
    const std::string& PeerAddress() const override { return peerAddress; }
    const std::string& Endpoint() const override { return endpoint; }
    void Send(std::string text) override;
    void SendShared(SharedText text) override;
    void Close(std::string_view reason) override;
    void Abort() override;
    std::optional<std::string> SignedInPlayer() const override;
    void SetSignedInPlayer(std::string playerId) override;
    boost::asio::any_io_executor Executor() override { return Loop().get_executor(); }
    void SetIdleTimeout(std::chrono::seconds timeout) override;
    // Stays when the target is no EventLoop's, or while a write waits for the socket.
    void MoveTo(const boost::asio::any_io_executor& target, std::function<void()> then) override;

    void HeartbeatDue() override;

  private:
    using Clock = std::chrono::steady_clock;

    // One frame on its way out: its header, and the payload shared with every other recipient.
    struct OutgoingFrame {
        SharedText payload;
        std::array<std::uint8_t, 10> header;
        std::uint8_t headerSize;
    };
    enum class Opcode : std::uint8_t {
        Continuation = 0,
        Text = 1,
        Binary = 2,
        Close = 8,
        Ping = 9,
        Pong = 10
    };

    boost::asio::io_context& Loop() const { return *loop.load(std::memory_order_acquire); }
    bool OnLoop() const { return Loop().get_executor().running_in_this_thread(); }
    // Runs `work` on the connection's loop: at once when called there, else posted (and sent on again
    // if the connection moved meanwhile).
    template <typename Work>
    void Dispatch(Work&& work);
    template <typename Work>
    void Post(Work&& work);
    void MoveNow(const boost::asio::any_io_executor& target, std::function<void()> then);
    // On the new loop: takes the socket over and reads on.
    void Arrive(boost::asio::ip::tcp::socket::native_handle_type handle, boost::asio::ip::tcp protocol);

    void OnAccept(boost::beast::error_code error);
    void ReadNext();
    // The socket has data (or has ended): reads it and reads on.
    void OnReadable(boost::beast::error_code error, std::size_t got);
    // Reads every whole frame of `data`; returns how many bytes it used (the rest waits for more).
    std::size_t ParseFrames(char* data, std::size_t size);
    bool HandleFrame(bool fin, Opcode opcode, std::string_view payload);
    void HandleMessage(std::string_view text);
    void HandleClose(std::string_view payload);

    // Queues a frame; false when the queue is full (the connection is then being dropped).
    void Enqueue(Opcode opcode, SharedText payload);
    void QueueClose(std::uint16_t code, std::string_view reason);
    // Writes the queue once the handler running now is done, together with every other connection of
    // this loop that has something to write.
    void WriteSoon();
    static void WritePending();
    void WriteQueued();
    // Drops the first `bytes` of the gathered write, which are out already.
    void DropWritten(std::size_t bytes);
    void OnWrite(boost::beast::error_code error, std::size_t bytes);
    void CheckHeartbeat();
    void Ping();
    // When a silent peer is pinged: its idle timeout less the time it is given to answer.
    std::chrono::milliseconds PingDelay() const;
    // Moves this connection's one heartbeat check to `delay` from now. On the loop.
    void ScheduleHeartbeat(std::chrono::milliseconds delay);
    void ReleaseIdleBuffers();
    void CloseSocket();
    void Finish();

    // The event loop this connection lives on; it runs one handler at a time, so what follows needs no
    // strand. Changed on the loop it leaves; read from any thread to find it.
    std::atomic<boost::asio::io_context*> loop;
    std::unique_ptr<boost::beast::websocket::stream<boost::beast::tcp_stream>> handshake;
    boost::asio::ip::tcp::socket socket;
    std::string endpoint;
    Service& service;
    const ServerLimits& limits;
    SessionTracker& tracker;
    HeartbeatWheel* heartbeats;  // the loop's
    const std::uint64_t connectionId;
    std::string peerAddress;
    RequestRateLimiter rateLimiter;

    // Touched on the event loop only.
    // What the asynchronous read takes: a relayed event's frame fits (OnReadable).
    std::array<char, 128> firstBytes{};
    std::string unparsed;  // the start of a frame still arriving; empty (no memory) between frames
    std::string message;   // a fragmented message being put together
    std::optional<Opcode> messageOpcode;
    std::vector<OutgoingFrame> inFlight;
    std::vector<boost::asio::const_buffer> gathered;
    Clock::time_point lastHeard;
    std::chrono::seconds idleTimeout;
    bool pingSent = false;
    bool closeScheduled = false;  // the heartbeat now waits for the close to end
    bool opened = false;
    bool finished = false;
    bool socketClosed = false;
    bool closeReceived = false;
    std::vector<OutgoingFrame> queued;
    std::size_t queuedBytes = 0;
    bool writerActive = false;  // a write is under way or about to start: senders need not wake it
    bool closeQueued = false;   // nothing more is queued after the close frame
    Clock::time_point closeQueuedAt;
    bool dropAfterWrite = false;

    mutable std::mutex playerMutex;
    std::optional<std::string> signedInPlayer;
};

}  // namespace tiravel::server
