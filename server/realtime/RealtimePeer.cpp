/*
 * Serves one realtime connection: it authenticates the client, then carries out its commands
 * against the lobby, the room it is in, or a room hosted by another process. Handle decodes a
 * request and dispatches it, unless a forwarder is set, in which case most requests go to the
 * remote host unread and FromHost passes the answers back. Entering a room is asynchronous:
 * EnterRoom marks the peer as entering, and Entered stores the room or gives it up. The flags and
 * pointers describing where the member is are meant to be touched on the session's executor, so
 * work finished elsewhere is posted back to it.
 */
#include "server/realtime/RealtimePeer.h"

#include <spdlog/spdlog.h>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>

#include "server/Overloaded.h"
#include "server/ServiceError.h"
#include "wire/WireNames.h"

namespace tiravel::server {

namespace {

// A refusal in the room service's own terms, thrown out of a handler and replied by Handle.
struct Refusal {
    RoomError error;
};

}  // namespace

// The event budget and the background timeout belong to this one connection. The timeout starts at
// the configured default and stays there until the client asks for another.
RealtimePeer::RealtimePeer(std::shared_ptr<Session> session, RoomHub& hub, const RealtimeSettings& settings,
                           TokenCheck tokenCheck)
    : session(std::move(session)),
      hub(hub),
      settings(settings),
      tokenCheck(std::move(tokenCheck)),
      eventBudget(settings.limits.eventsPerSecond, settings.limits.eventBurst),
      backgroundTimeout(settings.defaultBackgroundTimeout) {}

// Refusals thrown by the handlers are answered here and the connection stays open. A ServiceError
// passes through to the caller, except when the first connect cannot be decoded.
void RealtimePeer::Handle(const Request& request) {
    const std::uint64_t id = request.id;
    const bool connecting = request.op == wire::RealtimeOp::kConnect;
    // Before anything else is read: nothing but connect is open to a connection that has not connected.
    if (!connecting) {
        RequireConnected();
    }
    // With a link to a remote host the request is passed on under its own id, so the answer can go
    // back to the client unchanged. A leave is noted because FromHost must then start reading
    // pushes to see when the member is out.
    if (forwarder != nullptr && !AnsweredHere(request.op)) {
        forwardedLeave = forwardedLeave || request.op == wire::RealtimeOp::kLeaveRoom;
        forwarder->Send(nlohmann::json{{"id", id}, {"op", request.op}, {"args", request.args}}.dump());
        return;
    }
    RealtimeCommand command;
    try {
        command = DecodeRealtimeCommand(request, settings.limits);
    } catch (const ServiceError& error) {
        if (connecting && !userId) {
            // A connect that cannot even be read is refused like any other: answered, then closed.
            session->ReplyError(id, error);
            session->Close(error.what());
            return;
        }
        throw;
    }
    try {
        // The handlers move out of the command and the room lambdas hold references to it. That
        // works because EnterRoom calls its attempt before it returns, while the command still
        // exists. A handler that defers its work has to copy what it needs, as WatchMatch does.
        std::visit(Overloaded{
                       [&](const ConnectCommand& connect) { Connect(connect, id); },
                       [&](const JoinLobbyCommand&) { JoinLobby(id); },
                       [&](const LeaveLobbyCommand&) { LeaveLobby(id); },
                       [&](CreateRoomCommand& create) {
                           // Creating a room sets no forward callback; the three ways of joining
                           // do, since the room they find may be hosted by another process.
                           EnterRoom(id, [this, &create](RoomEntrant entrant, RoomEntryHandler done) {
                               hub.CreateRoom(std::move(entrant), std::move(create), std::move(done));
                           });
                       },
                       [&](JoinRoomCommand& join) {
                           EnterRoom(id, [this, id, &join](RoomEntrant entrant, RoomEntryHandler done) {
                               entrant.forward = ForwardTo(id);
                               hub.JoinRoom(std::move(entrant), std::move(join.name), std::move(done));
                           });
                       },
                       [&](JoinRandomRoomCommand& join) {
                           EnterRoom(id, [this, id, &join](RoomEntrant entrant, RoomEntryHandler done) {
                               entrant.forward = ForwardTo(id);
                               hub.JoinRandomRoom(std::move(entrant), std::move(join.expectedProperties),
                                                  std::move(done));
                           });
                       },
                       [&](JoinOrCreateRoomCommand& join) {
                           EnterRoom(id, [this, id, &join](RoomEntrant entrant, RoomEntryHandler done) {
                               entrant.forward = ForwardTo(id);
                               hub.JoinOrCreateRoom(std::move(entrant), std::move(join.expectedProperties),
                                                    std::move(join.options), std::move(done));
                           });
                       },
                       [&](const LeaveRoomCommand&) { LeaveRoom(id); },
                       [&](SetRoomPropertiesCommand& change) {
                           RequireRoom().SetProperties(session->ConnectionId(), id,
                                                       std::move(change.changed));
                       },
                       [&](const SetRoomFlagsCommand& flags) {
                           RequireRoom().SetFlags(session->ConnectionId(), id, flags);
                       },
                       [&](RaiseEventCommand& event) { RaiseEvent(std::move(event)); },
                       [&](const SetBackgroundTimeoutCommand& timeout) {
                           // The cast drops fractions of a millisecond: 1.5 seconds become 1500 ms
                           // and 0.0005 seconds become 0. A pause already running keeps its old
                           // timer, as only SetPaused reads this value.
                           backgroundTimeout =
                               std::chrono::milliseconds(static_cast<long long>(timeout.seconds * 1000.0));
                           session->Reply(id, nlohmann::json::object());
                       },
                       [&](const SetPausedCommand& pause) { SetPaused(pause.paused, id); },
                       [&](const PingCommand&) { session->Reply(id, nlohmann::json::object()); },
                       [&](const RejoinMatchCommand& rejoin) { RejoinMatch(rejoin.matchId, id); },
                       [&](const WatchMatchCommand& watch) { WatchMatch(watch.userId, id); },
                   },
                   command);
    } catch (const Refusal& refusal) {
        Refuse(id, refusal.error, false);
    }
}

// The entry for events that were decoded already. It skips Handle's test for a forwarder, so it
// serves members of a room held here, and it answers refusals in the same way.
void RealtimePeer::HandleEvent(std::uint64_t requestId, RaiseEventCommand event) {
    RequireConnected();
    try {
        RaiseEvent(std::move(event));
    } catch (const Refusal& refusal) {
        Refuse(requestId, refusal.error, false);
    }
}

// Checks run in the order application id, game version, identity, and the first that fails is
// answered and closes the connection. A second connect on an authenticated connection is refused
// too, but leaves the connection and its identity as they were.
void RealtimePeer::Connect(const ConnectCommand& command, std::uint64_t requestId) {
    if (userId) {
        throw Refusal{RoomErrors::kNotAllowed};
    }
    if (command.appId != settings.appId) {
        Refuse(requestId, RoomErrors::kInvalidAppId, true);
        return;
    }
    if (!settings.gameVersions.contains(command.gameVersion)) {
        Refuse(requestId, RoomErrors::kUnsupportedVersion, true);
        return;
    }
    // The user id, the "username" parameter and the token's owner must all be the same backend player.
    if (command.userId.empty() || command.username != command.userId ||
        !tokenCheck(command.token, command.userId, command.appId)) {
        spdlog::info("realtime connection {} from {} refused: invalid authentication",
                     session->ConnectionId(), session->PeerAddress());
        Refuse(requestId, RoomErrors::kInvalidAuthentication, true);
        return;
    }
    // Setting userId is what makes the connection count as connected. It happens after all the
    // checks, and no later step changes it, so WatchMatch can read it from a work thread.
    userId = command.userId;
    gameVersion = command.gameVersion;
    nlohmann::json reply{{"userId", *userId}};
    // A player back after losing its connection learns of the match that keeps its seat.
    if (settings.matches.running) {
        // The match is added only if a seat is found, so its absence tells the client that there
        // is nothing to rejoin.
        if (const auto seat = settings.matches.running->SeatOf(*userId)) {
            reply["match"] = {{"room", seat->room}, {"matchId", seat->matchId}};
        }
    }
    session->Reply(requestId, reply);
}

// The friends list is the database's: it is read on the blocking work threads.
void RealtimePeer::WatchMatch(const std::string& friendId, std::uint64_t requestId) {
    RequireConnected();
    RequireOutsideRoom();
    const MatchSettings& matches = settings.matches;
    // Without running matches, a friends lookup or work threads, watching cannot work, and the
    // client gets the same answer as for a friend who is not playing. WatchFriendsMatch relies on
    // this test when it uses running unchecked.
    if (matches.running == nullptr || !matches.areFriends || matches.blockingWork == nullptr) {
        throw Refusal{RoomErrors::kNotInMatch};
    }
    // The lambda holds a strong reference and its own copy of the friend's id, because both the
    // request and the connection may be gone before the lookup ends.
    boost::asio::post(*matches.blockingWork, [self = shared_from_this(), friendId, requestId] {
        bool friends = false;
        try {
            // If the lookup throws, friends stays false and the client is told that they are not
            // friends. The reason appears only in the log.
            friends = self->settings.matches.areFriends(*self->userId, friendId);
        } catch (const std::exception& error) {
            spdlog::warn("the friends of {} could not be read: {}", *self->userId, error.what());
        }
        boost::asio::post(self->session->Executor(), [self, friendId, friends, requestId] {
            self->WatchFriendsMatch(friendId, friends, requestId);
        });
    });
}

// Runs as a posted handler, outside the try block of Handle, so it has to answer refusals and
// service errors itself. EnterRoom repeats the check for being outside a room, since the client
// may have entered one during the lookup.
void RealtimePeer::WatchFriendsMatch(const std::string& friendId, bool friends, std::uint64_t requestId) {
    try {
        if (!friends) {
            throw Refusal{RoomErrors::kNotFriends};
        }
        const std::optional<RunningMatches::Seat> seat = settings.matches.running->SeatOf(friendId);
        // The seat gives the match and the match gives the host. Either step can come up empty,
        // for instance when the match ends in between, and both lead to the same refusal.
        const std::shared_ptr<RoomHost> host =
            seat ? settings.matches.running->HostOf(seat->matchId) : nullptr;
        if (host == nullptr) {
            throw Refusal{RoomErrors::kNotInMatch};
        }
        EnterRoom(requestId, [host](RoomEntrant entrant, RoomEntryHandler done) {
            host->Watch(std::move(entrant), std::move(done));
        });
    } catch (const Refusal& refusal) {
        Refuse(requestId, refusal.error, false);
    } catch (const ServiceError& error) {
        session->ReplyError(requestId, error);
    }
}

// Covers two cases: a player coming back on a new connection, who enters the room like others do,
// and one who never left and only needs the record again.
void RealtimePeer::RejoinMatch(const std::string& matchId, std::uint64_t requestId) {
    RequireConnected();
    const std::shared_ptr<RoomHost> host =
        settings.matches.running ? settings.matches.running->HostOf(matchId) : nullptr;
    if (host == nullptr) {
        throw Refusal{RoomErrors::kNotInMatch};
    }
    // A player still in its match asks for the record again over this connection: its board differed.
    if (room == host && !entering) {
        // The empty handler is deliberate: the peer is in this room already, so neither room nor
        // entering may change. It also bypasses RequireOutsideRoom, which would refuse a member.
        host->Rejoin(Entrant(requestId), [](const std::shared_ptr<RoomHost>&) {});
        return;
    }
    RequireOutsideRoom();
    EnterRoom(requestId, [host](RoomEntrant entrant, RoomEntryHandler done) {
        host->Rejoin(std::move(entrant), std::move(done));
    });
}

void RealtimePeer::JoinLobby(std::uint64_t requestId) {
    RequireConnected();
    RequireOutsideRoom();
    // The flag is what makes Close, LeaveLobby and Forward take the connection off the hub's lobby
    // again.
    inLobby = true;
    hub.JoinLobby(Entrant(requestId));
}

void RealtimePeer::LeaveLobby(std::uint64_t requestId) {
    RequireConnected();
    if (inLobby) {
        hub.LeaveLobby(gameVersion, session->ConnectionId());
        inLobby = false;
    }
    // Leaving is answered with success even when the client was not in the lobby, so a repeated
    // leave does no harm.
    session->Reply(requestId, nlohmann::json::object());
}

// The common path into a room. It sets entering, equips the entrant with callbacks and lets
// attempt choose the hub or host call. Until Entered has run, RequireOutsideRoom refuses further
// attempts, so two entries cannot overlap.
void RealtimePeer::EnterRoom(std::uint64_t requestId,
                             const std::function<void(RoomEntrant, RoomEntryHandler)>& attempt) {
    RequireConnected();
    RequireOutsideRoom();
    entering = true;
    RoomEntrant entrant = Entrant(requestId);
    // While entering, the connection stays where it is until the room calls it over.
    entrant.relocate = [self = shared_from_this()](const boost::asio::any_io_executor& loop,
                                                   std::function<void()> enter) {
        boost::asio::post(self->session->Executor(), [self, loop, enter = std::move(enter)]() mutable {
            self->ComeTo(loop, std::move(enter));
        });
    };
    // A weak reference, so that a room holding this callback does not keep the peer alive. The
    // reset is posted to the session's executor, where the other uses of room take place.
    entrant.removed = [weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            boost::asio::post(self->session->Executor(), [self] { self->room.reset(); });
        }
    };
    attempt(std::move(entrant),
            [self = shared_from_this()](std::shared_ptr<RoomHost> host) { self->Entered(std::move(host)); });
}

