/*
 * Carries one pawn's move from the rules' decision to the screen. StartMove has the turn
 * controller apply the roll, so the match state changes first; ShowMove then copies the result
 * into the fields of the pawns concerned and starts their walks. The walks run as timed routines,
 * and when the last one ends the pawn that carries the move shows captures, pairs and homes and
 * passes on to ContinueTurn. Because fields run ahead of the picture, a pending arrival has to be
 * shown before the next result is taken in.
 */
#include "ludo/LudoPawnController.h"

#include <deque>
#include <utility>

#include "core/GameManager.h"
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

// Width over which the pawns sharing a square are spread: two pawns stand 10 apart, four stand 5
// apart.
constexpr float kPileWidth = 20.0f;

Vec2 Lerp(Vec2 from, Vec2 to, float t) {
    return from + (to - from) * t;
}

}  // namespace

void LudoPawnController::Start() {
    // The place and scale set in the scene become the yard position and the normal size that later
    // walks and layouts return to, so nothing may move or scale the pawn before this runs.
    initPosition = transform().anchoredPosition;
    initScale = transform().localScale;
    started_ = true;
    if (auto* button = gameObject().GetComponent<Button>()) {
        // Not tappable until Highlight offers the pawn.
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
    const LudoGameController* controller = ludoController.Get();
    // A pawn without a controller, or at a place no seat takes, gets -1 and can never move.
    const int seat = controller != nullptr ? controller->SeatOf(*this) : -1;
    return seat >= 0 && rules::CanMove(controller->Match(), seat, index, steps);
}

// Only ever switches the highlight on; a pawn that may not move keeps the state it had, so old
// highlights have to be cleared separately.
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
    // Button and marker switch together, so the pawn takes taps just while it looks selectable.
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

// Shared by human, replayed and computer moves. The rules get the whole roll and may refuse it, in
// which case no field, timer or flag has been touched yet.
void LudoPawnController::StartMove(bool byLocalHuman) {
    LudoGameController* controller = ludoController.Get();
    const int seat = controller != nullptr ? controller->SeatOf(*this) : -1;
    if (seat < 0) {
        return;
    }
    // Copied before ApplyMove changes the match, because the old partner and position are still
    // needed further down.
    const rules::PawnState before = controller->Match().Pawn(seat, index);
    const rules::MoveResult decided = controller->ApplyMove(seat, index, controller->steps);
    if (decided.after == rules::AfterMove::Refused) {
        Log::Warn("Pawn {} of seat {} may not move by {}; it stays", index, seat, controller->steps);
        return;
    }
    if (before.partner != rules::kNoPawn) {
        // Comes after ApplyMove, which needs the full roll: a roll of 4 is applied as 4 and then
        // leaves steps at 2.
        controller->steps /= 2;  // a pair moves half the roll, each pawn
    }
    if (byLocalHuman) {
        // ContinueTurn requires this flag together with myTurn before it goes on with a human's
        // turn.
        GameManager::Instance().diceShot = true;
    }
    controller->CatchUpArrivals();  // before this pawn takes the new move's mover
    myTurn = byLocalHuman;
    // Remembered now, since the current seat may be another one by the time the walk ends.
    movedByComputer_ = CurrentSeatIsBot();
    if (IMatchFlow* flow = MatchFlow()) {
        // The clock stands still during the walk; ContinueTurn restarts it unless the turn is
        // about to end.
        flow->PauseTimers();
    }
    if (byLocalHuman) {
        controller->Unhighlight();
    }
    ShowMove(decided);
    if (before.position == rules::kYard) {
        Log::Debug("Killed,go to start position");
    }
}

// This pawn becomes the carrier of the move. In a pair both pawns walk, and both get the same
// mover flags and point back to this one. Walks start before captures are followed, so onMoved
// hears of the mover before the pawns it captured.
void LudoPawnController::ShowMove(const rules::MoveResult& decided) {
    arrival_ = decided;
    arrivalPending_ = true;
    for (const rules::MatchEvent& event : decided.Events()) {
        if (LudoPawnController* pawn = PawnOfSeat(event.seat, event.pawn);
            pawn != nullptr && event.kind == rules::EventKind::Moved) {
            pawn->myTurn = myTurn;
            pawn->movedByComputer_ = movedByComputer_;
            pawn->StartWalk(event.from, event.to, *this);
        }
    }
    FollowLinksAndCaptures(decided);
}

void LudoPawnController::StartWalk(int from, int to, LudoPawnController& carrier) {
    StopAllRoutines();  // a walk home still shown ends where it is
    // The match no longer has this pawn on the square it leaves, so relisting drops it and the
    // pawns left behind close up. From the yard there is no square and nothing to lay out.
    if (LudoPathObjectController* square = SquareAt(from)) {
        ludoController->ShowSquare(*square);
        RepositionPawns(square->PawnCount(), from);
    }
    // Must follow RepositionPawns, which raises the pawns left behind; the walker is then drawn
    // above them.
    gameObject().SetAsLastSibling();
    currentPosition = to;
    isOnBoard = true;
    Moved(from);
    walking_ = true;
    carrier_ = &carrier;
    // Leaving the yard is a single glide to the target, not a step for each square.
    if (from == rules::kYard) {
        MoveDelayed(initPosition, SquarePosition(to), 0, MoveToStartPositionSpeed, true, true);
        return;
    }
    // All steps are scheduled at once, each delayed by the ones before it. From 3 to 6 at 0.13 a
    // step they begin at 0, 0.13 and 0.26, and the step from 5 to 6 is the last, the one that ends
    // the walk.
    for (int position = from; position < to; ++position) {
        const int step = position - from;
        MoveDelayed(SquarePosition(position), SquarePosition(position + 1), singlePathSpeed * step,
                    singlePathSpeed, true, position == to - 1);
    }
}

// Expects currentPosition to hold the new value already; a pawn that stays where it was, such as
// one already in the yard, tells nothing.
void LudoPawnController::Moved(int from) {
    if (onMoved && from != currentPosition) {
        onMoved(from, currentPosition);
    }
}

void LudoPawnController::MoveDelayed(Vec2 from, Vec2 to, double delay, double duration, bool playSound,
                                     bool last) {
    // Grows at once, even when the step itself is delayed; MoveFinished restores the size.
    transform().localScale = initScale * kStepGrowth;
    // Progress is measured from the planned start, not from the first frame the routine gets, so
    // late frames do not add up over a long walk.
    const double begin = engine().time() + delay;
    // The routine is resumed frame after frame, and started lives in the lambda between calls so
    // that the step sounds once.
    StartRoutine(delay, [this, from, to, begin, duration, playSound, last, started = false]() mutable {
        if (!started) {
            started = true;
            if (playSound) {
                PlayStepSound();
            }
        }
        const double t = duration > 0 ? (engine().time() - begin) / duration : 1.0;
        // The small tolerance keeps a rounding error from costing one more frame. A duration of 0
        // gives t = 1 and jumps straight to the target.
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

// ---- back to the yard

void LudoPawnController::GoToInitPosition(bool callEnd) {
    static_cast<void>(callEnd);
    LudoGameController* controller = ludoController.Get();
    const int seat = controller != nullptr ? controller->SeatOf(*this) : -1;
    if (seat < 0) {
        return;
    }
    // An arrival still pending belongs to the state before this removal, so it is shown before
    // SendToYard changes the match.
    controller->CatchUpArrivals();
    const rules::MoveResult sent = controller->SendToYard(seat, index);
    // Read before FollowLinksAndCaptures sets currentPosition to the yard; otherwise the square
    // left behind could not be found.
    const int from = currentPosition;
    FollowLinksAndCaptures(sent);
    if (LudoPathObjectController* square = SquareAt(from)) {
        controller->ShowSquare(*square);
        RepositionPawns(square->PawnCount(), from);
    }
    for (const rules::MatchEvent& event : sent.Events()) {
        if (LudoPawnController* pawn = PawnOfSeat(event.seat, event.pawn);
            pawn != nullptr && event.kind == rules::EventKind::Captured) {
            pawn->ShowGoingHome();
        }
    }
}

void LudoPawnController::ShowGoingHome() {
    Play(killedPawnSound);
    gameObject().SetAsLastSibling();
    ShowPairPicture(false);
    StopAllRoutines();  // a walk still shown ends here
    // Without a carrier, the end of the way home cannot set off the arrival of a move.
    carrier_.Reset();
    walking_ = true;
    MoveDelayed(transform().anchoredPosition, initPosition, 0, MoveToStartPositionSpeed, false, true);
}

// Updates fields only; pictures wait for ShowArrival or ShowGoingHome. The match must already hold
// the result, because the main pawn of a pair is read from it.
void LudoPawnController::FollowLinksAndCaptures(const rules::MoveResult& decided) const {
    const rules::MatchState& match = ludoController->Match();
    for (const rules::MatchEvent& event : decided.Events()) {
        LudoPawnController* pawn = PawnOfSeat(event.seat, event.pawn);
        if (pawn == nullptr) {
            continue;
        }
        if (event.kind == rules::EventKind::Captured) {
            // Kept because Moved reports the old position after the field has changed.
            const int from = pawn->currentPosition;
            pawn->currentPosition = rules::kYard;
            pawn->isOnBoard = false;
            pawn->Moved(from);
        } else if (event.kind == rules::EventKind::Paired) {
            LudoPawnController* partner = PawnOfSeat(event.seat, event.other);
            // When no partner is found the link is cleared, which is how a split reaches the pawn.
            pawn->LinkTo(partner, partner != nullptr && match.Pawn(event.seat, event.pawn).mainInPair);
        }
    }
}

// ---- arrival

void LudoPawnController::MoveFinished() {
    walking_ = false;
    transform().localScale = initScale;
    if (LudoPawnController* carrier = carrier_.Get()) {
        // Cleared before the carrier is asked, since ArriveWhenAllWalked takes a pawn that still
        // points to its carrier as walking. The first of a pair to end finds its partner still
        // linked and waits; the second shows the arrival.
        carrier_.Reset();
        carrier->ArriveWhenAllWalked();
    }
}

// A pair's arrival is shown once, after both walks ended.
void LudoPawnController::ArriveWhenAllWalked() {
    for (const rules::MatchEvent& event : arrival_.Events()) {
        const LudoPawnController* pawn = PawnOfSeat(event.seat, event.pawn);
        if (event.kind == rules::EventKind::Moved && pawn != nullptr && pawn->carrier_.Get() == this) {
            return;
        }
    }
    if (arrivalPending_) {
        ShowArrival();
    }
}

void LudoPawnController::ShowArrivalNow() {
    if (!arrivalPending_) {
        return;
    }
    // Cuts short the walks that still belong to this move and puts those pawns on their targets,
    // which currentPosition has held since the walk began.
    for (const rules::MatchEvent& event : arrival_.Events()) {
        LudoPawnController* pawn = PawnOfSeat(event.seat, event.pawn);
        if (event.kind == rules::EventKind::Moved && pawn != nullptr && pawn->carrier_.Get() == this) {
            pawn->StopAllRoutines();
            pawn->carrier_.Reset();
            pawn->walking_ = false;
            pawn->transform().anchoredPosition = pawn->SquarePosition(pawn->currentPosition);
            pawn->transform().localScale = pawn->initScale;
        }
    }
    ShowArrival();
}

// Shows the captures, pairs made and pairs split that the rules decided when the move began, then counts
// and goes on with the turn.
void LudoPawnController::ShowArrival() {
    arrivalPending_ = false;
    // The result is taken out and the pending flag cleared before anything is shown, so a call to
    // ShowArrivalNow from further down does nothing and the same arrival cannot appear twice.
    const rules::MoveResult decided = std::exchange(arrival_, rules::MoveResult{});
    LudoPathObjectController* square = SquareAt(currentPosition);
    if (square != nullptr) {
        ludoController->ShowSquare(*square);  // the walkers take it, the captured pawns are gone from it
    }
    Log::Debug("Main in joint");
    Log::Debug("Pawns count: {}", square != nullptr ? square->PawnCount() : 0);
    int homes = 0;
    for (const rules::MatchEvent& event : decided.Events()) {
        LudoPawnController* pawn = PawnOfSeat(event.seat, event.pawn);
        if (pawn == nullptr) {
            continue;
        }
        if (event.kind == rules::EventKind::Captured) {
            pawn->ShowGoingHome();
        } else if (event.kind == rules::EventKind::Paired) {
            // Takes the picture from the pawn's link as it stands now, so one event serves for
            // pairs made and pairs split.
            pawn->ShowPairPicture(pawn->InPair());
            if (event.other != rules::kNoPawn) {
                Log::Debug("Joint");
            }
        } else if (event.kind == rules::EventKind::Home) {
            ++homes;
        }
    }
    if (decided.captures > 0) {
        ShowCaptureBy(Seat());
    }
    // A mover in a pair stays centred at full size; the pile layout would pull the two apart and
    // shrink them.
    if (!InPair() && square != nullptr) {
        RepositionPawns(square->PawnCount(), currentPosition);
    }
    if (homes > 0) {
        Play(inHomeSound);
        // A replayed human move plays the sound but counts nothing here, as its own client does
        // that.
        if (myTurn || movedByComputer_) {
            Log::Debug("FINISHSSSS");
            if (CountFinishedPawns(homes, decided.after)) {
                // The seat is done and the match flow has been told, so the turn must not go on to
                // another roll or a delayed finish.
                return;
            }
            ludoController->nextShotPossible = true;  // reaching home rolls again
        }
    }
    ContinueTurn();
}

// Runs for replayed moves too, so the capturing seat's home opens on every client that shows the
// capture.
void LudoPawnController::ShowCaptureBy(PlayerObject* capturing) {
    ludoController->nextShotPossible = true;  // a capture rolls again
    if (capturing != nullptr) {
        capturing->canEnterHome = true;
        if (capturing->homeLockObjects) {
            capturing->homeLockObjects->SetActive(false);
        }
    }
    if (!myTurn) {
        Log::Info("I am killed by opponent");
    }
}

void LudoPawnController::LinkTo(LudoPawnController* partner, bool main) {
    const LudoPawnController* before = pawnInJoint.Get();
    pawnInJoint = partner;
    mainInJoint = main;
    // Setting the same partner again tells nothing, although the main flag may still have changed.
    if (onPairChanged && partner != before) {
        onPairChanged(partner != nullptr ? partner->index : -1);
    }
}

// Adds to the current seat, not to the pawn's own, so it relies on the turn not having passed. The
// match flow is told only when the rules report the seat finished or the match over.
bool LudoPawnController::CountFinishedPawns(int arrivingPawns, rules::AfterMove after) {
    const std::shared_ptr<PlayerObject>& seat = GameManager::Instance().currentPlayer;
    if (!seat) {
        return false;
    }
    seat->finishedPawns += arrivingPawns;
    if (after != rules::AfterMove::SeatFinished && after != rules::AfterMove::MatchOver) {
        return false;
    }
    if (IMatchFlow* flow = MatchFlow()) {
        flow->FinishedGame();
    }
    return true;
}

// Three outcomes: a replayed human move just restarts the timer, an earned extra roll enables the
// current seat's dice and restarts the timer, and any other move ends the turn after
// kFinishTurnDelay.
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
        // Looked up again when the delay is over rather than kept as a raw pointer across it.
        if (IMatchFlow* later = MatchFlow()) {
            later->SendFinishTurn();
        }
    });
}

// ---- the position at once

void LudoPawnController::ShowStanding(const rules::PawnState& state) {
    // Drops walk and pending arrival together, so nothing left from the earlier position can
    // finish on top of the new one. Fields are set directly, without onMoved or onPairChanged.
    StopAllRoutines();
    walking_ = false;
    carrier_.Reset();
    arrivalPending_ = false;
    arrival_ = {};
    currentPosition = state.position;
    isOnBoard = state.position != rules::kYard;
    pawnInJoint = state.partner != rules::kNoPawn ? PawnOfSeat(playerIndex, state.partner) : nullptr;
    mainInJoint = InPair() && state.mainInPair;
    ShowPairPicture(InPair());
    // Before Start the yard position is unknown, and placing the pawn now would make Start record
    // a square as its yard.
    if (started_) {
        transform().localScale = initScale;
        transform().anchoredPosition = SquarePosition(currentPosition);
    }
}

// ---- several pawns on one square

void LudoPawnController::RepositionPawns(int otherCount, int position) {
    const LudoPathObjectController* square = SquareAt(position);
    if (otherCount < 1 || square == nullptr) {
        return;
    }
    // The local player's pawns come last (drawn on top), in arrival order; the others first, newest first.
    const int local = GameManager::Instance().myPlayerIndex;
    // If another seat's A, local L, another seat's B and local M arrived in that order, the result
    // is B, A, L, M.
    std::deque<LudoPawnController*> order;
    for (const Handle<LudoPawnController>& handle : square->pawns) {
        if (LudoPawnController* pawn = handle.Get()) {
            pawn->playerIndex == local ? order.push_back(pawn) : order.push_front(pawn);
        }
    }
    const float count = static_cast<float>(otherCount);
    const float spacing = kPileWidth / count;
    // One pawn keeps full size, two get 0.95 and four get 0.85.
    const float scale = 1.05f - 0.05f * count;
    const Vec2 centre = SquarePosition(position);
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        LudoPawnController& pawn = *order[rank];
        // Centres the row on the square: two pawns stand at -5 and +5, four at -7.5, -2.5, 2.5 and
        // 7.5. This holds when otherCount equals the number of pawns listed on the square.
        const float offset = spacing * (static_cast<float>(rank) + 0.5f - count / 2);
        pawn.transform().anchoredPosition = {centre.x + offset, centre.y};
        pawn.transform().localScale = pawn.initScale * scale;
        // Raising them in row order makes the last one, a local pawn if there is one, end on top.
        pawn.gameObject().SetAsLastSibling();
    }
}

