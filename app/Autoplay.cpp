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

Button* Pressable(const Handle<GameObject>& object) {
    Button* button = object ? object->GetComponent<Button>() : nullptr;
    return button != nullptr && button->CanPress() ? button : nullptr;
}

}  // namespace

void Autoplay::Tick(Engine& engine) {
    const GameGUIController* flow = GameScene::MatchFlow(engine, flow_);
    Button* choice = flow ? Choice(*flow) : nullptr;
    if (choice == nullptr) {
        pending_.Reset();
        return;
    }
    if (pending_.Get() != choice) {
        pending_ = choice;
        pendingSince_ = engine.time();
        return;
    }
    if (engine.time() - pendingSince_ >= reactionSeconds_) {
        pending_.Reset();
        choice->Press();
    }
}

Button* Autoplay::Choice(const GameGUIController& flow) const {
    if (flow.FinishWindowActive) {
        return flow.GameFinishWindow ? Pressable(flow.GameFinishWindow->Find("LeaveButton")) : nullptr;
    }
    if (flow.playerObjects.empty() || flow.iFinished) {
        return nullptr;
    }
    const PlayerObject& me = *flow.playerObjects[static_cast<std::size_t>(flow.myIndex)];
    if (auto* dice = me.dice ? me.dice->GetComponent<GameDiceController>() : nullptr) {
        if (dice->button && dice->button->CanPress()) {
            return dice->button.Get();
        }
    }
    return BestPawn(flow);
}

Button* Autoplay::BestPawn(const GameGUIController& flow) {
    const PlayerObject& me = *flow.playerObjects[static_cast<std::size_t>(flow.myIndex)];
    Button* best = nullptr;
    int bestScore = 0;
    for (const auto& pawnObject : me.pawns) {
        Button* button = Pressable(pawnObject);
        auto* pawn = pawnObject ? pawnObject->GetComponent<LudoPawnController>() : nullptr;
        if (button == nullptr || pawn == nullptr || !pawn->ludoController) {
            continue;
        }
        const int score = pawn->GetMoveScore(pawn->ludoController->steps);
        if (best == nullptr || score > bestScore) {
            best = button;
            bestScore = score;
        }
    }
    return best;
}

}  // namespace tiravel
