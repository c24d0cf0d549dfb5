/*
 * Finds a scene object by name through a depth-first walk that never tests whether an object is
 * shown.
 */
#include "core/Settings.h"

#include "platform/Engine.h"

namespace tiravel {
namespace {

// An object is tested before its children, so a parent wins over a descendant of the same name.
GameObject* FindBelow(GameObject& object, std::string_view name) {
    if (object.name() == name) {
        return &object;
    }
    for (std::size_t i = 0; i < object.childCount(); ++i) {
        if (GameObject* found = FindBelow(object.GetChild(i), name)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

GameObject* Settings::FindIncludingHidden(Engine& engine, std::string_view name) {
    GameObject* found = nullptr;
    engine.ForEachRoot([&](GameObject& root) {
        // The walk visits the remaining roots after a match; this test keeps the first one.
        if (found == nullptr) {
            found = FindBelow(root, name);
        }
    });
    return found;
}

}  // namespace tiravel
