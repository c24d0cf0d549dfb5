#pragma once

#include "rules/MatchState.h"

namespace tiravel {

class LudoGameController;
class LudoPawnController;

// The match as the rules judge it, read from the seats of GameManager and the pawns and squares of the
// board: mode, home lock, every seat's place, pawns, pairs and home-entry permission, each square's pawns
// in arrival order, and whose turn it is. Read between moves: a pawn whose walk is still under way counts
// as standing on its target, its arrival to come. The board's pawns come from the turn controller when
// there is one, else from the seats' objects.
rules::MatchState BoardState(const LudoGameController* board = nullptr);

// The pawn's seat in that state, or -1 when the pawn belongs to no seat of the match.
int SeatInBoardState(const rules::MatchState& state, const LudoPawnController& pawn);

}  // namespace tiravel
