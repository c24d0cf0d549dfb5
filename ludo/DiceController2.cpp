/*
 * Passes the end of the roll animation to SetDiceValue on the main dice, if present.
 */
#include "ludo/DiceController2.h"

#include "ludo/GameDiceController.h"

namespace tiravel {

void DiceController2::FinishAnim() {
    if (mainDice) {
        if (auto* dice = mainDice->GetComponent<GameDiceController>()) {
            dice->SetDiceValue();
        }
    }
}

}  // namespace tiravel
