/*
 * Holds a switch state that Press flips only while the toggle is interactable and active; SetIsOn
 * stores the new state before it calls the listeners, so they read the new value.
 */
#pragma once

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Signal.h"

namespace tiravel {

// An on/off switch; onValueChanged tells every change of isOn.
class Toggle : public Component {
  public:
    bool interactable = true;
    Signal<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on) {
        if (on != isOn_) {
            isOn_ = on;
            onValueChanged.Invoke(on);
        }
    }
    // A later SetIsOn with the same value finds no change and stays silent too.
    void SetIsOnWithoutNotify(bool on) { isOn_ = on; }
    void Press() {
        if (interactable && gameObject().activeInHierarchy()) {
            SetIsOn(!isOn_);
        }
    }

  private:
    bool isOn_ = true;
};

}  // namespace tiravel
