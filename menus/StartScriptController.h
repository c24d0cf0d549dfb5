#pragma once

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Text.h"

namespace tiravel {

// Prepares the sign-in screen: the starting coins on the sign-in choices, and either the loading screen
// (an automatic sign-in by the stored "LoggedType" runs) or the sign-in choices.
class StartScriptController : public Behaviour {
  public:
    Handle<GameObject> splashCanvas;
    Handle<GameObject> LoginCanvas;
    Handle<GameObject> menuCanvas;
    Handle<Text> fbLoginCoinText;
    Handle<Text> guestLoginCoinText;

    void HideAllElements();

  protected:
    void Awake() override;
};

}  // namespace tiravel
