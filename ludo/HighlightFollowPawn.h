#pragma once

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/RectTransform.h"

namespace tiravel {

// On a pawn's highlight ring: remembers its own rectangle and its parent's when it starts.
class HighlightFollowPawn : public Behaviour {
  public:
    RectTransform ownRect;
    RectTransform parentRect;

  protected:
    void Start() override {
        ownRect = transform();
        if (const GameObject* up = gameObject().parent()) {
            parentRect = up->transform();
        }
    }
};

}  // namespace tiravel
