/*
 * Gives objects their registry slots, reusing the most recently freed one first, and retires ids
 * when objects go.
 */
#include "platform/Object.h"

namespace tiravel {

ObjectId ObjectRegistry::Register(Object* object) {
    if (slots_.empty()) {
        slots_.emplace_back();  // the reserved slot 0
    }
    std::uint32_t index;
    if (freeSlots_.empty()) {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    } else {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    }
    slots_[index].object = object;
    return {index, slots_[index].generation};
}

void ObjectRegistry::Unregister(ObjectId id) {
    if (!IsLive(id)) {
        return;
    }
    slots_[id.index].object = nullptr;
    // Ends every copy of the id: after {3, 1} the next object in slot 3 gets {3, 2}.
    ++slots_[id.index].generation;
    freeSlots_.push_back(id.index);
}

}  // namespace tiravel
