#include "ludo/Stalemate.h"

#include <algorithm>

#include "core/GameManager.h"
#include "core/PlayerObject.h"
#include "ludo/BoardState.h"
#include "ludo/LudoPawnController.h"
#include "rules/Rules.h"

namespace tiravel::Stalemate {
namespace {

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

bool NoPawnCanMove(std::span<const PlayerObject* const> seats) {
    if (seats.empty()) {
        return true;
    }
    // Only the seats asked about are judged.
    const LudoPawnController* pawn = seats.front()->pawns.front()
                                         ? seats.front()->pawns.front()->GetComponent<LudoPawnController>()
                                         : nullptr;
    rules::MatchState board = BoardState(pawn != nullptr ? pawn->ludoController.Get() : nullptr);
    const auto& all = GameManager::Instance().playerObjects;
    for (int seat = 0; seat < board.seatCount; ++seat) {
        const PlayerObject* player = all[static_cast<std::size_t>(seat)].get();
        board.Seat(seat).playing = std::find(seats.begin(), seats.end(), player) != seats.end();
    }
    return rules::Stalemate(board);
}

}  // namespace tiravel::Stalemate
