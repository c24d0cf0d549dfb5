#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "server/Session.h"

namespace tiravel::server {

// Knows every open WebSocket session, so that a shutdown can close them all and wait for them.
class SessionTracker {
  public:
    std::uint64_t NextConnectionId() { return ++lastConnectionId; }

    void Add(const std::shared_ptr<Session>& session);
    void Remove(std::uint64_t connectionId);
    std::size_t Count() const;

    void CloseAll(std::string_view reason);
    void AbortAll();
    // Waits until every session has ended or the timeout passes; true when all ended.
    bool WaitUntilEmpty(std::chrono::milliseconds timeout);

  private:
    std::vector<std::shared_ptr<Session>> OpenSessions() const;

    std::atomic<std::uint64_t> lastConnectionId{0};
    mutable std::mutex mutex;
    std::condition_variable emptied;
    std::unordered_map<std::uint64_t, std::weak_ptr<Session>> sessions;
};

}  // namespace tiravel::server