// A paused connection's keep-alive timer runs on this loop, so it stays; either way the room is entered
// on the room's own loop.
void RealtimePeer::ComeTo(const boost::asio::any_io_executor& loop, std::function<void()> enter) {
    // Wrapping enter in a dispatch to the room's loop gives both branches below the same step to
    // run, whichever loop the connection is on.
    auto enterThere = [loop, enter = std::move(enter)]() mutable {
        boost::asio::dispatch(loop, std::move(enter));
    };
    if (backgroundTimer) {
        enterThere();
        return;
    }
    session->MoveTo(loop, std::move(enterThere));
}

void RealtimePeer::Entered(std::shared_ptr<RoomHost> host) {
    entering = false;
    // No host means that there is no local room to hold. Clearing entering above lets the client
    // try again, and the lobby flag keeps its value.
    if (host == nullptr) {
        return;
    }
    // The connection closed while the entry was under way. Close had no room to leave at that
    // time, so the seat is given up here; otherwise the member would stay in the room without a
    // connection.
    if (closed) {
        host->Leave(session->ConnectionId(), std::nullopt);
        return;
    }
    // Entering a room takes the connection out of the lobby (the room has told the hub already).
    inLobby = false;
    room = std::move(host);
}

void RealtimePeer::LeaveRoom(std::uint64_t requestId) {
    RoomHost& current = RequireRoom();
    // The leave goes out before the reset, because current refers to the object that room keeps
    // alive.
    current.Leave(session->ConnectionId(), requestId);
    room.reset();
}

