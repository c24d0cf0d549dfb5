#include "platform/Object.h"

namespace tiravel {

std::vector<ObjectRegistry::Slot>& ObjectRegistry::Slots() {
    static std::vector<Slot> slots(1);  // slot 0 stays empty so a default id never resolves
    return slots;
}

std::vector<std::uint32_t>& ObjectRegistry::FreeSlots() {
    static std::vector<std::uint32_t> free;
    return free;
}

ObjectId ObjectRegistry::Register(Object* object) {
    auto& slots = Slots();
    auto& free = FreeSlots();
    std::uint32_t index;
    if (free.empty()) {
        index = static_cast<std::uint32_t>(slots.size());
        slots.push_back({});
    } else {
        index = free.back();
        free.pop_back();
    }
    slots[index].object = object;
    return {index, slots[index].generation};
}

void ObjectRegistry::Unregister(ObjectId id) {
    auto& slots = Slots();
    if (Resolve(id) == nullptr) {
        return;
    }
    slots[id.index].object = nullptr;
    ++slots[id.index].generation;
    FreeSlots().push_back(id.index);
}

Object* ObjectRegistry::Resolve(ObjectId id) {
    const auto& slots = Slots();
    if (id.index == 0 || id.index >= slots.size() || slots[id.index].generation != id.generation) {
        return nullptr;
    }
    return slots[id.index].object;
}

std::size_t ObjectRegistry::LiveCount() {
    return Slots().size() - 1 - FreeSlots().size();
}

}  // namespace tiravel
