#pragma once

#include <span>

namespace tiravel {

class PlayerObject;

// The stalemate of a match: with the home lock and blockades that cannot be captured, every pawn of every
// seat still playing can be stuck for good. Nothing can change such a board, so the match flow ends it.
namespace Stalemate {

// True when no pawn of these seats can move with any roll from 1 to 6.
bool NoPawnCanMove(std::span<const PlayerObject* const> seats);

}  // namespace Stalemate
}  // namespace tiravel
