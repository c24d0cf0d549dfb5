/*
 * Keeps the first instance across scene loads and destroys another that wakes while it is
 * registered.
 */
#include "match/DialogGUIController.h"

#include "platform/Engine.h"

namespace tiravel {

void DialogGUIController::Awake() {
    if (instance_ != nullptr && instance_ != this) {
        engine().Destroy(&gameObject());
        return;
    }
    instance_ = this;
    engine().DontDestroyOnLoad(gameObject());
}

void DialogGUIController::OnDestroy() {
    // A destroyed duplicate must not clear the survivor's registration.
    if (instance_ == this) {
        instance_ = nullptr;
    }
}

}  // namespace tiravel
