#pragma once

#include <vector>

#include "platform/GameObject.h"
#include "platform/Object.h"

namespace tiravel {

// The pawn objects of one place of the board.
struct MultiDimensionalObject {
    std::vector<Handle<GameObject>> objectsArray;
};

}  // namespace tiravel
