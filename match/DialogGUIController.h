#pragma once

#include "platform/Behaviour.h"
#include "platform/GameObject.h"

namespace tiravel {

// The root of the persistent dialogs: one per run, surviving screen changes.
class DialogGUIController : public Behaviour {
  public:
    static DialogGUIController* instance() { return instance_; }
    Handle<GameObject> Other;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    static inline DialogGUIController* instance_ = nullptr;
};

}  // namespace tiravel
