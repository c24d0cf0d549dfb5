/*
 * Keeps one peer in each session's serviceState and passes that session's requests to it, while
 * the peers share a single hub. Decoded requests go through OnRequest; OnPlainRequest takes
 * raise-event requests straight from their text and returns false for what it leaves alone.
 * FindRoom answers room lookups by waiting on the hub's callback, and is reachable through the
 * witness board from construction until destruction.
 */
#include "server/realtime/RealtimeService.h"

#include <future>

#include "wire/WireNames.h"

namespace tiravel::server {

// The parameter has been moved from by the time hub is built, hence this->settings; settings must
// stay declared before hub.
RealtimeService::RealtimeService(boost::asio::any_io_executor executor, RealtimeSettings settings,
                                 TokenCheck tokenCheck)
    : settings(std::move(settings)),
      tokenCheck(std::move(tokenCheck)),
      hub(executor, this->settings.limits, this->settings.witnessBoard, this->settings.leasing.get(),
          &this->settings.matches) {
    if (this->settings.witnessBoard != nullptr) {
        this->settings.witnessBoard->Offer(this);
    }
}

RealtimeService::~RealtimeService() {
    // Withdrawn in the destructor body, while hub still exists, because members are destroyed only
    // afterwards.
    if (settings.witnessBoard != nullptr) {
        settings.witnessBoard->Offer(nullptr);
    }
}

std::optional<WitnessedRoom> RealtimeService::FindRoom(const std::string& roomName) {
    // Shared with the callback, which may still run after the wait below has given up and this
    // frame is gone.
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
    session->serviceState = std::make_shared<RealtimePeer>(session, hub, settings, tokenCheck);
}

void RealtimeService::OnRequest(const std::shared_ptr<Session>& session, Request request) {
    if (auto* peer = static_cast<RealtimePeer*>(session->serviceState.get())) {
        peer->Handle(request);
    }
}

// admit runs at most once, and only on paths that return true; an event it refuses still counts as
// handled.
bool RealtimeService::OnPlainRequest(const std::shared_ptr<Session>& session, const PlainRequest& request,
                                     const std::function<bool()>& admit) {
    if (request.op != wire::RealtimeOp::kRaiseEvent) {
        return false;
    }
    if (auto* peer = static_cast<RealtimePeer*>(session->serviceState.get());
        peer != nullptr && peer->Forwarding()) {
        if (admit()) {
            peer->ForwardPlain(request);
        }
        return true;
    }
    std::optional<RaiseEventCommand> event = ReadPlainRaiseEvent(request.args, settings.limits);
    if (!event) {
        return false;
    }
    auto* peer = static_cast<RealtimePeer*>(session->serviceState.get());
    if (admit() && peer != nullptr) {
        peer->HandleEvent(request.id, std::move(*event));
    }
    return true;
}

// The peer holds its session: dropping it here ends the cycle.
void RealtimeService::OnClose(const std::shared_ptr<Session>& session) {
    // Emptying serviceState first makes a later request find no peer, while the local pointer
    // keeps this one alive through Close.
    const auto peer = std::static_pointer_cast<RealtimePeer>(std::exchange(session->serviceState, nullptr));
    if (peer != nullptr) {
        peer->Close();
    }
}

}  // namespace tiravel::server
