/*
 * Keeps the list of pawns standing on a square and tells from it whether they block the way.
 */
#include "ludo/LudoPathObjectController.h"

#include <algorithm>

#include "ludo/LudoPawnController.h"
#include "platform/GameObject.h"
#include "platform/Image.h"

namespace tiravel {

void LudoPathObjectController::AddPawn(LudoPawnController& pawn) {
    // Adding at the end keeps the oldest pawn in front, which HoldsBlockade relies on.
    pawns.emplace_back(&pawn);
}

void LudoPathObjectController::RemovePawn(const LudoPawnController& pawn) {
    const auto found = std::find_if(pawns.begin(), pawns.end(),
                                    [&](const Handle<LudoPawnController>& p) { return p.Get() == &pawn; });
    if (found != pawns.end()) {
        pawns.erase(found);
    }
}

bool LudoPathObjectController::HoldsBlockade() const {
    // Only the oldest pawn is asked, so two single pawns sharing a square form no blockade.
    return pawns.size() >= 2 && pawns.front() && pawns.front()->InPair();
}

void LudoPathObjectController::Start() {
    if (auto* marker = gameObject().GetComponent<Image>()) {
        marker->color = Color::Clear();
        marker->raycastTarget = false;
    }
}

}  // namespace tiravel
