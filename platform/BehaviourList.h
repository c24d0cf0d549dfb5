#pragma once

#include <cstdint>
#include <vector>

namespace tiravel {

class Behaviour;

// The behaviours one lifecycle hook calls, in the order they were created. Members come and go only when a
// behaviour is created, destroyed, activated, deactivated, enabled, disabled or started, never per frame.
// A pass sees the changes made during it: a member removed before its turn is skipped, one added after the
// pass's position is visited in its place. Removal leaves a hole that Compact closes between passes.
class BehaviourList {
  public:
    void Add(Behaviour& behaviour, std::uint64_t creationOrder);
    void Remove(std::uint64_t creationOrder);
    bool empty() const { return members_ == 0; }

    // Calls `visit` for every member created before `createdBefore`, in creation order.
    template <class Visit>
    void ForEach(std::uint64_t createdBefore, Visit visit) {
        for (cursor_ = 0; cursor_ < entries_.size() && entries_[cursor_].order < createdBefore; ++cursor_) {
            if (Behaviour* member = entries_[cursor_].behaviour) {
                visit(*member);
            }
        }
        cursor_ = kNoPass;
    }

    template <class Predicate>
    bool AnyOf(Predicate holds) const {
        for (const Entry& entry : entries_) {
            if (entry.behaviour != nullptr && holds(*entry.behaviour)) {
                return true;
            }
        }
        return false;
    }

    void Compact();

  private:
    struct Entry {
        std::uint64_t order;
        Behaviour* behaviour;  // nullptr: a hole left by a removal
    };
    static constexpr std::size_t kNoPass = static_cast<std::size_t>(-1);

    std::vector<Entry>::iterator Find(std::uint64_t creationOrder);

    std::vector<Entry> entries_;
    std::size_t members_ = 0;
    bool hasHoles_ = false;
    std::size_t cursor_ = kNoPass;
};

}  // namespace tiravel
