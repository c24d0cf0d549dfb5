#pragma once

#include <optional>
#include <vector>

#include "platform/Object.h"
#include "platform/Scheduler.h"

namespace tiravel {

class Button;
class Engine;
class GameDiceController;
class GameGUIController;
class LudoPawnController;

// Plays the local player's side of a match (in pass-and-play every human seat's) the way a player does,
// through the same buttons: it presses the dice when it may roll, and, when it must choose, the highlighted
// pawn that the computer player's score likes best (the first among equals); on the results window it presses
// the way back to the menu (once a refereed match's result is in). Each press comes a short, fixed reaction time after the button became pressable.
class Autoplay {
  public:
    explicit Autoplay(double reactionSeconds = 0.3) : reaction_(ToMicros(reactionSeconds)) {}

    // Looks at the current screen and presses what is due; call it after every engine step.
    void Tick(Engine& engine);
    // When the press it waits for falls due, if it waits for one.
    std::optional<Micros> NextPressDue() const;

  private:
    struct PawnButton {
        Handle<Button> button;
        Handle<LudoPawnController> pawn;
    };
    // What one seat played on this device can press.
    struct SeatButtons {
        int seat = 0;
        Handle<GameDiceController> dice;
        std::vector<PawnButton> pawns;
    };

    // The buttons of the seats played on this device (the local seat; every human seat in pass-and-play),
    // found once per match.
    void Remember(GameGUIController& flow);
    // The button a player would press now, or nullptr.
    Button* Choice(const GameGUIController& flow) const;
    bool WaitsForTheResult(const GameGUIController& flow, Engine& engine);
    static Button* BestPawn(const SeatButtons& seat);

    // Whole microseconds of the game clock, so that every match waits exactly as long.
    Micros reaction_;
    Handle<GameGUIController> flow_;
    Handle<GameGUIController> remembered_;
    std::vector<SeatButtons> seats_;
    Handle<Button> leave_;
    Handle<Button> pending_;
    Micros pendingSince_ = 0;
    std::optional<Micros> resultWaitSince_;
};

}  // namespace tiravel
