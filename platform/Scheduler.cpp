#include "platform/Scheduler.h"

#include <algorithm>
#include <vector>

namespace tiravel {

TimerId Scheduler::Schedule(ObjectId owner, std::string name, Micros due, Step step) {
    const TimerId id = nextTimer_++;
    Insert(due, {id, owner, std::move(name), std::move(step)});
    return id;
}

void Scheduler::Insert(Micros due, Entry entry) {
    const Key key{due, nextSequence_++};
    keys_[entry.id] = key;
    entries_.emplace(key, std::move(entry));
}

void Scheduler::CancelWhere(const std::function<bool(const Entry&)>& matches) {
    if (running_ != nullptr && matches(*running_)) {
        runningCancelled_ = true;
    }
    std::erase_if(entries_, [&](const auto& item) {
        if (matches(item.second)) {
            keys_.erase(item.second.id);
            return true;
        }
        return false;
    });
}

void Scheduler::Cancel(TimerId timer) {
    CancelWhere([&](const Entry& entry) { return entry.id == timer; });
}

void Scheduler::Cancel(ObjectId owner, std::string_view name) {
    CancelWhere([&](const Entry& entry) { return entry.owner == owner && entry.name == name; });
}

void Scheduler::CancelNamed(ObjectId owner) {
    CancelWhere([&](const Entry& entry) { return entry.owner == owner && !entry.name.empty(); });
}

void Scheduler::CancelAll(ObjectId owner) {
    CancelWhere([&](const Entry& entry) { return entry.owner == owner; });
}

bool Scheduler::IsPending(ObjectId owner, std::string_view name) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& item) {
        return item.second.owner == owner && item.second.name == name;
    });
}

std::optional<Micros> Scheduler::NextDue() const {
    if (entries_.empty()) {
        return std::nullopt;
    }
    return entries_.begin()->first.due;
}

std::map<Scheduler::Key, Scheduler::Entry>::iterator Scheduler::FirstRunnable(Micros now,
                                                                              std::uint64_t passStart) {
    for (auto it = entries_.begin(); it != entries_.end() && it->first.due <= now; ++it) {
        if (it->first.sequence < passStart) {
            return it;
        }
    }
    return entries_.end();
}

void Scheduler::RunDue(Micros now) {
    const std::uint64_t passStart = nextSequence_;
    for (auto it = FirstRunnable(now, passStart); it != entries_.end(); it = FirstRunnable(now, passStart)) {
        Entry entry = std::move(it->second);
        entries_.erase(it);
        keys_.erase(entry.id);
        running_ = &entry;
        runningCancelled_ = false;
        const std::optional<Micros> again = entry.step();
        running_ = nullptr;
        if (again && !runningCancelled_) {
            Insert(now + std::max<Micros>(0, *again), std::move(entry));
        }
    }
}

}  // namespace tiravel
