#pragma once

#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Text.h"

namespace tiravel::ui {

// Small conveniences over optional screen references: a reference whose object is gone does nothing.

template <class T>
T* ComponentOf(const Handle<GameObject>& object) {
    return object ? object->GetComponent<T>() : nullptr;
}

inline void Show(const Handle<GameObject>& object, bool visible) {
    if (object) {
        object->SetActive(visible);
    }
}

// The label of the object, or of its first descendant that has one.
inline void SetLabel(const Handle<GameObject>& object, const std::string& text) {
    if (object) {
        if (auto* label = object->GetComponentInChildren<Text>(true)) {
            label->text = text;
        }
    }
}

// Entry `index` of a list of references; absent past its end.
inline Handle<GameObject> At(const std::vector<Handle<GameObject>>& list, std::size_t index) {
    return index < list.size() ? list[index] : Handle<GameObject>();
}

}  // namespace tiravel::ui
