#include "ludo/LudoPawnController.h"

#include <deque>
#include <utility>

#include "core/GameManager.h"
#include "ludo/BoardState.h"
#include "ludo/GameDiceController.h"
#include "ludo/IMatchFlow.h"
#include "ludo/LudoGameController.h"
#include "ludo/LudoPathObjectController.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "rules/Rules.h"

namespace tiravel {
namespace {

constexpr float kPileWidth = 20.0f;

Vec2 Lerp(Vec2 from, Vec2 to, float t) {
    return from + (to - from) * t;
}

}  // namespace

void LudoPawnController::Start() {
    initPosition = transform().anchoredPosition;
    initScale = transform().localScale;
    if (auto* button = gameObject().GetComponent<Button>()) {
        button->interactable = false;
    }
    GameManager& game = GameManager::Instance();
    canMakeJoint = game.mode == MyGameMode::Master;
    if (!ludoController) {
        if (GameObject* specific = engine().Find("GameSpecific")) {
            ludoController = specific->GetComponent<LudoGameController>();
        }
    }
    immunityCount = game.myPlayerData.GetImmunity();
    immunity = immunityCount > 0;
}

// ---- the move rule

bool LudoPawnController::CanMove(int steps) const {
    const rules::MatchState board = BoardState(ludoController.Get());
    const int seat = SeatInBoardState(board, *this);
    return seat >= 0 && rules::CanMove(board, seat, index, steps);
}

bool LudoPawnController::CheckIfCanMove(int steps) {
    const bool movable = CanMove(steps);
    if (movable) {
        Highlight(true);
    }
    return movable;
}

void LudoPawnController::Highlight(bool active) {
    // Computer pawns are never offered to the player.
    const bool shown = active && !CurrentSeatIsBot();
    if (auto* button = gameObject().GetComponent<Button>()) {
        button->interactable = shown;
    }
    if (highlight) {
        highlight->SetActive(shown);
    }
}

// ---- starting a move

void LudoPawnController::MakeMove() {
    Log::Info("Make move button");
    LudoGameController* controller = ludoController.Get();
    if (controller == nullptr) {
        return;
    }
    // The match flow plays and sends it; a board without one only moves it.
    if (IMatchFlow* flow = MatchFlow(); flow == nullptr || !flow->PlayLocalMove(index, controller->steps)) {
        StartMove(true);
    }
}

void LudoPawnController::MakeMovePC() {
    StartMove(false);
}

void LudoPawnController::StartMove(bool byLocalHuman) {
    LudoGameController* controller = ludoController.Get();
    if (controller == nullptr || !DecideMove(controller->steps)) {
        return;
    }
    controller->CloseChoice();
    if (InPair()) {
        controller->steps /= 2;  // a pair moves half the roll, each pawn
    }
    if (byLocalHuman) {
        GameManager::Instance().diceShot = true;
    }
    myTurn = byLocalHuman;
    movedByComputer_ = CurrentSeatIsBot();
    if (LudoPawnController* partner = pawnInJoint.Get()) {
        partner->myTurn = byLocalHuman;
        partner->movedByComputer_ = movedByComputer_;
    }
    if (IMatchFlow* flow = MatchFlow()) {
        flow->PauseTimers();
    }
    if (byLocalHuman) {
        controller->Unhighlight();
    }
    if (!isOnBoard) {
        GoToStartPosition();
        Log::Debug("Killed,go to start position");
        isOnBoard = true;
        return;
    }
    if (LudoPawnController* partner = pawnInJoint.Get()) {
        partner->MoveBySteps(controller->steps);
    }
    MoveBySteps(controller->steps);
    isOnBoard = true;
}

// The rules decide the whole move as it starts, arrival included; the walk then plays it and the arrival
// shows what was decided.
bool LudoPawnController::DecideMove(int roll) {
    rules::MatchState board = BoardState(ludoController.Get());
    const int seat = SeatInBoardState(board, *this);
    if (seat < 0) {
        return false;
    }
    board.current = static_cast<std::int8_t>(seat);
    // Entering takes the pawn to its start square whatever the roll that let it.
    const int rolled = isOnBoard ? roll : rules::kEnteringRoll;
    const rules::MoveResult decided = rules::ApplyMove(board, index, rolled);
    if (decided.after == rules::AfterMove::Refused) {
        Log::Warn("Pawn {} of seat {} may not move by {}; it stays", index, seat, roll);
        return false;
    }
    LudoPawnController* partner = pawnInJoint.Get();
    LudoPawnController& arriving = partner != nullptr && partner->mainInJoint ? *partner : *this;
    arriving.arrival_ = decided;
    return true;
}

void LudoPawnController::GoToStartPosition() {
    gameObject().SetAsLastSibling();
    const int from = currentPosition;
    currentPosition = 0;
    Moved(from);
    walking_ = true;
    MoveDelayed(initPosition, SquarePosition(0), 0, MoveToStartPositionSpeed, true, true);
}

void LudoPawnController::MoveBySteps(int steps) {
    if (LudoPathObjectController* square = SquareAt(currentPosition)) {
        square->RemovePawn(*this);
        RepositionPawns(square->PawnCount(), currentPosition);
    }
    gameObject().SetAsLastSibling();
    walking_ = true;
    const int start = currentPosition;
    for (int i = 0; i < steps; ++i) {
        const Vec2 from = SquarePosition(currentPosition);
        ++currentPosition;
        MoveDelayed(from, SquarePosition(currentPosition), singlePathSpeed * i, singlePathSpeed, true,
                    i == steps - 1);
    }
    Moved(start);
}

void LudoPawnController::Moved(int from) {
    if (onMoved && from != currentPosition) {
        onMoved(from, currentPosition);
    }
}

void LudoPawnController::MoveDelayed(Vec2 from, Vec2 to, double delay, double duration, bool playSound,
                                     bool last) {
    transform().localScale = initScale * kStepGrowth;
    const double begin = engine().time() + delay;
    StartRoutine(delay, [this, from, to, begin, duration, playSound, last, started = false]() mutable {
        if (!started) {
            started = true;
            if (playSound) {
                PlayStepSound();
            }
        }
        const double t = duration > 0 ? (engine().time() - begin) / duration : 1.0;
        if (t < 1.0 - 1e-9) {
            transform().anchoredPosition = Lerp(from, to, static_cast<float>(t));
            return Wait::Seconds(0);  // again next frame
        }
        transform().anchoredPosition = to;
        if (last) {
            MoveFinished();
        }
        return Wait::Done();
    });
}

void LudoPawnController::CompleteWalk() {
    if (!walking_) {
        return;
    }
    StopAllRoutines();
    transform().anchoredPosition = isOnBoard ? SquarePosition(currentPosition) : initPosition;
    MoveFinished();
}

// ---- back to the yard

void LudoPawnController::GoToInitPosition(bool callEnd) {
    static_cast<void>(callEnd);
    Play(killedPawnSound);
    gameObject().SetAsLastSibling();
    if (LudoPathObjectController* square = SquareAt(currentPosition)) {
        square->RemovePawn(*this);  // no ghost of this pawn stays on the square
    }
    isOnBoard = false;
    const int from = currentPosition;
    currentPosition = -1;
    Moved(from);
    ShowPairPicture(false);
    StopAllRoutines();  // a walk still under way ends here
    walking_ = true;
    MoveDelayed(transform().anchoredPosition, initPosition, 0, MoveToStartPositionSpeed, false, true);
    if (LudoPawnController* partner = pawnInJoint.Get()) {
        partner->LinkTo(nullptr, false);
        partner->GoToInitPosition(false);
    }
    LinkTo(nullptr, false);
}

// ---- arrival

void LudoPawnController::MoveFinished() {
    walking_ = false;
    transform().localScale = initScale;
    if (currentPosition < 0) {
        return;  // back in the yard: nothing to count or continue
    }
    LudoPathObjectController* square = SquareAt(currentPosition);
    if (square == nullptr || !ludoController) {
        return;
    }
    LudoPawnController* partner = pawnInJoint.Get();
    if (partner == nullptr) {
        square->AddPawn(*this);
        CarryOutArrival(1);
        return;
    }
    // The pair's arrival runs once, after both have arrived. The two take the square together in pawn
    // order, whichever walk ended first: a replay that ends walks at once ends them in another order than
    // the clock does, and every client must see the square alike (its captures come newest first).
    if (partner->walking_) {
        return;
    }
    const bool thisFirst = index < partner->index;
    square->AddPawn(thisFirst ? *this : *partner);
    square->AddPawn(thisFirst ? *partner : *this);
    (mainInJoint ? *this : *partner).CarryOutArrival(2);
}

void LudoPawnController::CarryOutArrival(int arrivingPawns) {
    LudoPathObjectController& square = *SquareAt(currentPosition);
    Log::Debug("Main in joint");
    Log::Debug("Pawns count: {}", square.PawnCount());
    PlayArrival();
    if (!InPair()) {
        RepositionPawns(square.PawnCount(), currentPosition);
    }
    if (IsHome()) {
        Play(inHomeSound);
        if (myTurn || movedByComputer_) {
            Log::Debug("FINISHSSSS");
            if (CountFinishedPawns(arrivingPawns)) {
                if (IMatchFlow* flow = MatchFlow()) {
                    flow->FinishedGame();
                }
                return;
            }
            ludoController->nextShotPossible = true;  // reaching home rolls again
        }
    }
    ContinueTurn();
}

// Shows the captures, pairs made and pairs split that the rules decided when the move began, in their
// order. A captured pawn takes its partner along, and the links of both, as it goes back to the yard.
void LudoPawnController::PlayArrival() {
    const rules::MoveResult decided = std::exchange(arrival_, rules::MoveResult{});
    for (const rules::MatchEvent& event : decided.Events()) {
        LudoPawnController* pawn = PawnOfSeat(event.seat, event.pawn);
        if (pawn == nullptr) {
            continue;
        }
        if (event.kind == rules::EventKind::Captured && pawn->isOnBoard) {
            Capture(*pawn);
        } else if (event.kind == rules::EventKind::Paired && pawn == this && event.other != rules::kNoPawn) {
            if (LudoPawnController* other = PawnOfSeat(event.seat, event.other)) {
                JoinWith(*other);
            }
        } else if (event.kind == rules::EventKind::Paired && pawn == this && InPair()) {
            SplitPair();
        }
    }
}

void LudoPawnController::Capture(LudoPawnController& other) {
    ludoController->nextShotPossible = true;  // a capture rolls again
    if (PlayerObject* seat = Seat()) {
        seat->canEnterHome = true;
        if (seat->homeLockObjects) {
            seat->homeLockObjects->SetActive(false);
        }
    }
    other.GoToInitPosition(false);  // its partner goes with it
    if (!myTurn) {
        Log::Info("I am killed by opponent");
    }
}

void LudoPawnController::JoinWith(LudoPawnController& other) {
    Log::Debug("Joint");
    LinkTo(&other, true);
    other.LinkTo(this, false);
    ShowPairPicture(true);
    other.ShowPairPicture(true);
}

void LudoPawnController::LinkTo(LudoPawnController* partner, bool main) {
    const LudoPawnController* before = pawnInJoint.Get();
    pawnInJoint = partner;
    mainInJoint = main;
    if (onPairChanged && partner != before) {
        onPairChanged(partner != nullptr ? partner->index : -1);
    }
}

void LudoPawnController::SplitPair() {
    LudoPawnController* partner = pawnInJoint.Get();
    for (LudoPawnController* pawn : {this, partner}) {
        pawn->ShowPairPicture(false);
        pawn->LinkTo(nullptr, false);
    }
}

bool LudoPawnController::CountFinishedPawns(int arrivingPawns) {
    const std::shared_ptr<PlayerObject>& seat = GameManager::Instance().currentPlayer;
    if (!seat) {
        return false;
    }
    seat->finishedPawns += arrivingPawns;
    const bool quick = GameManager::Instance().mode == MyGameMode::Quick;
    return quick ? seat->finishedPawns >= 1 : seat->finishedPawns >= kPawnsPerSeat;
}

void LudoPawnController::ContinueTurn() {
    IMatchFlow* flow = MatchFlow();
    const GameManager& game = GameManager::Instance();
    if (!((myTurn && game.diceShot) || movedByComputer_)) {
        if (flow != nullptr) {
            flow->restartTimer();  // a replayed move: the mover's client goes on with the turn
        }
        return;
    }
    if (ludoController->nextShotPossible) {
        if (game.currentPlayer && game.currentPlayer->dice) {
            if (auto* seatDice = game.currentPlayer->dice->GetComponent<GameDiceController>()) {
                seatDice->EnableShot();
            }
        }
        if (flow != nullptr) {
            flow->restartTimer();
        }
        return;
    }
    Log::Info("move finished call finish turn");
    Invoke("SendFinishTurn", LudoGameController::kFinishTurnDelay, [this] {
        if (IMatchFlow* later = MatchFlow()) {
            later->SendFinishTurn();
        }
    });
}

// ---- several pawns on one square

void LudoPawnController::RepositionPawns(int otherCount, int position) {
    const LudoPathObjectController* square = SquareAt(position);
    if (otherCount < 1 || square == nullptr) {
        return;
    }
    // The local player's pawns come last (drawn on top), in arrival order; the others first, newest first.
    const int local = GameManager::Instance().myPlayerIndex;
    std::deque<LudoPawnController*> order;
    for (const Handle<LudoPawnController>& handle : square->pawns) {
        if (LudoPawnController* pawn = handle.Get()) {
            pawn->playerIndex == local ? order.push_back(pawn) : order.push_front(pawn);
        }
    }
    const float count = static_cast<float>(otherCount);
    const float spacing = kPileWidth / count;
    const float scale = 1.05f - 0.05f * count;
    const Vec2 centre = SquarePosition(position);
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        LudoPawnController& pawn = *order[rank];
        const float offset = spacing * (static_cast<float>(rank) + 0.5f - count / 2);
        pawn.transform().anchoredPosition = {centre.x + offset, centre.y};
        pawn.transform().localScale = pawn.initScale * scale;
        pawn.gameObject().SetAsLastSibling();
    }
}

