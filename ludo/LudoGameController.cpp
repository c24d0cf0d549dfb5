/*
 * Joins the rules' match state to the scene: match_ holds the position and the turn as the rules
 * see them, while GameManager's currentPlayer says whose turn the match flow has reached.
 * BeginMatch sets match_ up from the seats. A roll then goes through TakeRoll,
 * HighlightPawnsToMove and ChooseMove to a pawn, and the move is entered in match_ by ApplyMove.
 * FollowTurn brings match_ up to the current seat before a roll or move is applied. Computer rolls
 * and thinking times are drawn from match_, and the delayed steps run through Invoke.
 */
#include "ludo/LudoGameController.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>

#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "ludo/GameDiceController.h"
#include "ludo/IMatchFlow.h"
#include "ludo/LudoPathObjectController.h"
#include "ludo/LudoPawnController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "rules/Rules.h"

namespace tiravel {
namespace {

// An empty handle and an object without the component both give null, so callers have a single
// case to test. PawnOf works the same way.
GameDiceController* DiceOf(const Handle<GameObject>& object) {
    return object ? object->GetComponent<GameDiceController>() : nullptr;
}

LudoPawnController* PawnOf(const Handle<GameObject>& object) {
    return object ? object->GetComponent<LudoPawnController>() : nullptr;
}

rules::Mode RulesMode(MyGameMode mode) {
    switch (mode) {
        case MyGameMode::Master:
            return rules::Mode::Master;
        case MyGameMode::Quick:
            return rules::Mode::Quick;
        case MyGameMode::Classic:
            break;
    }
    // Classic leaves the switch and shares this return with any value the switch does not name.
    return rules::Mode::Classic;
}

// The current seat's index in GameManager.playerObjects, or -1.
int CurrentSeatIndex(const GameManager& game) {
    const auto& seats = game.playerObjects;
    const auto found = std::find(seats.begin(), seats.end(), game.currentPlayer);
    // The test on currentPlayer is needed besides the search: an empty currentPlayer would
    // otherwise match an empty entry in the seat list.
    return game.currentPlayer && found != seats.end() ? static_cast<int>(found - seats.begin()) : -1;
}

// The board place whose path the seat's pawns walk: the place of the path's start square.
int PlaceOf(const PlayerObject& seat) {
    const LudoPawnController* pawn = PawnOf(seat.pawns.front());
    // Start squares lie kStartSpacing ids apart, so a path starting at id 2 * kStartSpacing
    // belongs to place 2. A seat whose first pawn or path is absent counts as place 0.
    return pawn != nullptr && !pawn->path.empty() && pawn->path.front()
               ? pawn->path.front()->squareId / rules::kStartSpacing
               : 0;
}

}  // namespace

void LudoGameController::Awake() {
    // Registers this object as the running mini game, through which the rest of the program
    // reaches it as an IMiniGame.
    GameManager::Instance().miniGame = Handle<IMiniGame>(this, *this);
}

void LudoGameController::Start() {
    // The width test keeps the division below from dividing by zero. Width alone sets the scale
    // for both axes: a frame 510 wide around a board 1020 wide gives 0.5.
    if (gameBoard && gameBoardScaler && gameBoard->transform().sizeDelta.x > 0) {
        const float scale = gameBoardScaler->transform().sizeDelta.x / gameBoard->transform().sizeDelta.x;
        gameBoard->transform().localScale = {scale, scale};
    }
}

// Looked up afresh on each call, so GameGui may be set after this object has started. Callers must
// expect null while no match flow is attached.
IMatchFlow* LudoGameController::gUIController() const {
    return GameGui ? GameGui->GetComponent<IMatchFlow>() : nullptr;
}

// ---- turns

// The dice that rolls is the current seat's when this device plays it (in pass-and-play every human seat
// has one), else the dice at the local player's place.
void LudoGameController::setMyTurn() {
    GameManager& game = GameManager::Instance();
    game.diceShot = false;
    // CurrentSeatIndex gives -1 when there is no current seat, and the max turns that into seat 0.
    rules::BeginTurn(match_, std::max(CurrentSeatIndex(game), 0));
    GameDiceController* own = game.currentPlayer ? DiceOf(game.currentPlayer->dice) : nullptr;
    if (own == nullptr || !own->isMyDice) {
        own = dice.empty() ? nullptr : DiceOf(dice.front());
    }
    if (own != nullptr) {
        own->EnableShot();
    }
}

// Every dice this device rolls is disabled: the local player's, and in pass-and-play every human seat's.
void LudoGameController::setOpponentTurn() {
    GameManager::Instance().diceShot = false;
    for (const Handle<GameObject>& object : dice) {
        if (GameDiceController* own = DiceOf(object); own != nullptr && own->isMyDice) {
            own->DisableShot();
        }
    }
    // Takes the highlight off pawns offered in the turn just over, so they no longer look like a
    // choice.
    Unhighlight();
}

void LudoGameController::CheckShot() {
    throw std::logic_error("CheckShot is not implemented by the Ludo game");
}

void LudoGameController::BotTurn(bool first) {
    if (GameManager::Instance().refereedMatch) {
        return;  // the server rolls and moves for the computer seats
    }
    // A further roll in the same turn must come with first false: beginning the turn again would
    // make the rules forget the sixes already rolled, and the third six is what forfeits a turn.
    if (first) {
        rules::BeginTurn(match_, std::max(CurrentSeatIndex(GameManager::Instance()), 0));
    }
    rules::ComputerRoll roll;
    // Value and delay are drawn together from the sequence given to BeginMatch. Without a usable
    // sequence nothing is scheduled.
    if (!rules::DrawComputerRoll(match_, roll)) {
        Log::Error("No computer-player sequence: the computer player cannot play");
        return;
    }
    // Kept in a member because the delayed call takes no argument; another BotTurn before the
    // delay ends would replace it.
    botRoll_ = roll.value;
    Invoke("RollDiceWithDelay", roll.delay, [this] { RollDiceWithDelay(); });
}

void LudoGameController::RollDiceWithDelay() {
    const GameManager& game = GameManager::Instance();
    // The current player is read when the delay ends, not when the roll was drawn, and there may
    // be none by then.
    if (!game.currentPlayer) {
        return;
    }
    if (GameDiceController* seatDice = DiceOf(game.currentPlayer->dice)) {
        seatDice->RollDiceBot(botRoll_);
    }
}

// ---- the match state

void LudoGameController::BeginMatch() {
    const GameManager& game = GameManager::Instance();
    // Capped because the two arrays below have room for kMaxSeats; seats beyond that take no part
    // in the rules.
    const int seats = static_cast<int>(std::min<std::size_t>(game.playerObjects.size(), rules::kMaxSeats));
    std::array<int, rules::kMaxSeats> places{};
    std::array<bool, rules::kMaxSeats> computers{};
    for (int seat = 0; seat < seats; ++seat) {
        const PlayerObject& player = *game.playerObjects[static_cast<std::size_t>(seat)];
        // The place is read from the pawns' paths, so the seats must have been given their pawns
        // before BeginMatch is called.
        places[static_cast<std::size_t>(seat)] = PlaceOf(player);
        computers[static_cast<std::size_t>(seat)] = player.isBot;
    }
    std::span<const int> dice = game.botDiceValues;
    std::span<const float> delays = game.botDelays;
    // Entry i of the delays belongs to entry i of the dice values, so lists of unequal length are
    // unusable. Both are then emptied and the match still begins, but DrawComputerRoll has nothing
    // to draw.
    if (dice.size() != delays.size() || dice.size() > rules::kComputerSequenceCapacity) {
        Log::Error("A computer-player sequence of {} entries does not fit; computer players cannot play",
                   dice.size());
        dice = {};
        delays = {};
    }
    const auto count = static_cast<std::size_t>(seats);
    // Places and computer flags are cut to the seats in use, so the unused tail of the arrays is
    // not taken for more seats. With no current seat, seat 0 starts.
    match_ = rules::NewMatch({.mode = RulesMode(game.mode),
                              .places = std::span<const int>(places).first(count),
                              .computers = std::span<const bool>(computers).first(count),
                              .firstSeat = std::max(CurrentSeatIndex(game), 0),
                              .computerDice = dice,
                              .computerDelays = delays});
}

int LudoGameController::NextSeat(int seat) const {
    // Works on a copy, so asking who follows a seat does not move the turn in match_.
    rules::MatchState from = match_;
    from.current = static_cast<std::int8_t>(seat);
    return rules::NextSeat(from);
}

void LudoGameController::SeatLeft(int seat) {
    // A seat number outside the match, such as -1 for a seat not found, is ignored.
    if (seat >= 0 && seat < match_.seatCount) {
        rules::Leave(match_, seat);
    }
}

void LudoGameController::ShowPosition(const rules::MatchState& position) {
    // The position is shown in three passes: empty the squares, stand the pawns, then rebuild the
    // square lists. The last pass reads currentPosition, so it has to wait until the pawns have
    // been placed.
    match_ = position;
    ForEachPawn([](LudoPawnController& pawn) {
        // Paths share squares, so a square may be cleared more than once; this is harmless as long
        // as nothing is added before the pass ends. The path must hold no empty handles.
        for (const Handle<LudoPathObjectController>& square : pawn.path) {
            square->pawns.clear();
        }
    });
    const auto& seats = GameManager::Instance().playerObjects;
    for (int seat = 0; seat < match_.seatCount; ++seat) {
        // playerObjects must hold at least as many seats as the position being shown, as the index
        // is not checked here.
        PlayerObject& player = *seats[static_cast<std::size_t>(seat)];
        const rules::SeatState& state = match_.Seat(seat);
        player.canEnterHome = state.canEnterHome;
        player.finishedPawns = state.finishedPawns;
        if (player.homeLockObjects) {
            // The lock shows while the mode has one and the seat has not yet earned its way home;
            // either condition failing hides it.
            player.homeLockObjects->SetActive(match_.homeLock && !state.canEnterHome);
        }
        for (int pawn = 0; pawn < rules::kPawnsPerSeat; ++pawn) {
            if (LudoPawnController* shown = PawnOfSeat(seat, pawn)) {
                shown->ShowStanding(state.pawns[static_cast<std::size_t>(pawn)]);
            }
        }
    }
    ForEachPawn([this](LudoPawnController& pawn) {
        if (LudoPathObjectController* square = pawn.SquareAt(pawn.currentPosition); square != nullptr) {
            // The first pawn met on a square fills its list from the rules, and later ones find it
            // filled. With two pawns sharing a square, both are therefore laid out against the
            // complete list.
            if (square->pawns.empty()) {
                ShowSquare(*square);
            }
            pawn.RepositionPawns(square->PawnCount(), pawn.currentPosition);
        }
    });
}

void LudoGameController::ShowSquare(LudoPathObjectController& square) const {
    square.pawns.clear();
    // The list follows the order in which the rules keep the pawns standing there; a pawn with no
    // scene object is left out.
    for (const rules::PawnId id : match_.Square(square.squareId).Standing()) {
        if (LudoPawnController* pawn = PawnOfSeat(id.seat, id.pawn)) {
            square.pawns.emplace_back(pawn);
        }
    }
}

void LudoGameController::CatchUpArrivals() {
    ForEachPawn([](LudoPawnController& pawn) { pawn.ShowArrivalNow(); });
}

LudoGameController* LudoGameController::Of(const PlayerObject& seat) {
    // The seat's first pawn leads to the controller, so the result is null if that pawn is absent
    // or was not wired to one.
    const LudoPawnController* pawn = PawnOf(seat.pawns.front());
    return pawn != nullptr ? pawn->ludoController.Get() : nullptr;
}

int LudoGameController::SeatOf(const LudoPawnController& pawn) const {
    const int seat = pawn.playerIndex;
    if (seat < 0 || seat >= match_.seatCount) {
        return -1;
    }
    // The number alone is not enough, as BuildPawn first sets it to the place. With seats 0 and 1
    // at places 0 and 2, an unused pawn of place 1 still carries 1, but seat 1's pawns are those
    // of place 2, so it gets -1.
    return PawnOfSeat(seat, pawn.index) == &pawn ? seat : -1;
}

LudoPawnController* LudoGameController::PawnOfSeat(int seat, int pawn) const {
    const auto& seats = GameManager::Instance().playerObjects;
    // Both numbers are checked, so callers may pass indices taken straight from an event and get
    // null for one that is out of range.
    if (seat < 0 || seat >= static_cast<int>(seats.size()) || pawn < 0 || pawn >= rules::kPawnsPerSeat) {
        return nullptr;
    }
    return PawnOf(seats[static_cast<std::size_t>(seat)]->pawns[static_cast<std::size_t>(pawn)]);
}

rules::MoveResult LudoGameController::ApplyMove(int seat, int pawn, int roll) {
    // Must come before the seat test, since match_ may still be at the previous seat. A seat that
    // is not current even then gets an empty result and the position stays as it was.
    FollowTurn();
    if (seat != match_.current) {
        return {};
    }
    // Entering takes the pawn to its start square whatever the roll that let it.
    const bool inYard = match_.Pawn(seat, pawn).position == rules::kYard;
    return rules::ApplyMove(match_, pawn, inYard ? rules::kEnteringRoll : roll);
}

rules::MoveResult LudoGameController::SendToYard(int seat, int pawn) {
    // There is no turn check as in ApplyMove, because the pawn sent back need not belong to the
    // seat whose turn it is.
    return rules::SendToYard(match_, seat, pawn);
}

void LudoGameController::TakeRoll(int value) {
    FollowTurn();
    // The roll enters the rules here once. The outcome and value are kept so that
    // HighlightPawnsToMove can use them when the dice shows the result, without counting the roll
    // again.
    rolled_ = rules::Roll(match_, value);
    rolledValue_ = value;
}

void LudoGameController::FollowTurn() {
    const int seat = CurrentSeatIndex(GameManager::Instance());
    // The turn begins anew only when the seat differs; doing so for the same seat would discard
    // what the rules remember of its earlier rolls.
    if (seat >= 0 && seat < match_.seatCount && seat != match_.current) {
        rules::BeginTurn(match_, seat);
    }
}

// ---- after a roll

void LudoGameController::HighlightPawnsToMove(int player, int roll) {
    static_cast<void>(player);
    botPawns.clear();
    IMatchFlow* flow = gUIController();
    if (flow != nullptr) {
        flow->restartTimer();
    }
    const GameManager& game = GameManager::Instance();
    if (!game.currentPlayer) {
        return;
    }
    steps = roll;
    // If the dice started a 4, rolledValue_ is already 4 and the stored outcome is used. If
    // nothing was taken, it is 0 and the 4 is entered now.
    if (rolledValue_ != roll) {
        TakeRoll(roll);  // a roll shown without its start (no dice started it)
    }
    // Cleared so that a second roll of the same value is not mistaken for the one already handled.
    rolledValue_ = 0;
    nextShotPossible = match_.anotherRoll;
    if (rolled_.outcome == rules::RollOutcome::Forfeited) {
        EndTurnAfterDelay();  // the third six of a turn is forfeited with the turn
        return;
    }
    // The indices are pawn numbers within the current seat. A pawn offered here is also added to
    // botPawns, whoever plays the seat.
    for (const int index : rolled_.movable.List()) {
        if (LudoPawnController* pawn = PawnOf(game.currentPlayer->pawns[static_cast<std::size_t>(index)])) {
            pawn->Highlight(true);
            botPawns.emplace_back(pawn);
        }
    }
    // The clock is stopped first, so it does not run on during the pause before the turn is handed
    // over.
    if (rolled_.outcome == rules::RollOutcome::NoMove) {
        Log::Info("game controller call finish turn");
        if (flow != nullptr) {
            flow->PauseTimers();
        }
        EndTurnAfterDelay();
        return;
    }
    ChooseMove(rolled_.movable, roll);
}

// The forced move happens at once; otherwise a computer chooses after thinking and a human by tapping one
// of the highlighted pawns.
void LudoGameController::ChooseMove(const rules::Movable& movable, int roll) {
    const GameManager& game = GameManager::Instance();
    const bool computer = game.currentPlayer->isBot;
    const auto pawnAt = [&](int index) {
        return PawnOf(game.currentPlayer->pawns[static_cast<std::size_t>(index)]);
    };
    // kNoPawn means there is a real choice, which is left to the branches below.
    if (const int forced = rules::ForcedMove(match_, match_.current, movable); forced != rules::kNoPawn) {
        LudoPawnController* pawn = pawnAt(forced);
        if (pawn == nullptr) {
            return;
        }
        if (computer && movable.count == 2) {
            Log::Debug("{}", forced == movable.pawns[1] ? "AAA" : "BBB");
        }
        // A human's forced move goes through MakeMove, the same call as a tap on the pawn, while a
        // computer's takes the MakeMovePC path without a thinking pause.
        computer ? movePawn(*pawn, false) : pawn->MakeMove();
        return;
    }
    if (computer) {
        if (LudoPawnController* chosen = pawnAt(rules::ChooseComputerMove(match_, movable, roll).pawn)) {
            movePawn(*chosen, true);
        }
        return;
    }
    // Where the offered pawns are on the screen, for a script that taps one as the player would.
    for (const int index : movable.List()) {
        if (const LudoPawnController* pawn = pawnAt(index)) {
            const Vec2 at = pawn->gameObject().WorldPosition();
            Log::Debug("Pawn {} offered at {:.0f},{:.0f}", index, at.x, at.y);
        }
    }
}

void LudoGameController::movePawn(LudoPawnController& pawn, bool delay) {
    if (!delay) {
        pawn.MakeMovePC();
        return;
    }
    double seconds = 0;
    // The pause comes from match_, like the computer rolls. When none can be drawn, no move is
    // scheduled.
    if (!rules::DrawThinkingDelay(match_, seconds)) {
        return;
    }
    // The pawn is captured as a handle because it may be gone when the pause ends.
    Invoke("movePawn", seconds, [chosen = Handle<LudoPawnController>(&pawn)] {
        if (chosen) {
            chosen->MakeMovePC();
        }
    });
}

void LudoGameController::EndTurnAfterDelay() {
    Invoke("sendFinishTurnWithDelay", kFinishTurnDelay, [this] { sendFinishTurnWithDelay(); });
}

void LudoGameController::sendFinishTurnWithDelay() {
    // The flow is looked up when the delay has passed; without one the turn is not reported.
    if (IMatchFlow* flow = gUIController()) {
        flow->SendFinishTurn();
    }
}

void LudoGameController::Unhighlight() {
    ForEachPawn([](LudoPawnController& pawn) { pawn.Highlight(false); });
}

void LudoGameController::ForEachPawn(const std::function<void(LudoPawnController&)>& visit) const {
    // Covers the pawns of all four places, including those with no seat in the match, and skips
    // entries without a pawn.
    for (const auto* place : {&Pawns1, &Pawns2, &Pawns3, &Pawns4}) {
        for (const Handle<GameObject>& object : *place) {
            if (LudoPawnController* pawn = PawnOf(object)) {
                visit(*pawn);
            }
        }
    }
}

// ---- the rolls and moves of human seats, handed over by the match flow

void LudoGameController::ReplayRoll(const DiceRollEvent& roll, int senderSeat) {
    // A roll counts when the sender owns the seat and that seat is on turn. The sender is compared
    // first, and senderSeat must be a valid seat, since IsCurrentSeat uses the number as an index.
    if (roll.player != senderSeat || !IsCurrentSeat(roll.player)) {
        Log::Warn("Dropped a roll for seat {} from a player who may not roll for it", roll.player);
        return;
    }
    if (IMatchFlow* flow = gUIController()) {
        flow->PauseTimers();
    }
    steps = roll.steps;
    const auto& seats = GameManager::Instance().playerObjects;
    if (GameDiceController* seatDice = DiceOf(seats[static_cast<std::size_t>(roll.player)]->dice)) {
        seatDice->RollDiceStart(roll.steps);
    }
}

void LudoGameController::ReplayMove(const PawnMoveEvent& move, int senderSeat, bool byLocalHuman) {
    if (move.player != senderSeat || !IsCurrentSeat(move.player)) {
        Log::Warn("Dropped a move for seat {} from a player who may not move for it", move.player);
        return;
    }
    LudoPawnController* pawn = PawnOfSeat(move.player, move.pawn);
    // The sender admitted the move; one the rule does not admit here would walk off the board.
    if (pawn == nullptr || !pawn->CanMove(move.steps)) {
        Log::Warn("Dropped a move of pawn {} of seat {} by {} that the rules do not admit", move.pawn,
                  move.player, move.steps);
        return;
    }
    steps = move.steps;
    // The local human's move starts directly, because MakeMove is the tap itself and the flow has
    // already taken the move over by this point.
    if (byLocalHuman) {
        pawn->StartMove(true);
    } else {
        pawn->MakeMovePC();
    }
}

void LudoGameController::ReplayRemove(const PawnRemoveEvent& removal, int senderSeat) {
    // Being on turn is not required here: a pawn can be sent back while another seat is moving, so
    // the sender only has to own it.
    if (removal.player != senderSeat) {
        Log::Warn("Dropped the removal of a pawn of seat {} by another player", removal.player);
        return;
    }
    if (LudoPawnController* pawn = PawnOfSeat(removal.player, removal.pawn)) {
        pawn->GoToInitPosition(false);
    }
}

bool LudoGameController::IsCurrentSeat(int seat) const {
    const GameManager& game = GameManager::Instance();
    // Without a current player the answer is false for every seat. The seat must be a valid index
    // into playerObjects.
    return game.currentPlayer && game.currentPlayer == game.playerObjects[static_cast<std::size_t>(seat)];
}

}  // namespace tiravel
