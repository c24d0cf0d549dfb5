#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/AudioSource.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "rules/Rules.h"

namespace tiravel {

class IMatchFlow;
class LudoGameController;
class LudoPathObjectController;
class PlayerObject;

// One pawn on the screen: it asks the rules whether it may move and what its move makes (captures, pairs,
// protected squares, home), walks square by square on the engine clock, shows the arrival the rules decided
// and goes on with the turn afterwards. The pawn is also a button; tapping it while highlighted moves it.
//
// Every client runs these rules for every pawn: the client of the human who moves sends the move and runs
// the whole logic; the other clients replay it with the same captures and pairs, but only the mover's
// client counts finished pawns and goes on with the turn. Computer moves run the whole logic everywhere.
class LudoPawnController : public Behaviour {
  public:
    static constexpr float kStepGrowth = 1.2f;

    int index = 0;
    int playerIndex = 0;
    // The seat's route: position 0 its start square, N-1 its home.
    std::vector<Handle<LudoPathObjectController>> path;
    int currentPosition = -1;
    // Told every change of currentPosition as it is made (a walk's target as it starts, -1 when the pawn
    // goes back to its yard), before anything it leads to: the match's trace follows the pawns through it.
    std::function<void(int from, int to)> onMoved;
    // Told every change of the pair link as it is made (the partner's index, or -1 when the pawn is single
    // again), before anything it leads to: the match's trace follows the pairs through it.
    std::function<void(int partner)> onPairChanged;
    bool isOnBoard = false;
    Handle<LudoPawnController> pawnInJoint;
    // The pawn of a pair that arrived second; it carries out the pair's arrival.
    bool mainInJoint = false;
    bool canMakeJoint = false;
    // The latest move was the local human's own.
    bool myTurn = false;
    float singlePathSpeed = 0.13f;
    float MoveToStartPositionSpeed = 0.25f;
    Vec2 initPosition;
    Vec2 initScale{1, 1};
    Handle<GameObject> highlight;
    Handle<GameObject> pawnTop;
    Handle<GameObject> pawnTopMultiple;
    // Names of the sounds, played through the pawn's AudioSource.
    std::string killedPawnSound = "capture";
    std::string inHomeSound = "home";
    std::vector<std::string> sound{"step"};
    int currentAudioSource = 0;
    Handle<LudoGameController> ludoController;
    // Copied from the local record; no rule reads them.
    bool immunity = false;
    int immunityCount = 0;

    int PathLength() const { return static_cast<int>(path.size()); }
    bool InPair() const { return static_cast<bool>(pawnInJoint); }
    bool IsHome() const { return currentPosition == PathLength() - 1; }
    // A walk (or the way back to the yard) is under way: its arrival is still to come.
    bool walking() const { return walking_; }

    // The move rule; a movable pawn highlights itself.
    bool CheckIfCanMove(int steps);
    // The same rule without touching the screen.
    bool CanMove(int steps) const;
    void Highlight(bool active);
    // The local human's move: the match flow sends it to the other clients and starts it.
    void MakeMove();
    // A replayed or computer move: sends nothing.
    void MakeMovePC();
    // Walks the roll (half of it for a pair); `byLocalHuman`: the local human's move, whose end this
    // client passes on.
    void StartMove(bool byLocalHuman);
    // Back to the yard; `callEnd` has no effect.
    void GoToInitPosition(bool callEnd);
    // What a computer player thinks of moving this pawn with the roll.
    int GetMoveScore(int steps) const;
    void setPlayerIndex(int newIndex) { playerIndex = newIndex; }
    // Ends a walk still under way at once, arrival included (a replay that must catch up).
    void CompleteWalk();
    // Lays out the `otherCount` pawns standing on the square at `position` of the path.
    void RepositionPawns(int otherCount, int position);

  protected:
    void Start() override;

  private:
    void Moved(int from);
    void GoToStartPosition();
    void MoveBySteps(int steps);
    void MoveDelayed(Vec2 from, Vec2 to, double delay, double duration, bool playSound, bool last);
    void MoveFinished();
    void CarryOutArrival(int arrivingPawns);
    void SplitPair();
    void JoinWith(LudoPawnController& other);
    // Sets the pair link (nullptr: single) and tells it.
    void LinkTo(LudoPawnController* partner, bool main);
    bool DecideMove(int roll);
    int ScoreOn(const rules::MatchState& board, int steps) const;
    void PlayArrival();
    void Capture(LudoPawnController& other);
    // Counts the pawns that just reached home for the current seat; true when that finishes the seat.
    static bool CountFinishedPawns(int arrivingPawns);
    void ContinueTurn();
    void PlayStepSound();
    void Play(const std::string& clip);
    void ShowPairPicture(bool pair);

    LudoPathObjectController* SquareAt(int position) const;
    Vec2 SquarePosition(int position) const;
    PlayerObject* Seat() const;
    static LudoPawnController* PawnOfSeat(int seat, int pawn);
    IMatchFlow* MatchFlow() const;
    static bool CurrentSeatIsBot();

    // What the rules decided for the arrival of the move under way (its captures and pair links), kept by
    // the pawn that carries the arrival out.
    rules::MoveResult arrival_;
    // Arrivals still to come: the last step of a walk, or the walk to the yard.
    bool walking_ = false;
    // The latest move was made for a computer seat: its arrival counts and goes on with that seat's turn.
    // A replayed human move never does, even if the turn has passed to a computer seat before it lands.
    bool movedByComputer_ = false;
};

}  // namespace tiravel
