/*
 * Keeps one peer per open connection and routes session callbacks to it by connection id. OnOpen
 * creates the peer, OnRequest looks it up and lets it handle the request, and OnClose removes it
 * before closing it. The mutex guards only the map, never the work of a peer. FindRoom turns the
 * hub's callback into a blocking answer for the wallet.
 */
#include "server/realtime/RealtimeService.h"

#include <future>

namespace tiravel::server {

// Members are initialised in declaration order, so this->settings is ready when the hub is built
// from it; the parameter has been moved from.
RealtimeService::RealtimeService(boost::asio::any_io_executor executor, RealtimeSettings settings,
                                 TokenCheck tokenCheck)
    : settings(std::move(settings)),
      tokenCheck(std::move(tokenCheck)),
      hub(executor, this->settings.limits, this->settings.witnessBoard) {
    if (this->settings.witnessBoard != nullptr) {
        this->settings.witnessBoard->Offer(this);
    }
}

RealtimeService::~RealtimeService() {
    // Withdrawn in the destructor body, while the hub that FindRoom uses still exists.
    if (settings.witnessBoard != nullptr) {
        settings.witnessBoard->Offer(nullptr);
    }
}

std::optional<WitnessedRoom> RealtimeService::FindRoom(const std::string& roomName) {
    // Shared with the callback, so an answer arriving after the wait has given up still has a
    // promise to write to.
    auto answer = std::make_shared<std::promise<std::optional<WitnessedRoom>>>();
    std::future<std::optional<WitnessedRoom>> answered = answer->get_future();
    hub.Witness(roomName,
                [answer](std::optional<WitnessedRoom> room) { answer->set_value(std::move(room)); });
    // Rooms answer at once unless the network threads have stopped, as at shutdown.
    if (answered.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        return std::nullopt;
    }
    return answered.get();
}

void RealtimeService::OnOpen(const std::shared_ptr<Session>& session) {
    session->SetIdleTimeout(settings.idleTimeout);
    auto peer = std::make_shared<RealtimePeer>(session, hub, settings, tokenCheck);
    const std::lock_guard lock(peersMutex);
    peers.insert_or_assign(session->ConnectionId(), std::move(peer));
}

void RealtimeService::OnRequest(const std::shared_ptr<Session>& session, Request request) {
    // The returned shared pointer keeps the peer alive after the lock is released; a request
    // without a peer is dropped.
    if (const auto peer = PeerOf(*session)) {
        peer->Handle(request);
    }
}

void RealtimeService::OnClose(const std::shared_ptr<Session>& session) {
    std::shared_ptr<RealtimePeer> peer;
    {
        const std::lock_guard lock(peersMutex);
        const auto found = peers.find(session->ConnectionId());
        if (found == peers.end()) {
            return;
        }
        peer = std::move(found->second);
        peers.erase(found);
    }
    // Called outside the lock, so leaving rooms does not hold up other connections.
    peer->Close();
}

std::shared_ptr<RealtimePeer> RealtimeService::PeerOf(const Session& session) {
    const std::lock_guard lock(peersMutex);
    const auto found = peers.find(session.ConnectionId());
    return found == peers.end() ? nullptr : found->second;
}

}  // namespace tiravel::server
