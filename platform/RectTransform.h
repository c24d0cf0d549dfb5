#pragma once

#include "platform/Math.h"

namespace tiravel {

// Where an object sits: its centre relative to its parent's centre, its size and its scale, all in the
// reference layout. Draw order is the order of siblings (GameObject::SetAsLastSibling and friends).
struct RectTransform {
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100, 100};
    Vec2 localScale{1, 1};
    // Degrees clockwise on the screen about the centre. It turns the object's own picture (a wheel); its
    // children and its label keep their places, which a behaviour sets itself when they should follow.
    float rotation = 0;
};

}  // namespace tiravel
