#pragma once

#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"

namespace tiravel {

// A behaviour of which one instance lives at a time and survives scene changes: one made while another
// lives (a scene that builds it again) destroys its own object at once.
template <class T>
class SurvivingSingleton : public Behaviour {
  protected:
    // The live instance, or nullptr.
    static T* live() { return live_; }

    void Awake() override {
        if (live_ != nullptr && live_ != this) {
            this->engine().Destroy(&this->gameObject());
            return;
        }
        live_ = static_cast<T*>(this);
        this->engine().DontDestroyOnLoad(this->gameObject());
    }

    void OnDestroy() override {
        if (live_ == this) {
            live_ = nullptr;
        }
    }

  private:
    static inline T* live_ = nullptr;
};

}  // namespace tiravel
