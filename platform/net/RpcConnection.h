#pragma once

#include <atomic>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/ClientErrors.h"
#include "platform/net/ClientSettings.h"
#include "platform/net/MainThreadPost.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/WebSocketTransport.h"

namespace tiravel::net {

// An error reply of the server, or one of ClientErrors.
struct RpcError {
    std::string name;
    int code = 0;
    std::string message;
    nlohmann::json details;

    static RpcError From(const ClientError& error, std::string message) {
        return {error.name, error.code, std::move(message), nullptr};
    }
};

// How fast fire-and-forget messages may leave: a bucket of `burst`, refilled at `perSecond`. A message
// beyond it waits (and everything sent after it waits behind it, so the order holds).
struct SendPacing {
    double perSecond = 0;  // 0: not paced
    double burst = 0;
};

// One answer: the result, or (when `error` is set) the error.
struct RpcReply {
    nlohmann::json result;
    std::optional<RpcError> error;
};

// The request/reply/push protocol of docs/protocol.md on one WebSocket path. Called on the main thread;
// works on the network thread; every reply, push and the end of the connection are handed back to the
// main thread bound to the owner, so nothing runs after the owner is gone.
//
// The connection opens with the first request. Each request has the settings' deadline, counted from the
// moment it is made (connecting included). When the connection fails or ends, every waiting request fails
// (ConnectionFailed before it opened, ConnectionLost after) and OnClosed reports it once; a request made
// afterwards opens a new connection, which sends the opening request (SetOpening) before anything else.
class RpcConnection : public std::enable_shared_from_this<RpcConnection> {
  public:
    using ReplyHandler = std::function<void(const RpcReply&)>;
    struct Listener {
        std::function<void(const std::string& push, const nlohmann::json& data)> onPush;
        // The connection ended (not after Close()); the error says why.
        std::function<void(const RpcError& cause)> onClosed;
    };

    static std::shared_ptr<RpcConnection> Create(NetworkThread& thread, MainThreadDispatcher& dispatcher,
                                                 ClientSettings settings, std::string path, Owner owner,
                                                 Listener listener, SendPacing pacing = {});

    void Request(std::string_view op, nlohmann::json args, ReplyHandler onReply);
    // A request whose relay gets no reply (raiseEvent), paced; a refusal is only logged.
    void Send(std::string_view op, nlohmann::json args);
    // A request every connection opened from now on sends first, ahead of the requests waiting for it:
    // the server takes a connection's requests in order, so they are served after it (how /backend signs a
    // new connection in again). Its refusal is only logged; the requests behind it meet what it left.
    void SetOpening(std::string op, nlohmann::json args);
    // Ends the connection quietly: from the moment it returns, nothing more of this connection reaches the
    // main thread (no reply, push or OnClosed).
    void Close();

    RpcConnection(NetworkThread& thread, MainThreadDispatcher& dispatcher, ClientSettings settings,
                  std::string path, Owner owner, Listener listener, SendPacing pacing);

  private:
    struct Waiting {
        std::string op;
        ReplyHandler onReply;
        std::unique_ptr<boost::asio::steady_timer> deadline;
    };
    enum class State { Idle, Opening, Open };

    struct Queued {
        std::shared_ptr<const std::string> text;
        bool paced = false;
    };

    struct Opening {
        std::string op;
        nlohmann::json args;
    };

    // Network thread only.
    // Makes the request's text; one with `onReply` waits for its answer under the deadline.
    std::shared_ptr<const std::string> Track(std::uint64_t id, std::string op, nlohmann::json args,
                                             ReplyHandler onReply);
    void Enqueue(std::uint64_t id, std::string op, nlohmann::json args, ReplyHandler onReply, bool paced);
    // Moves what the pacing lets go from `queued_` to `outgoing_`; wakes itself for the rest.
    void Release();
    void RefillTokens();
    void OpenTransport();
    void OnOpened(boost::beast::error_code error);
    void WriteNext();
    void ReadNext();
    void OnMessage(const std::string& text);
    void Answer(std::uint64_t id, RpcReply reply);
    void Expire(std::uint64_t id);
    void End(const RpcError& cause, bool report);
    void Deliver(std::function<void()> work);

    NetworkThread& thread_;
    MainThreadDispatcher& dispatcher_;
    ClientSettings settings_;
    std::string path_;
    Owner owner_;
    Listener listener_;

    // Made on the main thread, and on the network thread for the opening request.
    std::atomic<std::uint64_t> nextId_ = 1;
    // Main thread.
    bool closedByOwner_ = false;

    // Network thread.
    State state_ = State::Idle;
    std::shared_ptr<WebSocketTransport> transport_;
    std::uint64_t generation_ = 0;  // which transport the handlers in flight belong to
    std::map<std::uint64_t, Waiting> waiting_;
    std::deque<Queued> queued_;  // waiting for the pacing
    std::deque<std::shared_ptr<const std::string>> outgoing_;
    bool writing_ = false;
    SendPacing pacing_;
    double tokens_ = 0;
    std::chrono::steady_clock::time_point refilled_;
    boost::asio::steady_timer paceTimer_;
    bool paceTimerSet_ = false;
    std::optional<Opening> opening_;
};

}  // namespace tiravel::net
