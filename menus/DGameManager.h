#pragma once

#include <string_view>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Object.h"

namespace tiravel {

// The back key of every scene without back-key handling of its own: it closes the top-most open window,
// and with none open it shows the scene's exit window; and quitting the game from that window. One
// instance lives from the first menu to the end of the run.
class DGameManager : public Behaviour {
  public:
    static constexpr std::string_view kExitWindowName = "ExitWindow";

    static DGameManager* instance() { return instance_; }

    Handle<GameObject> ExitWindow;
    Handle<GameObject> exitWindow;

    void ShowExitWindow();
    void ExitGame();

  protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    static inline DGameManager* instance_ = nullptr;
};

// Deletes every key of the settings store: the developers' reset.
class ClearSavedSettings : public Behaviour {
  public:
    void clear();
};

}  // namespace tiravel
