/*
 * Plays a match through its buttons: each Tick asks which one is due and presses it once it has
 * stayed the choice for the whole reaction time. Remember collects the local seats' buttons when
 * the match flow changes, Choice picks from them, and WaitsForTheResult can hold back the press
 * that leaves the results. pending_ and pendingSince_ carry the choice from one Tick to the next,
 * so a single Tick never presses a new choice.
 */
#include "app/Autoplay.h"

#include "app/MatchTracer.h"

#include "ludo/GameDiceController.h"
#include "ludo/LudoGameController.h"
#include "ludo/LudoPawnController.h"
#include "match/GameGUIController.h"
#include "match/RefereedMatch.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "scenes/GameScene.h"

namespace tiravel {

namespace {

Button* Pressable(const Handle<Button>& button) {
    return button && button->CanPress() ? button.Get() : nullptr;
}

}  // namespace

void Autoplay::Tick(Engine& engine) {
    GameGUIController* flow = GameScene::MatchFlow(engine, flow_);
    // A flow without players yet is not remembered: once it is stored in remembered_, its seats
    // would not be looked up again.
    if (flow != nullptr && remembered_.Get() != flow && !flow->playerObjects.empty()) {
        Remember(*flow);
    }
    Button* choice = flow && !WaitsForTheResult(*flow, engine) ? Choice(*flow) : nullptr;
    if (choice == nullptr) {
        pending_.Reset();
        return;
    }
    if (pending_.Get() != choice) {
        // A changed choice starts its own wait. With a reaction of 0.3 s, a pawn chosen at 5.0 s
        // is pressed on the first Tick from 5.3 s on, if it is still the choice.
        pending_ = choice;
        pendingSince_ = engine.clock().nowMicros();
        return;
    }
    if (engine.clock().nowMicros() - pendingSince_ >= reaction_) {
        // Cleared before the press, so the same button chosen again on the next Tick waits a full
        // reaction.
        pending_.Reset();
        choice->Press();
    }
}

// A player reads a refereed match's result (its dice check) before leaving the results: the way back
// waits for it as long as the match's trace does.
bool Autoplay::WaitsForTheResult(const GameGUIController& flow, Engine& engine) {
    const RefereedMatch* referee = flow.Referee();
    if (!flow.FinishWindowActive || referee == nullptr || referee->result()) {
        // Clearing the start gives the next wait its full length.
        resultWaitSince_.reset();
        return false;
    }
    const Micros now = engine.clock().nowMicros();
    if (!resultWaitSince_) {
        resultWaitSince_ = now;
    }
    return now - *resultWaitSince_ < ToMicros(MatchTracer::kResultWaitSeconds);
}

std::optional<Micros> Autoplay::NextPressDue() const {
    if (!pending_) {
        return std::nullopt;
    }
    return pendingSince_ + reaction_;
}

void Autoplay::Remember(GameGUIController& flow) {
    remembered_ = &flow;
    seats_.clear();
    for (std::size_t index = 0; index < flow.playerObjects.size(); ++index) {
        const PlayerObject& seat = *flow.playerObjects[index];
        if (!flow.IsLocalHuman(seat)) {
            continue;
        }
        SeatButtons& buttons = seats_.emplace_back();
        buttons.seat = static_cast<int>(index);
        buttons.dice = seat.dice ? seat.dice->GetComponent<GameDiceController>() : nullptr;
        for (const auto& object : seat.pawns) {
            if (object) {
                buttons.pawns.push_back(
                    {object->GetComponent<Button>(), object->GetComponent<LudoPawnController>()});
            }
        }
    }
    GameObject* leave = flow.GameFinishWindow ? flow.GameFinishWindow->Find("LeaveButton") : nullptr;
    leave_ = leave ? leave->GetComponent<Button>() : nullptr;
}

// Only the seat whose turn it is may press anything.
Button* Autoplay::Choice(const GameGUIController& flow) const {
    // Tested before iFinished, which would otherwise block the way back from the results too.
    if (flow.FinishWindowActive) {
        return Pressable(leave_);
    }
    if (remembered_.Get() != &flow || flow.iFinished) {
        return nullptr;
    }
    for (const SeatButtons& seat : seats_) {
        if (seat.seat != flow.currentPlayerIndex) {
            continue;
        }
        if (seat.dice && Pressable(seat.dice->button)) {
            return seat.dice->button.Get();
        }
        return BestPawn(seat);
    }
    return nullptr;
}

Button* Autoplay::BestPawn(const SeatButtons& seat) {
    Button* best = nullptr;
    int bestScore = 0;
    for (const PawnButton& candidate : seat.pawns) {
        Button* button = Pressable(candidate.button);
        if (button == nullptr || !candidate.pawn || !candidate.pawn->ludoController) {
            continue;
        }
        const int score = candidate.pawn->GetMoveScore(candidate.pawn->ludoController->steps);
        // The null test lets a first pawn with a score of zero or less win; the strict comparison
        // keeps the earlier pawn on a tie, so scores 4, 9, 9 choose the second.
        if (best == nullptr || score > bestScore) {
            best = button;
            bestScore = score;
        }
    }
    return best;
}

}  // namespace tiravel