// A relayed event is not answered, only a refused one.
void RealtimePeer::RaiseEvent(RaiseEventCommand event) {
    RoomHost& current = RequireRoom();
    // The budget is charged after the room check, so an event sent outside a room costs nothing.
    // Running out throws a ServiceError, which leaves the connection in its room.
    if (!eventBudget.TryTake()) {
        throw ServiceError(ErrorCode::TooManyRequests, "too many events from this connection",
                           {{"eventsPerSecond", settings.limits.eventsPerSecond}});
    }
    current.Relay(session->ConnectionId(), std::move(event));
}

// A client going to the background says so; if it does not come back within its keep-alive time the
// connection is dropped, which takes it out of its room like any other drop.
void RealtimePeer::SetPaused(bool paused, std::uint64_t requestId) {
    RequireConnected();
    // Dropping the old timer cancels its pending wait, which then completes with an error and is
    // ignored below. Pausing twice therefore restarts the countdown, and resuming just ends it.
    backgroundTimer.reset();
    // An app in the background may not answer heartbeats: its keep-alive decides, not the idle timeout.
    const auto keepAlive = std::chrono::ceil<std::chrono::seconds>(backgroundTimeout);
    // Rounded up to whole seconds so that the idle timeout is not shorter than the keep-alive: for
    // 1500 ms the timer fires at 1.5 seconds while the idle timeout is at least 2. Resuming
    // restores the configured value.
    session->SetIdleTimeout(paused ? std::max(settings.idleTimeout, keepAlive) : settings.idleTimeout);
    if (paused) {
        backgroundTimer.emplace(session->Executor());
        backgroundTimer->expires_after(backgroundTimeout);
        // The handler holds a strong reference, so a waiting timer keeps the peer alive until it
        // fires or is reset, which is one reason for Close to reset it.
        backgroundTimer->async_wait([self = shared_from_this()](const boost::system::error_code& error) {
            if (!error && !self->closed) {
                spdlog::debug("realtime connection {} stayed in the background too long",
                              self->session->ConnectionId());
                self->session->Close("background keep-alive expired");
            }
        });
    }
    session->Reply(requestId, nlohmann::json::object());
}

