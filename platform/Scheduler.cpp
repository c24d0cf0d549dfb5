/*
 * Runs timed calls in order of due time, then of insertion. Insert enters a call in the queue, in
 * the id-to-key index and in its owner's id list, and Remove takes it out of all three, so the
 * tables agree only while changes go through this pair. RunDue lifts a call out before running its
 * step and inserts it again when the step returns a delay.
 */
#include "platform/Scheduler.h"

#include <algorithm>

namespace tiravel {

TimerId Scheduler::Schedule(ObjectId owner, std::string name, Micros due, Step step) {
    const TimerId id = nextTimer_++;
    Insert(due, {id, owner, std::move(name), std::move(step)});
    return id;
}

void Scheduler::Insert(Micros due, Entry entry) {
    // The sequence keeps keys unique when due times are equal. A repeat gets a new one and so runs
    // behind calls already waiting for the same time.
    const Key key{due, nextSequence_++};
    keys_.emplace(entry.id, key);
    byOwner_[entry.owner].push_back(entry.id);
    queue_.emplace(key, std::move(entry));
}

Scheduler::Entry Scheduler::Remove(Queue::iterator position) {
    // Moved out before the erase destroys the node; the id and owner used below come from this
    // copy.
    Entry entry = std::move(position->second);
    queue_.erase(position);
    keys_.erase(entry.id);
    const auto owned = byOwner_.find(entry.owner);
    std::erase(owned->second, entry.id);
    if (owned->second.empty()) {
        byOwner_.erase(owned);
    }
    return entry;
}

template <class Matches>
void Scheduler::CancelOwned(ObjectId owner, Matches matches) {
    if (running_ != nullptr && running_->owner == owner && matches(*running_)) {
        runningCancelled_ = true;
    }
    const auto owned = byOwner_.find(owner);
    if (owned == byOwner_.end()) {
        return;
    }
    // A copy, because Remove erases from the owner's vector and drops it altogether with the last
    // id.
    const std::vector<TimerId> ids = owned->second;
    for (const TimerId id : ids) {
        const auto entry = queue_.find(keys_.at(id));
        if (matches(entry->second)) {
            Remove(entry);
        }
    }
}

void Scheduler::Cancel(TimerId timer) {
    if (running_ != nullptr && running_->id == timer) {
        runningCancelled_ = true;
    }
    if (const auto key = keys_.find(timer); key != keys_.end()) {
        Remove(queue_.find(key->second));
    }
}

void Scheduler::Cancel(ObjectId owner, std::string_view name) {
    CancelOwned(owner, [name](const Entry& entry) { return entry.name == name; });
}

void Scheduler::CancelNamed(ObjectId owner) {
    CancelOwned(owner, [](const Entry& entry) { return !entry.name.empty(); });
}

void Scheduler::CancelAll(ObjectId owner) {
    CancelOwned(owner, [](const Entry&) { return true; });
}

bool Scheduler::IsPending(ObjectId owner, std::string_view name) const {
    const auto owned = byOwner_.find(owner);
    if (owned == byOwner_.end()) {
        return false;
    }
    return std::any_of(owned->second.begin(), owned->second.end(),
                       [&](TimerId id) { return queue_.at(keys_.at(id)).name == name; });
}

std::optional<Micros> Scheduler::NextDue() const {
    if (queue_.empty()) {
        return std::nullopt;
    }
    return queue_.begin()->first.due;
}

// Passes over entries inserted since the pass began. With passStart 5, a due entry of sequence 6
// is skipped and one of sequence 3 behind it is returned.
Scheduler::Queue::iterator Scheduler::FirstRunnable(Micros now, std::uint64_t passStart) {
    for (auto it = queue_.begin(); it != queue_.end() && it->first.due <= now; ++it) {
        if (it->first.sequence < passStart) {
            return it;
        }
    }
    return queue_.end();
}

void Scheduler::RunDue(Micros now) {
    const std::uint64_t passStart = nextSequence_;
    // Searched afresh after each step, since the step may have cancelled the entry that a kept
    // iterator points to.
    for (auto it = FirstRunnable(now, passStart); it != queue_.end(); it = FirstRunnable(now, passStart)) {
        const Micros due = it->first.due;
        Entry entry = Remove(it);
        running_ = &entry;
        runningCancelled_ = false;
        const std::optional<Micros> again = entry.step();
        running_ = nullptr;
        if (again && !runningCancelled_) {
            // A call due at 1000 that returns 500 is next due at 1500, even if this pass ran at
            // 1800. A negative delay counts as 0. The entry keeps its id, so the caller's TimerId
            // still cancels it.
            Insert(due + std::max<Micros>(0, *again), std::move(entry));
        }
    }
}

}  // namespace tiravel