// ---- the computer player's view

int LudoPawnController::GetMoveScore(int steps) const {
    // A pawn offered to the human is scored on the board of its roll, which stays as it is until a pawn
    // moves (a choice that waits reads it every frame).
    const LudoGameController* controller = ludoController.Get();
    const auto* button = gameObject().GetComponent<Button>();
    if (const rules::MatchState* offered = controller != nullptr ? controller->OfferedBoard() : nullptr;
        offered != nullptr && button != nullptr && button->interactable) {
        return ScoreOn(*offered, steps);
    }
    return ScoreOn(BoardState(controller), steps);
}

int LudoPawnController::ScoreOn(const rules::MatchState& board, int steps) const {
    const int seat = SeatInBoardState(board, *this);
    return seat >= 0 ? rules::MoveScore(board, seat, index, steps) : 0;
}

// ---- helpers

void LudoPawnController::PlayStepSound() {
    if (sound.empty()) {
        return;
    }
    Play(sound[static_cast<std::size_t>(currentAudioSource) % sound.size()]);
    ++currentAudioSource;
}

void LudoPawnController::Play(const std::string& clip) {
    if (auto* source = gameObject().GetComponent<AudioSource>()) {
        source->PlayOneShot(clip);
    }
}

void LudoPawnController::ShowPairPicture(bool pair) {
    if (pawnTop) {
        pawnTop->SetActive(!pair);
    }
    if (pawnTopMultiple) {
        pawnTopMultiple->SetActive(pair);
    }
}

