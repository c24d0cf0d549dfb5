#pragma once

#include <string>

#include "platform/Animator.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"

namespace tiravel {

// Plays one clip of its object's Animator each time the object is shown: a looping pulse, say.
class PlayOnEnable : public Behaviour {
  public:
    explicit PlayOnEnable(std::string clip) : clip_(std::move(clip)) {}

  protected:
    void OnEnable() override {
        if (auto* animator = gameObject().GetComponent<Animator>()) {
            animator->Play(clip_);
        }
    }

  private:
    std::string clip_;
};

}  // namespace tiravel
