#pragma once

#include <vector>

#include "platform/Behaviour.h"
#include "platform/Object.h"

namespace tiravel {

class LudoPawnController;

// One square of the board. Squares are positions, not drawings: the marker's own picture is hidden when
// the board starts. Captures, pairs and blockades are decided on the square, never on path positions.
class LudoPathObjectController : public Behaviour {
  public:
    // The pawns standing here, oldest first.
    std::vector<Handle<LudoPawnController>> pawns;
    // No capture and no pair here, and a pair that lands here splits.
    bool isProtectedPlace = false;
    // The square's id on the board (BoardLayout numbering).
    int squareId = 0;

    void AddPawn(LudoPawnController& pawn);
    // Removes the first occurrence.
    void RemovePawn(const LudoPawnController& pawn);
    int PawnCount() const { return static_cast<int>(pawns.size()); }
    // Two or more pawns of which the oldest is in a pair: nobody single passes or lands here.
    bool HoldsBlockade() const;

  protected:
    void Start() override;
};

}  // namespace tiravel
