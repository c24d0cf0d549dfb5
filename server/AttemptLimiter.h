#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/AttemptCounter.h"
#include "server/Clock.h"

namespace tiravel::server {

// Counts events per key in fixed windows, in this process's memory. Keys whose window has ended are
// dropped as the map grows.
class AttemptLimiter final : public AttemptCounter {
  public:
    AttemptLimiter(const Clock& clock, int maxPerWindow, std::chrono::seconds window);

    bool TryCount(const std::string& key) override;
    void Count(const std::string& key) override;
    bool IsBlocked(const std::string& key) override;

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
