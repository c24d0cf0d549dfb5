/*
 * Handles one SDL event per call: what the player does goes into `out` as at most one input event,
 * while quit, redraw, screenshot and pause are returned as flags for the caller. The button, drag
 * and pointer state carries over between calls, so events must come in the order SDL delivered
 * them. Positions are remembered in window pixels and converted only when an event is emitted,
 * with the viewport passed to that call.
 */
#include "platform/sdl/InputTranslator.h"

#include <SDL2/SDL.h>

#include <cmath>

namespace tiravel::sdl {
namespace {

// A press that moves less than this many window pixels is a click, not a drag.
constexpr float kDragThreshold = 8;
// Layout units one notch of the wheel scrolls.
constexpr float kWheelStep = 90;

Vec2 PointOf(int x, int y) {
    return {static_cast<float>(x), static_cast<float>(y)};
}

}  // namespace

InputTranslator::Result InputTranslator::Translate(const SDL_Event& event, const Viewport& viewport,
                                                   std::vector<InputEvent>& out) {
    Result result;
    switch (event.type) {
        case SDL_QUIT:
            result.quit = true;
            break;
        case SDL_WINDOWEVENT:
            result.redraw = event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                            event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                            event.window.event == SDL_WINDOWEVENT_RESTORED;
            // Other window events leave `paused` empty, which means no change rather than "not
            // paused". A restore sets both `redraw` and `paused` = false.
            if (event.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                event.window.event == SDL_WINDOWEVENT_HIDDEN) {
                result.paused = true;
            } else if (event.window.event == SDL_WINDOWEVENT_RESTORED ||
                       event.window.event == SDL_WINDOWEVENT_SHOWN) {
                result.paused = false;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                buttonDown_ = true;
                dragging_ = false;
                // Both points start at the press, so the first move is measured from there and not
                // from an older pointer position.
                pressedAt_ = lastPointer_ = PointOf(event.button.x, event.button.y);
                out.emplace_back(PointerDown{viewport.ToLayout(pressedAt_)});
            }
            break;
        case SDL_MOUSEBUTTONUP:
            // A release counts only after a press seen here, so a lone button-up emits no
            // PointerUp.
            if (event.button.button == SDL_BUTTON_LEFT && buttonDown_) {
                buttonDown_ = false;
                lastPointer_ = PointOf(event.button.x, event.button.y);
                out.emplace_back(PointerUp{viewport.ToLayout(lastPointer_)});
            }
            break;
        case SDL_MOUSEMOTION: {
            const Vec2 at = PointOf(event.motion.x, event.motion.y);
            if (buttonDown_) {
                const Vec2 moved = at - pressedAt_;
                // Once set, the drag lasts until the next press, even if the pointer returns to
                // its start. Moving 5 across and 6 down (7.8 pixels) is still a click; 6 and 6
                // (8.5) is a drag.
                dragging_ = dragging_ || std::hypot(moved.x, moved.y) >= kDragThreshold;
                if (dragging_ && at.y != lastPointer_.y) {
                    // Scrolls by the step since the last motion, not since the press: pressed at y
                    // 100, moved to 105 and then 110, only the second move scrolls, by -5 / scale.
                    // The position stays the press point, wherever the pointer has gone.
                    out.emplace_back(
                        Scroll{viewport.ToLayout(pressedAt_), (lastPointer_.y - at.y) / viewport.scale});
                }
            }
            // Updated with the button up too, because wheel events take their position from here.
            lastPointer_ = at;
            break;
        }
        case SDL_MOUSEWHEEL:
            if (event.wheel.y != 0) {
                out.emplace_back(
                    Scroll{viewport.ToLayout(lastPointer_), -static_cast<float>(event.wheel.y) * kWheelStep});
            }
            break;
        case SDL_KEYDOWN:
            switch (event.key.keysym.sym) {
                case SDLK_ESCAPE:
                case SDLK_AC_BACK:
                    out.emplace_back(KeyPress{Key::Back});
                    break;
                case SDLK_BACKSPACE:
                    out.emplace_back(KeyPress{Key::Backspace});
                    break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    out.emplace_back(KeyPress{Key::Enter});
                    break;
                case SDLK_F12:
                    result.screenshot = true;
                    break;
                case SDLK_v:
                    // Without Ctrl nothing is emitted here, since a typed v arrives as
                    // SDL_TEXTINPUT. SDL hands over ownership of the clipboard string, hence the
                    // SDL_free.
                    if ((event.key.keysym.mod & KMOD_CTRL) != 0 && SDL_HasClipboardText()) {
                        char* pasted = SDL_GetClipboardText();
                        out.emplace_back(TextEntered{pasted});
                        SDL_free(pasted);
                    }
                    break;
                default:
                    break;
            }
            break;
        case SDL_TEXTINPUT:
            out.emplace_back(TextEntered{event.text.text});
            break;
        default:
            break;
    }
    return result;
}

}  // namespace tiravel::sdl
