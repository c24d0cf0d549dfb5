#pragma once

#include <string_view>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/SurvivingSingleton.h"

namespace tiravel {

// The back key of every scene without back-key handling of its own: it closes the top-most open window,
// and with none open it shows the scene's exit window; and quitting the game from that window. One
// instance lives from the first menu to the end of the run.
class DGameManager : public SurvivingSingleton<DGameManager> {
  public:
    static constexpr std::string_view kExitWindowName = "ExitWindow";

    static DGameManager* instance() { return live(); }

    Handle<GameObject> exitWindow;

    void ShowExitWindow();
    void ExitGame();

  protected:
    void Update() override;
};

// Deletes every key of the settings store: the developers' reset.
class ClearSavedSettings : public Behaviour {
  public:
    void clear();
};

}  // namespace tiravel
