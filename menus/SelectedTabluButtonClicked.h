#pragma once

#include "core/GameTypes.h"
#include "platform/Behaviour.h"

namespace tiravel {

// A table button with a fixed number of players and entry fee: pressing it starts matchmaking at that
// table, or an offline game at that fee.
class SelectedTabluButtonClicked : public Behaviour {
  public:
    int tableNumber = 2;
    int fee = 500;
    // A quick table plays its own mode, whatever the configuration screen chose last.
    MyGameMode mode = MyGameMode::Classic;

    void startGame();

  protected:
    void Awake() override;
};

}  // namespace tiravel