// ---- the computer player's view

int LudoPawnController::GetMoveScore(int steps) const {
    const LudoGameController* controller = ludoController.Get();
    const int seat = controller != nullptr ? controller->SeatOf(*this) : -1;
    // A pawn without a seat scores 0.
    return seat >= 0 ? rules::MoveScore(controller->Match(), seat, index, steps) : 0;
}

// ---- helpers

void LudoPawnController::PlayStepSound() {
    // Also keeps the remainder below from dividing by zero. The clips take turns: with three, the
    // steps play 0, 1, 2, 0.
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

// Gives nullptr for the yard and for positions beyond the route, which callers use as their test
// for a square to lay out.
LudoPathObjectController* LudoPawnController::SquareAt(int position) const {
    if (position < 0 || position >= PathLength()) {
        return nullptr;
    }
    return path[static_cast<std::size_t>(position)].Get();
}

Vec2 LudoPawnController::SquarePosition(int position) const {
    const LudoPathObjectController* square = SquareAt(position);
    // Anything off the route falls back to the yard place, so callers need no separate case for a
    // pawn in its yard.
    return square != nullptr ? square->transform().anchoredPosition : initPosition;
}

// The seat that owns the pawn, which need not be the one whose turn it is.
PlayerObject* LudoPawnController::Seat() const {
    const auto& seats = GameManager::Instance().playerObjects;
    if (playerIndex < 0 || playerIndex >= static_cast<int>(seats.size())) {
        return nullptr;
    }
    return seats[static_cast<std::size_t>(playerIndex)].get();
}

LudoPawnController* LudoPawnController::PawnOfSeat(int seat, int pawn) const {
    const LudoGameController* controller = ludoController.Get();
    return controller != nullptr ? controller->PawnOfSeat(seat, pawn) : nullptr;
}

IMatchFlow* LudoPawnController::MatchFlow() const {
    const LudoGameController* controller = ludoController.Get();
    return controller != nullptr ? controller->gUIController() : nullptr;
}

// Asks about the seat whose turn it is, not about this pawn's seat.
bool LudoPawnController::CurrentSeatIsBot() {
    const auto& current = GameManager::Instance().currentPlayer;
    return current && current->isBot;
}

}  // namespace tiravel
