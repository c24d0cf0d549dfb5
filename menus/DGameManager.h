#pragma once

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Object.h"

namespace tiravel {

// The back key of the menu: it closes the top-most open window, and with none open it shows the exit
// window. One instance lives from the first menu to the end of the run.
class DGameManager : public Behaviour {
  public:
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
