#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/Clock.h"

namespace tiravel::server {

// Counts events per key in fixed windows (sign-in attempts per address, failed passwords per
// account). Thread-safe. Keys whose window has ended are dropped as the map grows.
class AttemptLimiter {
  public:
    AttemptLimiter(const Clock& clock, int maxPerWindow, std::chrono::seconds window);

    // Counts one event for `key`; false, and nothing counted, when the key is at its limit.
    bool TryCount(const std::string& key);
    // Counts one event even past the limit.
    void Count(const std::string& key);
    bool IsBlocked(const std::string& key);

  private:
    struct Window {
        Clock::TimePoint start;
        int count = 0;
    };

    Window& Current(const std::string& key);
    void DropEndedWindows();

    const Clock& clock;
    int maxPerWindow;
    std::chrono::seconds window;
    std::mutex mutex;
    std::unordered_map<std::string, Window> windows;
    std::size_t dropThreshold = 1024;
};

}  // namespace tiravel::server