void RealtimePeer::Close() {
    if (closed) {
        return;
    }
    // Set before the cleanup, so that callbacks arriving later, such as Entered, Forward and the
    // pause timer, see a closed peer. Further calls return above, so the room is not left twice.
    closed = true;
    if (forwarder != nullptr) {
        StopForwarding();  // the host takes the dropped link as this member's leave
    }
    backgroundTimer.reset();
    if (inLobby) {
        hub.LeaveLobby(gameVersion, session->ConnectionId());
        inLobby = false;
    }
    if (room != nullptr) {
        // No request stands behind this leave, so none is named for an answer.
        room->Leave(session->ConnectionId(), std::nullopt);
        room.reset();
    }
}

void RealtimePeer::RequireConnected() const {
    // Throws a ServiceError and not a Refusal, so it passes the handlers that answer refusals and
    // reaches the caller of Handle or HandleEvent.
    if (!userId) {
        throw ServiceError(ErrorCode::NotSignedIn, "connect with custom authentication first");
    }
}

void RealtimePeer::ForwardPlain(const PlainRequest& request) {
    // The argument text is put into the message as it came, without parsing. The forwarder is used
    // unchecked, so this may be called only while a link exists.
    forwarder->Send("{\"id\":" + std::to_string(request.id) + ",\"op\":\"" + std::string(request.op) +
                    "\",\"args\":" + std::string(request.args) + "}");
}

