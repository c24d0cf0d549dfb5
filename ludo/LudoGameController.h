#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/GameTypes.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "rules/Rules.h"

namespace tiravel {

class IMatchFlow;
class LudoPathObjectController;
class LudoPawnController;
class PlayerObject;

// The Ludo game behind the match flow, on the object "GameSpecific": it lets the right dice roll, turns a
// roll into the movable pawns (with the rule of sixes), moves a pawn when the choice is forced, lets a
// computer player choose, ends a turn in which nothing can move, and replays the other clients' rolls and
// moves.
//
// It owns the match as the rules keep it. Every roll, move and removal is decided on that state by the
// rules and changes it at once; the pawns, squares and dice only show what it became, on their own clock.
class LudoGameController : public Behaviour, public IMiniGame {
  public:
    static constexpr int kSixesForfeiting = rules::kSixesForfeiting;
    static constexpr double kFinishTurnDelay = 1.0;

    // Entry 0 is the dice at the local player's place.
    std::vector<Handle<GameObject>> dice;
    // Carries the match flow (the IMatchFlow of the board scene).
    Handle<GameObject> GameGui;
    // The pawns of the board's four places.
    std::vector<Handle<GameObject>> Pawns1;
    std::vector<Handle<GameObject>> Pawns2;
    std::vector<Handle<GameObject>> Pawns3;
    std::vector<Handle<GameObject>> Pawns4;
    Handle<GameObject> gameBoard;
    Handle<GameObject> gameBoardScaler;

    int steps = 5;
    bool nextShotPossible = false;
    std::vector<Handle<LudoPawnController>> botPawns;

    // Consecutive sixes in the current turn, and the position in the computer players' pre-drawn sequence:
    // both kept by the match state.
    int SixStepsCount() const { return match_.sixes; }
    int botCounter() const { return match_.computerCounter; }

    // IMiniGame
    void setMyTurn() override;
    void setOpponentTurn() override;
    // Nothing calls it: the Ludo game has no use for it.
    void CheckShot() override;
    void BotTurn(bool first) override;
    void ReplayRoll(const DiceRollEvent& roll, int senderSeat) override;
    void ReplayMove(const PawnMoveEvent& move, int senderSeat, bool byLocalHuman) override;
    void ReplayRemove(const PawnRemoveEvent& removal, int senderSeat) override;

    void HighlightPawnsToMove(int player, int roll);
    void Unhighlight();
    void RollDiceWithDelay();
    void sendFinishTurnWithDelay();

    // The match flow, or nullptr when the board scene has none.
    IMatchFlow* gUIController() const;

    // The turn controller of the board the seat's pawns stand on, or nullptr.
    static LudoGameController* Of(const PlayerObject& seat);
    // The match as the rules keep it.
    const rules::MatchState& Match() const { return match_; }
    // The seats are placed (GameManager.playerObjects, their pawns and the current seat): the match begins
    // with every pawn in its yard.
    void BeginMatch() override;
    int NextSeat(int seat) const override;
    void SeatLeft(int seat) override;
    // Sets the match to `position` and shows it at once, without walks (a replay that starts again, a
    // position set up to be played from).
    void ShowPosition(const rules::MatchState& position);
    // The square lists the pawns as the match state has them, oldest first.
    void ShowSquare(LudoPathObjectController& square) const;
    // A move is shown while the arrival of another is still to come (events that came in a burst): that
    // arrival is shown at once first, so the screen shows the results in their order.
    void CatchUpArrivals();
    // The seat whose pawn this is, or -1 for a pawn at a place no seat of the match takes.
    int SeatOf(const LudoPawnController& pawn) const;
    LudoPawnController* PawnOfSeat(int seat, int pawn) const;

    // The rules decide: the current seat moves its pawn by the roll, a pawn goes back to its yard. The
    // state changes at once; the caller shows the result.
    rules::MoveResult ApplyMove(int seat, int pawn, int roll);
    rules::MoveResult SendToYard(int seat, int pawn);
    // The dice of the current seat starts rolling `value`: the rule of sixes counts it, and the pawns it
    // lets move are kept for HighlightPawnsToMove.
    void TakeRoll(int value);

  protected:
    void Awake() override;
    void Start() override;

  private:
    void ChooseMove(const rules::Movable& movable, int roll);
    void movePawn(LudoPawnController& pawn, bool delay);
    void EndTurnAfterDelay();
    // The match state follows the match flow's current seat: a new seat's turn begins with no sixes.
    void FollowTurn();

    // Pawns1 to Pawns4, in that order.
    void ForEachPawn(const std::function<void(LudoPawnController&)>& visit) const;
    bool IsCurrentSeat(int seat) const;

    rules::MatchState match_;
    // The latest roll as the rules judged it, until its pawns are highlighted.
    rules::RollResult rolled_;
    int rolledValue_ = 0;
    // The computer roll scheduled by BotTurn.
    int botRoll_ = 0;
};

}  // namespace tiravel
