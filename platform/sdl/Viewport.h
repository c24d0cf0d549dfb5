#pragma once

#include <algorithm>

#include "platform/Math.h"

namespace tiravel::sdl {

// How the 1080 x 1920 reference layout sits in a window of any size: scaled as large as fits, centred,
// with bars on the sides that are too long (letterboxing).
struct Viewport {
    float scale = 1;
    Vec2 offset;      // window pixels of the layout's top-left corner
    Vec2 windowSize;  // in pixels

    static Viewport Fit(Vec2 window) {
        Viewport viewport;
        viewport.windowSize = window;
        viewport.scale = std::min(window.x / kReferenceLayout.x, window.y / kReferenceLayout.y);
        viewport.offset = (window - kReferenceLayout * viewport.scale) * 0.5f;
        return viewport;
    }

    Vec2 ToWindow(Vec2 layout) const { return offset + layout * scale; }
    Vec2 ToLayout(Vec2 window) const { return (window - offset) * (1.0f / scale); }
    bool Shows(Vec2 layout) const {
        return layout.x >= 0 && layout.y >= 0 && layout.x <= kReferenceLayout.x &&
               layout.y <= kReferenceLayout.y;
    }
};

}  // namespace tiravel::sdl
