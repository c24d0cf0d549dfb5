/*
 * Counts events per key in windows that open with the key's first event. The public methods take
 * the mutex and then call Current, which starts a fresh window when needed; Current and
 * DropEndedWindows rely on that lock being held.
 */
#include "server/AttemptLimiter.h"

namespace tiravel::server {

AttemptLimiter::AttemptLimiter(const Clock& clock, int maxPerWindow, std::chrono::seconds window)
    : clock(clock), maxPerWindow(maxPerWindow), window(window) {}

AttemptLimiter::Window& AttemptLimiter::Current(const std::string& key) {
    const Clock::TimePoint now = clock.Now();
    // Dropping comes before the lookup, since erasing afterwards could remove the entry that the
    // returned reference points to.
    if (windows.size() >= dropThreshold) {
        DropEndedWindows();
    }
    Window& current = windows[key];
    // A count of 0 restarts the window, so merely asking IsBlocked does not start the clock.
    if (current.count == 0 || now - current.start >= window) {
        current = Window{now, 0};
    }
    return current;
}

void AttemptLimiter::DropEndedWindows() {
    const Clock::TimePoint now = clock.Now();
    std::erase_if(windows, [&](const auto& entry) { return now - entry.second.start >= window; });
    // Keep dropping cheap when most keys are live.
    dropThreshold = std::max<std::size_t>(1024, windows.size() * 2);
}

bool AttemptLimiter::TryCount(const std::string& key) {
    std::lock_guard lock(mutex);
    Window& current = Current(key);
    if (current.count >= maxPerWindow) {
        return false;
    }
    ++current.count;
    return true;
}

void AttemptLimiter::Count(const std::string& key) {
    std::lock_guard lock(mutex);
    ++Current(key).count;
}

bool AttemptLimiter::IsBlocked(const std::string& key) {
    std::lock_guard lock(mutex);
    return Current(key).count >= maxPerWindow;
}

}  // namespace tiravel::server
