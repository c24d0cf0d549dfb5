/*
 * Maps connection ids to weak references under one mutex, so tracking a session does not keep it
 * alive. Closing and aborting act on a snapshot of strong references taken under the lock; waiting
 * depends on Remove, which signals when the map is empty.
 */
#include "server/SessionTracker.h"

#include <vector>

#include "server/Metrics.h"

namespace tiravel::server {

void SessionTracker::Add(const std::shared_ptr<Session>& session) {
    std::lock_guard lock(mutex);
    sessions[session->ConnectionId()] = session;
    Metrics().connectionsAccepted.Add();
    Metrics().connectionsOpen.Add(1);
}

void SessionTracker::Remove(std::uint64_t connectionId) {
    std::lock_guard lock(mutex);
    // A repeated Remove for one id erases nothing, so the gauge drops once.
    if (sessions.erase(connectionId) > 0) {
        Metrics().connectionsOpen.Add(-1);
    }
    if (sessions.empty()) {
        emptied.notify_all();
    }
}

std::size_t SessionTracker::Count() const {
    std::lock_guard lock(mutex);
    return sessions.size();
}

std::vector<std::shared_ptr<Session>> SessionTracker::OpenSessions() const {
    std::vector<std::shared_ptr<Session>> open;
    std::lock_guard lock(mutex);
    for (const auto& [id, weak] : sessions) {
        if (auto session = weak.lock()) {
            open.push_back(std::move(session));
        }
    }
    return open;
}

void SessionTracker::CloseAll(std::string_view reason) {
    // The snapshot's lock is released by now, so a session that ends up in Remove during Close
    // does not deadlock.
    for (const auto& session : OpenSessions()) {
        session->Close(reason);
    }
}

void SessionTracker::AbortAll() {
    for (const auto& session : OpenSessions()) {
        session->Abort();
    }
}

bool SessionTracker::WaitUntilEmpty(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    return emptied.wait_for(lock, timeout, [this] { return sessions.empty(); });
}

}  // namespace tiravel::server
