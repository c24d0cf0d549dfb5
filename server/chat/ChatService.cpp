/*
 * Takes the chat sessions' open, request and close events and turns them into calls on the hub. A
 * connection must first pass Connect, which checks application id, version and token and records
 * the user under the connection id; that record decides which later requests are let through and
 * whom OnClose disconnects. The record is shared between threads under usersMutex. Decoded
 * commands go to the hub, which replies from its shards, while pings are answered here.
 */
#include "server/chat/ChatService.h"

#include <spdlog/spdlog.h>

#include "server/Overloaded.h"
#include "server/ServiceError.h"
#include "wire/WireNames.h"

namespace tiravel::server {

namespace {

// Replies before closing, so that the client is told why.
void Refuse(Session& session, std::uint64_t requestId, ServiceError error) {
    session.ReplyError(requestId, error);
    session.Close(error.what());
}

}  // namespace

// Reads this->settings because the parameter of that name has been moved from. The hub keeps a
// reference to the limits, so settings must be declared before hub and outlive it.
ChatService::ChatService(boost::asio::any_io_executor executor, ChatSettings settings, TokenCheck tokenCheck)
    : settings(std::move(settings)),
      tokenCheck(std::move(tokenCheck)),
      hub(executor, this->settings.limits, this->settings.shards) {}

// The relay needs the hub to hand back what it receives, and the hub needs the relay to send, so
// the hub is passed in first and the finished relay is set on it afterwards.
void ChatService::UseRelay(const std::function<std::unique_ptr<ChatRelay>(ChatHub& hub)>& makeRelay) {
    relay = makeRelay(hub);
    hub.UseRelay(*relay);
}

void ChatService::OnOpen(const std::shared_ptr<Session>& session) {
    session->SetIdleTimeout(settings.idleTimeout);
}

void ChatService::OnRequest(const std::shared_ptr<Session>& session, Request request) {
    const std::uint64_t id = request.id;
    const std::string userId = UserOf(*session);
    // Before anything else is read: nothing but connect is open to a connection that has not connected.
    const bool connecting = request.op == wire::ChatOp::kConnect;
    if (!connecting && userId.empty()) {
        throw ServiceError(ErrorCode::NotSignedIn, "connect with custom authentication first");
    }
    ChatCommand command;
    try {
        command = DecodeChatCommand(request, settings.limits);
    } catch (const ServiceError& error) {
        if (connecting && userId.empty()) {
            // A connect that cannot even be read is refused like any other: answered, then closed.
            Refuse(*session, id, error);
            return;
        }
        // A malformed request on a connected session, even a second connect, is thrown to the
        // caller and does not close the session here.
        throw;
    }
    if (const auto* connect = std::get_if<ChatConnectCommand>(&command)) {
        Connect(session, *connect, id);
        return;
    }
    // Lets the hub drop the command if a newer connection replaces this one before it runs.
    const std::uint64_t connection = session->ConnectionId();
    std::visit(
        Overloaded{
            [](const ChatConnectCommand&) {},
            [&](SubscribeCommand& subscribe) {
                hub.Subscribe(userId, connection, id, std::move(subscribe.channels));
            },
            [&](UnsubscribeCommand& unsubscribe) {
                hub.Unsubscribe(userId, connection, id, std::move(unsubscribe.channels));
            },
            [&](const SetStatusCommand& status) { hub.SetStatus(userId, connection, id, status.status); },
            [&](AddFriendsCommand& add) { hub.AddFriends(userId, connection, id, std::move(add.userIds)); },
            [&](RemoveFriendsCommand& remove) {
                hub.RemoveFriends(userId, connection, id, std::move(remove.userIds));
            },
            [&](PrivateMessageCommand& message) {
                hub.SendPrivateMessage(userId, session, id, message.target, std::move(message.message));
            },
            [&](const ChatPingCommand&) { session->Reply(id, nlohmann::json::object()); },
        },
        command);
}

// A second connect is an error that leaves the connection open; the other failures answer and
// close it. The token check comes last, after the plain comparisons.
void ChatService::Connect(const std::shared_ptr<Session>& session, const ChatConnectCommand& command,
                          std::uint64_t requestId) {
    if (!UserOf(*session).empty()) {
        throw ServiceError(ErrorCode::InvalidArguments, "this connection is connected already");
    }
    if (command.appId != settings.appId) {
        Refuse(*session, requestId, ServiceError(ErrorCode::InvalidAppId, "unknown chat application id"));
        return;
    }
    if (!settings.appVersions.contains(command.appVersion)) {
        Refuse(*session, requestId,
               ServiceError(ErrorCode::InvalidArguments, "this app version is not served here"));
        return;
    }
    // The user id, the "username" parameter and the token's owner must all be the same backend player.
    if (command.username != command.userId ||
        !tokenCheck(command.token, command.userId, settings.realtimeAppId)) {
        spdlog::info("chat connection {} from {} refused: invalid authentication", session->ConnectionId(),
                     session->PeerAddress());
        Refuse(*session, requestId, ServiceError(ErrorCode::InvalidToken, "invalid authentication"));
        return;
    }
    {
        // Recorded before the hub is called, so that a request sent right after the connect reply
        // finds its user and a close finds someone to disconnect.
        const std::lock_guard lock(usersMutex);
        users.insert_or_assign(session->ConnectionId(), command.userId);
    }
    hub.Connect(command.userId, session, requestId);
}

void ChatService::OnClose(const std::shared_ptr<Session>& session) {
    std::string userId;
    {
        const std::lock_guard lock(usersMutex);
        const auto found = users.find(session->ConnectionId());
        // The connection never got through Connect, so the hub knows nothing of it.
        if (found == users.end()) {
            return;
        }
        userId = std::move(found->second);
        users.erase(found);
    }
    // A replaced connection comes through here as well; the hub ignores it by its connection id.
    hub.Disconnect(userId, session->ConnectionId());
}

// Returns a copy, as the entry may be erased once the lock is released. An empty result means not
// connected.
std::string ChatService::UserOf(const Session& session) {
    const std::lock_guard lock(usersMutex);
    const auto found = users.find(session.ConnectionId());
    return found == users.end() ? std::string() : found->second;
}

}  // namespace tiravel::server
