#pragma once

#include <optional>

namespace tiravel {

// What the rules need from the match flow of the board scene (the GameGUIController on the object the
// turn controller calls GameGui): whose turn it is, the turn clocks, ending the turn played on this client
// and finishing the current seat.
class IMatchFlow {
  public:
    virtual ~IMatchFlow() = default;
    // The seat index of the seat whose turn it is.
    virtual int GetCurrentPlayerIndex() const = 0;
    // Freezes the current seat's clock.
    virtual void PauseTimers() = 0;
    // Gives the current seat's clock a full turn again.
    virtual void restartTimer() = 0;
    // The turn played on this client is over.
    virtual void SendFinishTurn() = 0;
    // The current seat has brought home the pawns its mode asks for.
    virtual void FinishedGame() = 0;
    // The local human rolled `value` / chose pawn `pawn` of his seat to walk `steps`. The match flow plays
    // it through the same operation as another client's (IMiniGame::ReplayRoll, ReplayMove), sends it to
    // the other clients (an offline match has none) and says so; a flow that returns false leaves it to
    // the board, which plays it alone.
    virtual bool PlayLocalRoll(int /*value*/) { return false; }
    virtual bool PlayLocalMove(int /*pawn*/, int /*steps*/) { return false; }
    // The local human pressed the dice (with the value of his super dice, if he chose one). A flow whose
    // server draws the rolls asks it for this one and says so: the roll plays when the server announces
    // it. False: the board draws it here.
    virtual bool RequestRoll(std::optional<int> /*superDice*/) { return false; }
};

}  // namespace tiravel
