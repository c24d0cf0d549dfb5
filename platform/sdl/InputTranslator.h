#pragma once

#include <optional>
#include <vector>

#include "platform/Input.h"
#include "platform/sdl/Viewport.h"

union SDL_Event;

namespace tiravel::sdl {

// Turns the window's events into the engine's input: the left mouse button (and touches, which SDL
// also reports as the mouse) press and release at layout positions, dragging with the button down or
// the wheel scrolls lists, Escape or the Android back key is the back key, Backspace and Enter edit text,
// typed text and Ctrl+V (the clipboard) go to the focused field; F12 asks for a screenshot. A window
// minimised or hidden is the app going to the background, restored or shown again its return.
class InputTranslator {
  public:
    struct Result {
        bool quit = false;
        bool redraw = false;         // the window was resized or uncovered
        bool screenshot = false;     // F12: the player wants a screenshot
        std::optional<bool> paused;  // the window went to the background (true) or came back (false)
    };

    Result Translate(const SDL_Event& event, const Viewport& viewport, std::vector<InputEvent>& out);

  private:
    bool buttonDown_ = false;
    bool dragging_ = false;
    Vec2 pressedAt_;    // window pixels
    Vec2 lastPointer_;  // window pixels
};

}  // namespace tiravel::sdl
