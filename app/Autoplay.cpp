#include "app/Autoplay.h"

#include "ludo/GameDiceController.h"
#include "ludo/LudoGameController.h"
#include "ludo/LudoPawnController.h"
#include "match/GameGUIController.h"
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
    if (flow != nullptr && remembered_.Get() != flow && !flow->playerObjects.empty()) {
        Remember(*flow);
    }
    Button* choice = flow ? Choice(*flow) : nullptr;
    if (choice == nullptr) {
        pending_.Reset();
        return;
    }
    if (pending_.Get() != choice) {
        pending_ = choice;
        pendingSince_ = engine.clock().nowMicros();
        return;
    }
    if (engine.clock().nowMicros() - pendingSince_ >= reaction_) {
        pending_.Reset();
        choice->Press();
    }
}

std::optional<Micros> Autoplay::NextPressDue() const {
    if (!pending_) {
        return std::nullopt;
    }
    return pendingSince_ + reaction_;
}

void Autoplay::Remember(GameGUIController& flow) {
    remembered_ = &flow;
    const PlayerObject& me = *flow.playerObjects[static_cast<std::size_t>(flow.myIndex)];
    dice_ = me.dice ? me.dice->GetComponent<GameDiceController>() : nullptr;
    pawns_.clear();
    for (const auto& object : me.pawns) {
        if (object) {
            pawns_.push_back({object->GetComponent<Button>(), object->GetComponent<LudoPawnController>()});
        }
    }
    GameObject* leave = flow.GameFinishWindow ? flow.GameFinishWindow->Find("LeaveButton") : nullptr;
    leave_ = leave ? leave->GetComponent<Button>() : nullptr;
}

Button* Autoplay::Choice(const GameGUIController& flow) const {
    if (flow.FinishWindowActive) {
        return Pressable(leave_);
    }
    if (remembered_.Get() != &flow || flow.iFinished) {
        return nullptr;
    }
    if (dice_ && Pressable(dice_->button)) {
        return dice_->button.Get();
    }
    return BestPawn();
}

Button* Autoplay::BestPawn() const {
    Button* best = nullptr;
    int bestScore = 0;
    for (const PawnButton& candidate : pawns_) {
        Button* button = Pressable(candidate.button);
        if (button == nullptr || !candidate.pawn || !candidate.pawn->ludoController) {
            continue;
        }
        const int score = candidate.pawn->GetMoveScore(candidate.pawn->ludoController->steps);
        if (best == nullptr || score > bestScore) {
            best = button;
            bestScore = score;
        }
    }
    return best;
}

}  // namespace tiravel
