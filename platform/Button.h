#pragma once

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Signal.h"

namespace tiravel {

// Something to press. A press reaches the listeners only while the button is interactable and its object
// is active.
class Button : public Component {
  public:
    bool interactable = true;
    Signal<> onClick;

    bool CanPress() const { return interactable && gameObject().activeInHierarchy(); }
    void Press() const {
        if (CanPress()) {
            onClick.Invoke();
        }
    }
    // Held down by the pointer right now (the renderer's pressed look).
    bool isHeld = false;
};

}  // namespace tiravel
