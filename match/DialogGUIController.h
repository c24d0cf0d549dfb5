#pragma once

#include "platform/GameObject.h"
#include "platform/SurvivingSingleton.h"

namespace tiravel {

// The root of the persistent dialogs: one per run, surviving screen changes.
class DialogGUIController : public SurvivingSingleton<DialogGUIController> {
  public:
    static DialogGUIController* instance() { return live(); }
    Handle<GameObject> Other;
};

}  // namespace tiravel
