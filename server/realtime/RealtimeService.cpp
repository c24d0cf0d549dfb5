#include "server/realtime/RealtimeService.h"

namespace tiravel::server {

RealtimeService::RealtimeService(boost::asio::any_io_executor executor, RealtimeSettings settings,
                                 TokenCheck tokenCheck)
    : settings(std::move(settings)),
      tokenCheck(std::move(tokenCheck)),
      hub(executor, this->settings.limits) {}

void RealtimeService::OnOpen(const std::shared_ptr<Session>& session) {
    session->SetIdleTimeout(settings.idleTimeout);
    auto peer = std::make_shared<RealtimePeer>(session, hub, settings, tokenCheck);
    const std::lock_guard lock(peersMutex);
    peers.insert_or_assign(session->ConnectionId(), std::move(peer));
}

void RealtimeService::OnRequest(const std::shared_ptr<Session>& session, Request request) {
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
    peer->Close();
}

std::shared_ptr<RealtimePeer> RealtimeService::PeerOf(const Session& session) {
    const std::lock_guard lock(peersMutex);
    const auto found = peers.find(session.ConnectionId());
    return found == peers.end() ? nullptr : found->second;
}

}  // namespace tiravel::server
