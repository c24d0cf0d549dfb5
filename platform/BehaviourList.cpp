/*
 * Keeps the members sorted by creation order so places are found by binary search, even while
 * ForEach is walking the list. Removal only blanks an entry, which keeps the indexes a running
 * pass relies on; Compact erases the blanks once no pass runs.
 */
#include "platform/BehaviourList.h"

#include <algorithm>

namespace tiravel {

std::vector<BehaviourList::Entry>::iterator BehaviourList::Find(std::uint64_t creationOrder) {
    return std::lower_bound(entries_.begin(), entries_.end(), creationOrder,
                            [](const Entry& entry, std::uint64_t order) { return entry.order < order; });
}

void BehaviourList::Add(Behaviour& behaviour, std::uint64_t creationOrder) {
    const auto place = Find(creationOrder);
    if (place != entries_.end() && place->order == creationOrder) {
        if (place->behaviour == nullptr) {
            place->behaviour = &behaviour;  // back into its own hole
            ++members_;
        }
        return;
    }
    const auto index = static_cast<std::size_t>(place - entries_.begin());
    entries_.insert(place, {creationOrder, &behaviour});
    ++members_;
    // With orders 3, 5, 9 and the pass at 5 (index 1), adding 4 shifts 5 to index 2 and the cursor
    // follows; adding 7 instead lands at index 2, still ahead of the pass.
    if (cursor_ != kNoPass && index <= cursor_) {
        ++cursor_;  // the pass stays on the member it is visiting
    }
}

void BehaviourList::Remove(std::uint64_t creationOrder) {
    const auto place = Find(creationOrder);
    if (place != entries_.end() && place->order == creationOrder && place->behaviour != nullptr) {
        place->behaviour = nullptr;
        --members_;
        hasHoles_ = true;
    }
}

void BehaviourList::Compact() {
    if (hasHoles_ && cursor_ == kNoPass) {
        std::erase_if(entries_, [](const Entry& entry) { return entry.behaviour == nullptr; });
        hasHoles_ = false;
    }
}

}  // namespace tiravel
