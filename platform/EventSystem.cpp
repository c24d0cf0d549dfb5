/*
 * Takes a frame's input in order and hands each event to the handler for its type. Press and
 * release both find their widget with Pick and PressTarget, so the two results can be compared.
 * pressed_ lasts from press to release and focused_ until the focus moves, both possibly over
 * several frames. They are handles, so a widget destroyed in between reads as absent.
 */
#include "platform/EventSystem.h"

#include <cmath>

#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/ScrollList.h"
#include "platform/Text.h"
#include "platform/Toggle.h"

namespace tiravel {
namespace {

// Tests against half the scaled size on each side of the centre, edges included: a 340 by 130
// object at scale 1 reaches 170 across and 65 up and down. The absolute values keep this right for
// a negative, mirroring scale.
bool Contains(const GameObject& object, Vec2 point) {
    const Vec2 centre = object.WorldPosition();
    const Vec2 scale = object.WorldScale();
    const Vec2 half = object.transform().sizeDelta * scale * 0.5f;
    return std::abs(point.x - centre.x) <= std::abs(half.x) &&
           std::abs(point.y - centre.y) <= std::abs(half.y);
}

// A picture or text that catches the pointer but belongs to no widget still blocks what lies
// beneath it.
bool CatchesPointer(const GameObject& object) {
    const auto* image = object.GetComponent<Image>();
    const auto* text = object.GetComponent<Text>();
    return (image && image->raycastTarget) || (text && text->raycastTarget) ||
           object.GetComponent<Button>() || object.GetComponent<Toggle>() ||
           object.GetComponent<InputField>();
}

// Topmost first: later siblings and children are drawn over earlier ones.
GameObject* PickIn(GameObject& object, Vec2 point) {
    if (!object.activeInHierarchy()) {
        return nullptr;
    }
    // A scrolling list shows its items only inside its own rectangle; outside it they take no presses.
    if (object.GetComponent<ScrollList>() != nullptr && !Contains(object, point)) {
        return nullptr;
    }
    // Testing before decrementing suits the unsigned index: three children give 2, 1, 0, and none
    // give no turn. Children are tried before the object's own rectangle, so one that sticks out
    // of its parent can still be hit.
    for (std::size_t i = object.childCount(); i-- > 0;) {
        if (GameObject* hit = PickIn(object.GetChild(i), point)) {
            return hit;
        }
    }
    return CatchesPointer(object) && Contains(object, point) ? &object : nullptr;
}

// Climbs from what was hit to the nearest widget, so a press on a button's label counts for the
// button.
GameObject* PressTarget(GameObject* hit) {
    for (GameObject* up = hit; up != nullptr; up = up->parent()) {
        if (up->GetComponent<Button>() || up->GetComponent<Toggle>() || up->GetComponent<InputField>()) {
            return up;
        }
    }
    return nullptr;
}

}  // namespace

GameObject* EventSystem::Pick(Vec2 point) const {
    GameObject* topmost = nullptr;
    engine_.ForEachRoot([&](GameObject& root) {
        if (GameObject* hit = PickIn(root, point)) {
            topmost = hit;  // later roots are drawn on top
        }
    });
    return topmost;
}

void EventSystem::Dispatch(std::span<const InputEvent> events, InputState& state) {
    // Cleared even when no events came, so a key is seen for one frame only.
    state.keysThisFrame_.clear();
    for (const InputEvent& event : events) {
        std::visit(
            [&](const auto& e) {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, PointerDown>) {
                    OnPointerDown(e.position);
                } else if constexpr (std::is_same_v<E, PointerUp>) {
                    OnPointerUp(e.position);
                } else if constexpr (std::is_same_v<E, Scroll>) {
                    OnScroll(e);
                } else if constexpr (std::is_same_v<E, KeyPress>) {
                    state.keysThisFrame_.push_back(e.key);
                    OnKey(e.key);
                } else if (InputField* field = focused_.Get()) {
                    // Typed text is the one kind left here; without a focused field it is dropped.
                    field->Type(e.text);
                }
            },
            event);
    }
}

void EventSystem::OnPointerDown(Vec2 point) {
    GameObject* target = PressTarget(Pick(point));
    pressed_ = target;
    if (target == nullptr) {
        // A press on no widget ends editing at once. On a widget, the focus changes only at the
        // release.
        Focus(nullptr);
        return;
    }
    if (auto* button = target->GetComponent<Button>()) {
        button->isHeld = button->CanPress();
    }
}

void EventSystem::OnPointerUp(Vec2 point) {
    GameObject* target = pressed_.Get();
    // Forgotten before any handler runs, so each release ends its press whatever comes of it.
    pressed_.Reset();
    if (target == nullptr) {
        return;
    }
    auto* button = target->GetComponent<Button>();
    if (button) {
        // Comes before the test below, so that sliding off a button and letting go doesn't leave
        // it held.
        button->isHeld = false;
    }
    if (PressTarget(Pick(point)) != target) {
        return;  // released elsewhere: no press
    }
    if (auto* field = target->GetComponent<InputField>()) {
        Focus(field->interactable ? field : nullptr);
    } else if (auto* toggle = target->GetComponent<Toggle>()) {
        // The focus goes first, so the edited field reports its text before the toggle's action
        // runs; the button branch does the same.
        Focus(nullptr);
        toggle->Press();
    } else if (button) {
        Focus(nullptr);
        button->Press();
    }
}

void EventSystem::OnScroll(const Scroll& scroll) {
    // The innermost list around the topmost hit scrolls, and lists further out stay still. Where
    // nothing catches the pointer, nothing scrolls.
    for (GameObject* up = Pick(scroll.position); up != nullptr; up = up->parent()) {
        if (auto* list = up->GetComponent<ScrollList>()) {
            list->ScrollBy(scroll.delta);
            return;
        }
    }
}

void EventSystem::OnKey(Key key) {
    InputField* field = focused_.Get();
    if (field == nullptr) {
        return;
    }
    if (key == Key::Backspace) {
        field->Backspace();
    } else if (key == Key::Enter) {
        // Enter finishes the edit: losing the focus is what fires onEndEdit.
        Focus(nullptr);
    }
}

void EventSystem::Focus(InputField* field) {
    InputField* previous = focused_.Get();
    // Pressing the field that already has the focus must not report an end of editing.
    if (previous == field) {
        return;
    }
    if (previous != nullptr) {
        previous->focused_ = false;
        previous->onEndEdit.Invoke(previous->text());
    }
    focused_ = field;
    if (field != nullptr) {
        field->focused_ = true;
    }
}

}  // namespace tiravel
