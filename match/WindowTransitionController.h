#pragma once

#include "platform/Animator.h"
#include "platform/Behaviour.h"

namespace tiravel {

// Plays "ShowScreen" whenever its window becomes visible; HideScreen plays "HideScreen", at whose end the
// window is hidden.
class WindowTransitionController : public Behaviour {
  public:
    Handle<Animator> animator;

    void HideScreen();
    void DisableWindowObject();

  protected:
    void Awake() override;
    void OnEnable() override;
};

}  // namespace tiravel