LudoPathObjectController* LudoPawnController::SquareAt(int position) const {
    if (position < 0 || position >= PathLength()) {
        return nullptr;
    }
    return path[static_cast<std::size_t>(position)].Get();
}

Vec2 LudoPawnController::SquarePosition(int position) const {
    const LudoPathObjectController* square = SquareAt(position);
    return square != nullptr ? square->transform().anchoredPosition : initPosition;
}

PlayerObject* LudoPawnController::Seat() const {
    const auto& seats = GameManager::Instance().playerObjects;
    if (playerIndex < 0 || playerIndex >= static_cast<int>(seats.size())) {
        return nullptr;
    }
    return seats[static_cast<std::size_t>(playerIndex)].get();
}

LudoPawnController* LudoPawnController::PawnOfSeat(int seat, int pawn) {
    const auto& seats = GameManager::Instance().playerObjects;
    if (seat < 0 || seat >= static_cast<int>(seats.size()) || pawn < 0 || pawn >= kPawnsPerSeat) {
        return nullptr;
    }
    const Handle<GameObject>& object =
        seats[static_cast<std::size_t>(seat)]->pawns[static_cast<std::size_t>(pawn)];
    return object ? object->GetComponent<LudoPawnController>() : nullptr;
}

IMatchFlow* LudoPawnController::MatchFlow() const {
    const LudoGameController* controller = ludoController.Get();
    return controller != nullptr ? controller->gUIController() : nullptr;
}

bool LudoPawnController::CurrentSeatIsBot() {
    const auto& current = GameManager::Instance().currentPlayer;
    return current && current->isBot;
}

}  // namespace tiravel
