#pragma once

#include "platform/Object.h"

namespace tiravel {

class Button;
class Engine;
class GameGUIController;

// Plays the local player's side of a match the way a player does, through the same buttons: it presses
// the dice when it may roll, and, when it must choose, the highlighted pawn that the computer player's
// score likes best (the first among equals); on the results window it presses the way back to the menu.
// Each press comes a short, fixed reaction time after the button became pressable.
class Autoplay {
  public:
    explicit Autoplay(double reactionSeconds = 0.3) : reactionSeconds_(reactionSeconds) {}

    // Looks at the current screen and presses what is due; call it after every engine step.
    void Tick(Engine& engine);

  private:
    // The button a player would press now, or nullptr.
    Button* Choice(const GameGUIController& flow) const;
    static Button* BestPawn(const GameGUIController& flow);

    double reactionSeconds_;
    Handle<GameGUIController> flow_;
    Handle<Button> pending_;
    double pendingSince_ = 0;
};

}  // namespace tiravel
