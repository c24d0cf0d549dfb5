#pragma once

#include "platform/GameObject.h"

namespace tiravel::sdl::testing {

// The wheel as the player reads it: the sector whose label stands highest, under the pointer at the top;
// -1 when no label is shown. `labels` holds a label per sector.
inline int SectorUnderPointer(const GameObject& labels) {
    int best = -1;
    float highest = 1e9f;
    for (std::size_t k = 0; k < labels.childCount(); ++k) {
        const GameObject& label = labels.GetChild(k);
        if (label.activeInHierarchy() && label.transform().anchoredPosition.y < highest) {
            highest = label.transform().anchoredPosition.y;
            best = static_cast<int>(k);
        }
    }
    return best;
}

}  // namespace tiravel::sdl::testing