std::function<void(std::string, std::string)> RealtimePeer::ForwardTo(std::uint64_t joinRequestId) {
    // The strong reference keeps the peer alive until the search for the room is over. The id of
    // the original join goes along because the remote host will be the one to answer it.
    return [self = shared_from_this(), joinRequestId](std::string host, std::string name) {
        self->Forward(host, joinRequestId, name);
    };
}

// Takes the connection over to a room hosted by another process. It opens a link, authenticates on
// it as this member with a fresh ticket and repeats the join there. From then on Handle sends on
// all but a few operations and FromHost returns the messages.
void RealtimePeer::Forward(const std::string& hostAddress, std::uint64_t joinRequestId,
                           const std::string& roomName) {
    if (closed || settings.leasing == nullptr) {
        return;
    }
    const std::weak_ptr<RealtimePeer> weak = weak_from_this();
    // The callbacks hold the peer weakly because the peer owns the forwarder; strong references
    // would form a cycle and neither would be freed.
    forwarder = std::make_shared<RoomForwarder>(
        session->Executor(), hostAddress,
        [weak](std::string text) {
            if (const auto self = weak.lock()) {
                self->FromHost(std::move(text));
            }
        },
        [weak] {
            if (const auto self = weak.lock()) {
                // The forwarder is dropped before the session closes, so a Close that follows
                // finds no link left to stop.
                self->forwarder.reset();
                self->session->Close("room host unreachable");
            }
        });
    // These three flags steer FromHost: the first message answers the link's own connect, the
    // join's id marks the reply to watch for, and no leave is pending yet.
    linkConnecting = true;
    forwardedJoin = joinRequestId;
    forwardedLeave = false;
    // This connect is the relay's own request and its answer is not shown to the client. The user
    // id and the "username" are the same because Connect on the other side demands it. The ticket
    // takes the token's place and lasts ten seconds, so it is issued right before the link starts.
    const nlohmann::json connect = {
        {"id", 0},
        {"op", wire::RealtimeOp::kConnect},
        {"args",
         {{"appId", settings.appId},
          {"gameVersion", gameVersion},
          {"userId", *userId},
          {"auth", {{"username", *userId}, {"Token", settings.leasing->Tickets().Issue(*userId)}}}}}};
    // The join carries the client's own request id, which lets the host's answer pass through as
    // the answer to the request the client made.
    const nlohmann::json join = {
        {"id", joinRequestId}, {"op", wire::RealtimeOp::kJoinRoom}, {"args", {{"name", roomName}}}};
    // Out of this process' lobby: the host's room list is the one that counts now.
    if (inLobby) {
        hub.LeaveLobby(gameVersion, session->ConnectionId());
        inLobby = false;
    }
    forwarder->Start({connect.dump(), join.dump()});
}

