/*
 * Runs a window's show and hide animations, and deactivates the window's object once hiding is
 * done.
 */
#include "match/WindowTransitionController.h"

#include "platform/BoundCallback.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace tiravel {

void WindowTransitionController::Awake() {
    animator = gameObject().GetComponent<Animator>();
}

void WindowTransitionController::OnEnable() {
    if (animator) {
        animator->Play("ShowScreen");
    }
}

void WindowTransitionController::HideScreen() {
    if (!animator) {
        DisableWindowObject();
        return;
    }
    // Deactivation waits for the animation's end; done right away, it would take the window off
    // screen before the animation could be seen.
    animator->Play("HideScreen", BindTo(*this, &WindowTransitionController::DisableWindowObject));
}

void WindowTransitionController::DisableWindowObject() {
    gameObject().SetActive(false);
}

}  // namespace tiravel
