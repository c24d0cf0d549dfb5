#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Object.h"

namespace tiravel {

using TimerId = std::uint64_t;
using Micros = std::int64_t;

inline constexpr Micros ToMicros(double seconds) {
    return static_cast<Micros>(seconds * 1e6 + (seconds >= 0 ? 0.5 : -0.5));
}
inline constexpr double ToSeconds(Micros micros) {
    return static_cast<double>(micros) / 1e6;
}

// Pending timed calls, each addressed by (owner, name). A call whose time has come runs in the pass that
// reaches its time; a call added during a pass runs on a later pass at the earliest, and one cancelled during
// a pass does not run. A step returns the delay before it runs again, counted from the time it was due (so a
// repeat keeps its rhythm however late the pass that ran it), or nothing when it is finished.
class Scheduler {
  public:
    using Step = std::function<std::optional<Micros>()>;

    TimerId Schedule(ObjectId owner, std::string name, Micros due, Step step);
    void Cancel(TimerId timer);
    void Cancel(ObjectId owner, std::string_view name);
    // Every call of the owner that has a name (its delayed calls, not its routines).
    void CancelNamed(ObjectId owner);
    void CancelAll(ObjectId owner);
    bool IsPending(ObjectId owner, std::string_view name) const;
    std::size_t PendingCount() const { return queue_.size(); }
    std::optional<Micros> NextDue() const;

    void RunDue(Micros now);

  private:
    struct Key {
        Micros due;
        std::uint64_t sequence;
        friend auto operator<=>(const Key&, const Key&) = default;
    };
    struct Entry {
        TimerId id;
        ObjectId owner;
        std::string name;
        Step step;
    };
    struct OwnerHash {
        std::size_t operator()(ObjectId id) const {
            return std::hash<std::uint64_t>{}((std::uint64_t{id.generation} << 32) | id.index);
        }
    };
    using Queue = std::map<Key, Entry>;

    void Insert(Micros due, Entry entry);
    Queue::iterator FirstRunnable(Micros now, std::uint64_t passStart);
    // Cancels the owner's calls for which `matches` holds, the running one included.
    template <class Matches>
    void CancelOwned(ObjectId owner, Matches matches);
    Entry Remove(Queue::iterator position);

    Queue queue_;
    std::unordered_map<TimerId, Key> keys_;
    std::unordered_map<ObjectId, std::vector<TimerId>, OwnerHash> byOwner_;
    // The entry whose step is running: it is out of the tables while it runs, so a cancel that names it
    // is remembered here and keeps it from being scheduled again.
    const Entry* running_ = nullptr;
    bool runningCancelled_ = false;
    std::uint64_t nextSequence_ = 0;
    TimerId nextTimer_ = 1;
};

}  // namespace tiravel