// Pushes (events, the bulk) pass unread; replies are read for the join and the leave, which end the relay
// when the member is not, or no longer, in the room.
void RealtimePeer::FromHost(std::string text) {
    // Reads the flag and clears it in one step, so only the first message on the link is taken as
    // the answer to the connect. A good answer is swallowed, since the client has had its own.
    if (std::exchange(linkConnecting, false)) {
        if (text.find("\"error\"") != std::string::npos) {
            spdlog::warn("realtime connection {}: the room's host refused the link: {}",
                         session->ConnectionId(), text);
            // The client still waits for an answer to its join, so a refused link is reported
            // under that id as a missing room, and the peer is free to try another.
            session->Send(EncodeRoomError(*forwardedJoin, RoomErrors::kRoomMissing));
            StopForwarding();
        }
        return;
    }
    // A push is recognised by its first key alone, which spares parsing the bulk of the traffic.
    // It depends on the host writing "data" at the front of pushes and not of replies.
    const bool push = text.starts_with("{\"data\"");
    // Replies are parsed, and pushes too once a leave has been sent on, because the push that says
    // the member is back outside the room ends the relay.
    if (!push || forwardedLeave) {
        // Parsed before the text is moved into the session. With exceptions turned off, malformed
        // text yields a discarded value instead of a throw from parse.
        const nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
        session->Send(std::move(text));
        // Worked out before forwardedJoin is cleared below, as both tests compare against it. A
        // join that succeeded clears the id but keeps the link.
        const bool joinRefused = !push && forwardedJoin &&
                                 message.value("id", std::uint64_t{0}) == *forwardedJoin &&
                                 message.contains("error");
        const bool left = push && message.value("push", "") == wire::RealtimePush::kConnectedToMaster;
        if (!push && forwardedJoin && message.value("id", std::uint64_t{0}) == *forwardedJoin) {
            forwardedJoin.reset();
        }
        if (joinRefused || left) {
            StopForwarding();
        }
        return;
    }
    session->Send(std::move(text));
}

// Returns the peer to the state it had before Forward, so that it counts as outside a room again.
// The forwarder must be set, as it is used without a check.
void RealtimePeer::StopForwarding() {
    forwarder->Stop();
    forwarder.reset();
    forwardedJoin.reset();
    forwardedLeave = false;
    linkConnecting = false;
}

// These operations concern the client's own connection, whose identity, timers and idle timeout
// live in this process, so they are handled here even while a link exists.
bool RealtimePeer::AnsweredHere(std::string_view op) {
    return op == wire::RealtimeOp::kConnect || op == wire::RealtimeOp::kSetPaused ||
           op == wire::RealtimeOp::kSetBackgroundTimeout || op == wire::RealtimeOp::kPing;
}

void RealtimePeer::RequireOutsideRoom() const {
    // Three states count as being in a room: holding one here, being on the way into one, and
    // being relayed to one elsewhere.
    if (room != nullptr || entering || forwarder != nullptr) {
        throw Refusal{RoomErrors::kNotAllowed};
    }
}

// The reference is good only while room holds the host, so callers must be done with it before
// they reset room. A relayed member has no room here and is refused.
RoomHost& RealtimePeer::RequireRoom() const {
    RequireConnected();
    if (room == nullptr) {
        throw Refusal{RoomErrors::kNotAllowed};
    }
    return *room;
}

RoomEntrant RealtimePeer::Entrant(std::uint64_t requestId) const {
    // Reads userId without a check, so callers have to go through RequireConnected first.
    return RoomEntrant{session, *userId, gameVersion, requestId};
}

void RealtimePeer::Refuse(std::uint64_t requestId, const RoomError& error, bool close) {
    // The error goes out before the close, so that the client can learn why it was turned away.
    session->Send(EncodeRoomError(requestId, error));
    if (close) {
        session->Close(error.message);
    }
}

}  // namespace tiravel::server
