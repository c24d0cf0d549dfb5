/*
 * Judges whether the given seats are stuck by marking just them as playing in a local match state
 * and handing that to the rules' stalemate check.
 */
#include "ludo/Stalemate.h"

#include <algorithm>

#include "core/GameManager.h"
#include "core/PlayerObject.h"
#include "ludo/LudoGameController.h"
#include "rules/Rules.h"

namespace tiravel::Stalemate {

bool NoPawnCanMove(std::span<const PlayerObject* const> seats) {
    if (seats.empty()) {
        return true;
    }
    const LudoGameController* board = LudoGameController::Of(*seats.front());
    // Without a board there is no verdict, so no stalemate is claimed.
    if (board == nullptr) {
        return false;
    }
    // Only the seats asked about are judged.
    rules::MatchState match = board->Match();
    const auto& all = GameManager::Instance().playerObjects;
    for (int seat = 0; seat < match.seatCount; ++seat) {
        const PlayerObject* player = all[static_cast<std::size_t>(seat)].get();
        // Seats are matched by address, so the span must hold the very objects in playerObjects.
        match.Seat(seat).playing = std::find(seats.begin(), seats.end(), player) != seats.end();
    }
    return rules::Stalemate(match);
}

}  // namespace tiravel::Stalemate
