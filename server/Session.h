#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/post.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "server/MessageCodec.h"
#include "server/ServiceError.h"

namespace tiravel::server {

// A message text sent to many connections at once: encoded once, shared by every recipient's queue.
using SharedText = std::shared_ptr<const std::string>;

// One client connection as a service sees it. Requests of a session reach its service one at a time,
// in arrival order, on the session's event loop (Executor()). Send, Push, Reply and Close may be called
// from any thread; they hop onto the loop themselves.
class Session {
  public:
    virtual ~Session() = default;

    // Unique for the life of the process; never reused.
    virtual std::uint64_t ConnectionId() const = 0;
    // The peer's IP address as text, for limits and logs.
    virtual const std::string& PeerAddress() const = 0;
    // The path the client connected to ("/backend", "/social", ...).
    virtual const std::string& Endpoint() const = 0;

    virtual void Send(std::string text) = 0;
    // The same, for a text that goes to several connections: nothing is copied per recipient.
    virtual void SendShared(SharedText text) { Send(*text); }
    // Closes the connection after the messages already queued; the service then sees OnClose.
    virtual void Close(std::string_view reason) = 0;
    // Drops the connection at once, without the closing handshake.
    virtual void Abort() = 0;

    // The backend player this connection signed in as, shared by every service. Thread-safe.
    virtual std::optional<std::string> SignedInPlayer() const = 0;
    virtual void SetSignedInPlayer(std::string playerId) = 0;

    // The event loop of this session: one thread, one handler at a time. Post here to touch per-session
    // state; what is bound to it needs no strand.
    virtual boost::asio::any_io_executor Executor() = 0;
    // How long a peer that answers no ping may stay connected. Thread-safe.
    virtual void SetIdleTimeout(std::chrono::seconds timeout) = 0;
    // On the session's loop: moves the connection onto the event loop that runs `target`, so that it
    // meets the connections it talks to most without a hop between threads, then runs `then` on the
    // session's loop, the new one or (when it cannot move, as here) the old one.
    virtual void MoveTo(const boost::asio::any_io_executor& target, std::function<void()> then) {
        (void)target;
        boost::asio::post(Executor(), std::move(then));
    }

    // What the connection's service keeps about it, such as a realtime connection's peer: set when the
    // service opens it, then used and dropped on the session's loop only.
    std::shared_ptr<void> serviceState;

    void Reply(std::uint64_t requestId, const nlohmann::json& result) {
        Send(MessageCodec::EncodeResult(requestId, result));
    }
    void ReplyError(std::optional<std::uint64_t> requestId, const ServiceError& error) {
        Send(MessageCodec::EncodeError(requestId, error));
    }
    void Push(std::string_view name, const nlohmann::json& data) {
        Send(MessageCodec::EncodePush(name, data));
    }
};

}  // namespace tiravel::server
