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

// One pawn on the screen: it asks the turn controller's rules whether it may move and what its move makes
// (captures, pairs, protected squares, home), takes the result into its fields at once, walks it square
// by square on the engine clock, shows the arrival and goes on with the turn afterwards. The pawn is also
// a button; tapping it while highlighted moves it.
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
    // The pawn's position and pair link follow the match state as the rules change it: a walk's target as
    // it starts, the yard as a capture is decided; the screen shows them on its own clock.
    int currentPosition = -1;
    // Told every change of currentPosition as it is made (a walk's target as it starts, -1 when the pawn
    // goes back to its yard), in the order the rules make them: the match's trace follows the pawns
    // through it.
    std::function<void(int from, int to)> onMoved;
    // Told every change of the pair link as it is made (the partner's index, or -1 when the pawn is single
    // again), in the order the rules make them: the match's trace follows the pairs through it.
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
    // A walk (or the way back to the yard) is still shown.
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
    // Back to the yard, with the partner (a leaver's pawn, event 52); `callEnd` has no effect.
    void GoToInitPosition(bool callEnd);
    // What a computer player thinks of moving this pawn with the roll.
    int GetMoveScore(int steps) const;
    void setPlayerIndex(int newIndex) { playerIndex = newIndex; }
    // Lays out the `otherCount` pawns standing on the square at `position` of the path.
    void RepositionPawns(int otherCount, int position);

    // Stands as the match state has it, at once (its square is laid out by the turn controller).
    void ShowStanding(const rules::PawnState& state);
    // The arrival of the move this pawn carries out, when still to come, is shown at once.
    void ShowArrivalNow();
    LudoPathObjectController* SquareAt(int position) const;

  protected:
    void Start() override;

  private:
    // The result of a move the rules made: the pawns' fields follow it at once, the walks start, and its
    // arrival is shown when they end.
    void ShowMove(const rules::MoveResult& decided);
    void StartWalk(int from, int to, LudoPawnController& carrier);
    void Moved(int from);
    void MoveDelayed(Vec2 from, Vec2 to, double delay, double duration, bool playSound, bool last);
    void MoveFinished();
    void ArriveWhenAllWalked();
    void ShowArrival();
    // Counts the pawns that just reached home for the current seat and finishes it when the rules say so;
    // true when it finished.
    bool CountFinishedPawns(int arrivingPawns, rules::AfterMove after);
    void ContinueTurn();
    void ShowCaptureBy(PlayerObject* capturing);
    // The captures and pair links of a result, in their order, as fields (and told).
    void FollowLinksAndCaptures(const rules::MoveResult& decided) const;
    void ShowGoingHome();
    // Sets the pair link (nullptr: single) and tells it.
    void LinkTo(LudoPawnController* partner, bool main);
    void PlayStepSound();
    void Play(const std::string& clip);
    void ShowPairPicture(bool pair);

    Vec2 SquarePosition(int position) const;
    PlayerObject* Seat() const;
    LudoPawnController* PawnOfSeat(int seat, int pawn) const;
    IMatchFlow* MatchFlow() const;
    static bool CurrentSeatIsBot();

    // The move this pawn carries out whose arrival is still to be shown, and the pawn that carries out the
    // arrival of the walk this pawn is on.
    rules::MoveResult arrival_;
    bool arrivalPending_ = false;
    Handle<LudoPawnController> carrier_;
    // A walk (or the way back to the yard) is on the screen.
    bool walking_ = false;
    // The pawn has started: its yard position and scale are known.
    bool started_ = false;
    // The latest move was made for a computer seat: its arrival counts and goes on with that seat's turn.
    // A replayed human move never does, even if the turn has passed to a computer seat before it lands.
    bool movedByComputer_ = false;
};

}  // namespace tiravel
