#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "platform/Object.h"

namespace tiravel {

// Completions posted from any thread run on the main thread, in posting order, when the frame loop drains
// the queue before the next frame's updates. Work posted while draining waits for the next drain.
//
// Every post names its owner, the runtime object whose state the work touches (the service that answers,
// the seat that asked). Work whose owner has been destroyed by the time of the drain is dropped, not run.
// Post only copies the owner's id, so it is safe from any thread; the owner is looked up on the main thread.
class MainThreadDispatcher {
  public:
    using Work = std::function<void()>;

    void Post(ObjectId owner, Work work) {
        std::lock_guard lock(mutex_);
        queue_.push_back({owner, std::move(work)});
    }
    void Post(const Object& owner, Work work) { Post(owner.id(), std::move(work)); }

    // Runs the work of owners still alive; returns how many ran.
    std::size_t Drain() {
        std::vector<Pending> ready;
        {
            std::lock_guard lock(mutex_);
            ready.swap(queue_);
        }
        std::size_t ran = 0;
        for (auto& pending : ready) {
            if (ObjectRegistry::Resolve(pending.owner) != nullptr) {
                pending.work();
                ++ran;
            }
        }
        return ran;
    }

    // Forgets the work of owners that are gone without running it: what it holds (a connection, say) is
    // released now, while what that needs still exists, and not when the dispatcher itself goes.
    void DropWorkOfDeadOwners() {
        std::vector<Pending> dropped;
        {
            std::lock_guard lock(mutex_);
            std::erase_if(queue_, [&](Pending& pending) {
                if (ObjectRegistry::Resolve(pending.owner) != nullptr) {
                    return false;
                }
                dropped.push_back(std::move(pending));
                return true;
            });
        }
    }

    bool HasPending() const {
        std::lock_guard lock(mutex_);
        return !queue_.empty();
    }

  private:
    struct Pending {
        ObjectId owner;
        Work work;
    };

    mutable std::mutex mutex_;
    std::vector<Pending> queue_;
};

}  // namespace tiravel
