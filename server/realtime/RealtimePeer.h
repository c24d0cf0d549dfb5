#pragma once

#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/MessageCodec.h"
#include "server/RequestRateLimiter.h"
#include "server/Service.h"
#include "server/Session.h"
#include "server/TokenCheck.h"
#include "server/realtime/RealtimeCommand.h"
#include "server/realtime/RealtimeSettings.h"
#include "server/realtime/RoomForwarder.h"
#include "server/realtime/RoomHub.h"

namespace tiravel::server {

// One /realtime connection: its authentication, whether it is in the lobby, the room it is in, its event
// budget and its background keep-alive. Lives on the session's event loop; every call comes from there.
class RealtimePeer : public std::enable_shared_from_this<RealtimePeer> {
  public:
    RealtimePeer(std::shared_ptr<Session> session, RoomHub& hub, const RealtimeSettings& settings,
                 TokenCheck tokenCheck);

    void Handle(const Request& request);
    // A relayed event read straight from its text: handled as Handle handles a decoded one.
    void HandleEvent(std::uint64_t requestId, RaiseEventCommand event);
    // The connection is gone: leave the lobby and the room, as if the client had.
    void Close();
    // Whether the connection is in a room of another process, its traffic relayed there.
    bool Forwarding() const { return forwarder != nullptr; }
    // A relayed event of a forwarded connection, passed on as it came.
    void ForwardPlain(const PlainRequest& request);

  private:
    void Connect(const ConnectCommand& command, std::uint64_t requestId);
    void JoinLobby(std::uint64_t requestId);
    void LeaveLobby(std::uint64_t requestId);
    void EnterRoom(std::uint64_t requestId,
                   const std::function<void(RoomEntrant, RoomEntryHandler)>& attempt);
    // On the session's loop: brings the connection over to a room's loop, then enters there.
    void ComeTo(const boost::asio::any_io_executor& loop, std::function<void()> enter);
    void Entered(std::shared_ptr<RoomHost> host);
    void LeaveRoom(std::uint64_t requestId);
    void RejoinMatch(const std::string& matchId, std::uint64_t requestId);
    void WatchMatch(const std::string& friendId, std::uint64_t requestId);
    // On the session's loop, once the friendship is known.
    void WatchFriendsMatch(const std::string& friendId, bool friends, std::uint64_t requestId);
    void RaiseEvent(RaiseEventCommand event);
    void SetPaused(bool paused, std::uint64_t requestId);

    // What a join asked with `joinRequestId` does when its room is on another process: Forward.
    std::function<void(std::string, std::string)> ForwardTo(std::uint64_t joinRequestId);
    // Relays the connection's room traffic to the process at `hostAddress`, which hosts the room it
    // joins by name (the join's reply comes from there).
    void Forward(const std::string& hostAddress, std::uint64_t joinRequestId, const std::string& roomName);
    void FromHost(std::string text);
    void StopForwarding();
    // Requests a forwarded connection answers itself: they concern its link with this process.
    static bool AnsweredHere(std::string_view op);

    void RequireConnected() const;
    void RequireOutsideRoom() const;
    RoomHost& RequireRoom() const;
    RoomEntrant Entrant(std::uint64_t requestId) const;
    void Refuse(std::uint64_t requestId, const RoomError& error, bool close);

    std::shared_ptr<Session> session;
    RoomHub& hub;
    const RealtimeSettings& settings;
    TokenCheck tokenCheck;

    std::optional<std::string> userId;  // set once the custom authentication passed
    std::string gameVersion;
    bool inLobby = false;
    bool entering = false;  // a create or join is on its way
    bool closed = false;
    std::shared_ptr<RoomHost> room;
    // While in a room of another process: the link there, the connect it opened with (answered there,
    // not to the client), and the join and the leave whose replies end the relay when they say so.
    std::shared_ptr<RoomForwarder> forwarder;
    bool linkConnecting = false;
    std::optional<std::uint64_t> forwardedJoin;
    bool forwardedLeave = false;
    RequestRateLimiter eventBudget;
    std::chrono::milliseconds backgroundTimeout;
    // Only while paused: made on the loop the session is on then.
    std::optional<boost::asio::steady_timer> backgroundTimer;
};

}  // namespace tiravel::server
