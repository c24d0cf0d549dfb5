#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace tiravel {

// Completions posted from any thread run on the main thread, in posting order, when the frame loop drains
// the queue before the next frame's updates. Work posted while draining waits for the next drain.
class MainThreadDispatcher {
  public:
    void Post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }

    std::size_t Drain() {
        std::vector<std::function<void()>> ready;
        {
            std::lock_guard lock(mutex_);
            ready.swap(queue_);
        }
        for (auto& work : ready) {
            work();
        }
        return ready.size();
    }

    bool HasPending() const {
        std::lock_guard lock(mutex_);
        return !queue_.empty();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
};

}  // namespace tiravel
