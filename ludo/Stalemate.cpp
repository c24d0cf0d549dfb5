/*
 * Goes through the pawns of the given seats, either to end their walks or to ask whether one of
 * them still has a legal roll. Walks should be settled first, because an arrival changes the
 * squares that CanMove reads.
 */
#include "ludo/Stalemate.h"

#include "core/PlayerObject.h"
#include "ludo/LudoPawnController.h"

namespace tiravel::Stalemate {
namespace {

constexpr int kDiceFaces = 6;

// Empty handles and objects without a pawn component are skipped.
template <class Visit>
void ForEachPawn(std::span<const PlayerObject* const> seats, Visit visit) {
    for (const PlayerObject* seat : seats) {
        for (const Handle<GameObject>& object : seat->pawns) {
            if (auto* pawn = object ? object->GetComponent<LudoPawnController>() : nullptr) {
                visit(*pawn);
            }
        }
    }
}

}  // namespace

void SettleWalks(std::span<const PlayerObject* const> seats) {
    ForEachPawn(seats, [](LudoPawnController& pawn) { pawn.CompleteWalk(); });
}

// One movable pawn settles the answer, and the remaining pawns then skip their rolls. With no
// pawns at all the result is true.
bool NoPawnCanMove(std::span<const PlayerObject* const> seats) {
    bool any = false;
    ForEachPawn(seats, [&](const LudoPawnController& pawn) {
        for (int roll = 1; roll <= kDiceFaces && !any; ++roll) {
            any = pawn.CanMove(roll);
        }
    });
    return !any;
}

}  // namespace tiravel::Stalemate
