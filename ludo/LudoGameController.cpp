#include "ludo/LudoGameController.h"

#include <functional>
#include <stdexcept>

#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "ludo/BoardState.h"
#include "ludo/GameDiceController.h"
#include "ludo/IMatchFlow.h"
#include "ludo/LudoPawnController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "rules/Rules.h"

namespace tiravel {
namespace {

constexpr int kSix = 6;

GameDiceController* DiceOf(const Handle<GameObject>& object) {
    return object ? object->GetComponent<GameDiceController>() : nullptr;
}

LudoPawnController* PawnOf(const Handle<GameObject>& object) {
    return object ? object->GetComponent<LudoPawnController>() : nullptr;
}

}  // namespace

void LudoGameController::Awake() {
    GameManager::Instance().miniGame = Handle<IMiniGame>(this, *this);
}

void LudoGameController::Start() {
    if (gameBoard && gameBoardScaler && gameBoard->transform().sizeDelta.x > 0) {
        const float scale = gameBoardScaler->transform().sizeDelta.x / gameBoard->transform().sizeDelta.x;
        gameBoard->transform().localScale = {scale, scale};
    }
}

IMatchFlow* LudoGameController::gUIController() const {
    return GameGui ? GameGui->GetComponent<IMatchFlow>() : nullptr;
}

// ---- turns

// The dice that rolls is the current seat's when this device plays it (in pass-and-play every human seat
// has one), else the dice at the local player's place.
void LudoGameController::setMyTurn() {
    SixStepsCount = 0;
    GameManager& game = GameManager::Instance();
    game.diceShot = false;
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
    SixStepsCount = 0;
    GameManager::Instance().diceShot = false;
    for (const Handle<GameObject>& object : dice) {
        if (GameDiceController* own = DiceOf(object); own != nullptr && own->isMyDice) {
            own->DisableShot();
        }
    }
    Unhighlight();
}

void LudoGameController::CheckShot() {
    throw std::logic_error("CheckShot is not implemented by the Ludo game");
}

void LudoGameController::BotTurn(bool first) {
    if (GameManager::Instance().refereedMatch) {
        return;  // the server rolls and moves for the computer seats
    }
    if (first) {
        SixStepsCount = 0;
    }
    double delay = 0;
    if (!NextBotDelay(delay)) {
        return;
    }
    Invoke("RollDiceWithDelay", delay, [this] { RollDiceWithDelay(); });
    ++botCounter;
}

void LudoGameController::RollDiceWithDelay() {
    const GameManager& game = GameManager::Instance();
    const std::size_t n = game.botDelays.size();
    if (n == 0 || game.botDiceValues.size() != n || !game.currentPlayer) {
        return;
    }
    const int value = game.botDiceValues[static_cast<std::size_t>(botCounter + 1) % n];
    if (GameDiceController* seatDice = DiceOf(game.currentPlayer->dice)) {
        seatDice->RollDiceBot(value);
    }
}

bool LudoGameController::NextBotDelay(double& seconds) const {
    const GameManager& game = GameManager::Instance();
    const std::size_t n = game.botDelays.size();
    if (n == 0 || game.botDiceValues.size() != n) {
        Log::Error("No computer-player sequence: the computer player cannot play");
        return false;
    }
    seconds = game.botDelays[static_cast<std::size_t>(botCounter + 1) % n];
    return true;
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
    CloseChoice();
    rules::MatchState board = BoardState(this);
    board.sixes = static_cast<std::int8_t>(SixStepsCount);
    const rules::RollResult rolled = rules::Roll(board, roll);
    SixStepsCount = board.sixes;
    nextShotPossible = board.anotherRoll;
    if (rolled.outcome == rules::RollOutcome::Forfeited) {
        EndTurnAfterDelay();  // the third six of a turn is forfeited with the turn
        return;
    }
    for (const int index : rolled.movable.List()) {
        if (LudoPawnController* pawn = PawnOf(game.currentPlayer->pawns[static_cast<std::size_t>(index)])) {
            pawn->Highlight(true);
            botPawns.emplace_back(pawn);
        }
    }
    if (rolled.outcome == rules::RollOutcome::NoMove) {
        Log::Info("game controller call finish turn");
        if (flow != nullptr) {
            flow->PauseTimers();
        }
        EndTurnAfterDelay();
        return;
    }
    if (!game.currentPlayer->isBot) {
        offeredBoard_ = board;  // the human's choice reads this board until a pawn moves
    }
    ChooseMove(board, rolled.movable, roll);
}

// The forced move happens at once; otherwise a computer chooses after thinking and a human by tapping one
// of the highlighted pawns.
void LudoGameController::ChooseMove(const rules::MatchState& board, const rules::Movable& movable, int roll) {
    const GameManager& game = GameManager::Instance();
    const bool computer = game.currentPlayer->isBot;
    const auto pawnAt = [&](int index) {
        return PawnOf(game.currentPlayer->pawns[static_cast<std::size_t>(index)]);
    };
    if (const int forced = rules::ForcedMove(board, board.current, movable); forced != rules::kNoPawn) {
        LudoPawnController* pawn = pawnAt(forced);
        if (pawn == nullptr) {
            return;
        }
        if (computer && movable.count == 2) {
            Log::Debug("{}", forced == movable.pawns[1] ? "AAA" : "BBB");
        }
        computer ? movePawn(*pawn, false) : pawn->MakeMove();
        return;
    }
    if (computer) {
        if (LudoPawnController* chosen = pawnAt(rules::ChooseComputerMove(board, movable, roll).pawn)) {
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
    if (!NextBotDelay(seconds)) {
        return;
    }
    Invoke("movePawn", seconds, [this, chosen = Handle<LudoPawnController>(&pawn)] {
        ++botCounter;
        if (chosen) {
            chosen->MakeMovePC();
        }
    });
}

void LudoGameController::EndTurnAfterDelay() {
    Invoke("sendFinishTurnWithDelay", kFinishTurnDelay, [this] { sendFinishTurnWithDelay(); });
}

void LudoGameController::sendFinishTurnWithDelay() {
    if (IMatchFlow* flow = gUIController()) {
        flow->SendFinishTurn();
    }
}

void LudoGameController::CompleteWalks() {
    ForEachPawn([](LudoPawnController& pawn) { pawn.CompleteWalk(); });
}

void LudoGameController::Unhighlight() {
    CloseChoice();
    ForEachPawn([](LudoPawnController& pawn) { pawn.Highlight(false); });
}

const std::vector<const LudoPawnController*>& LudoGameController::BoardPawns() const {
    if (boardPawns_.empty()) {
        ForEachPawn([this](LudoPawnController& pawn) { boardPawns_.push_back(&pawn); });
    }
    return boardPawns_;
}

void LudoGameController::ForEachPawn(const std::function<void(LudoPawnController&)>& visit) const {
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
    if (roll.player != senderSeat || !IsCurrentSeat(roll.player)) {
        Log::Warn("Dropped a roll for seat {} from a player who may not roll for it", roll.player);
        return;
    }
    if (IMatchFlow* flow = gUIController()) {
        flow->PauseTimers();
    }
    CompleteWalks();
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
    CompleteWalks();
    const auto& seats = GameManager::Instance().playerObjects;
    LudoPawnController* pawn = PawnOf(seats[static_cast<std::size_t>(move.player)]->pawns[move.pawn]);
    // The sender admitted the move; one the rule does not admit here would walk off the board.
    if (pawn == nullptr || !pawn->CanMove(move.steps)) {
        Log::Warn("Dropped a move of pawn {} of seat {} by {} that the rules do not admit", move.pawn,
                  move.player, move.steps);
        return;
    }
    steps = move.steps;
    if (byLocalHuman) {
        pawn->StartMove(true);
    } else {
        pawn->MakeMovePC();
    }
}

void LudoGameController::ReplayRemove(const PawnRemoveEvent& removal, int senderSeat) {
    if (removal.player != senderSeat) {
        Log::Warn("Dropped the removal of a pawn of seat {} by another player", removal.player);
        return;
    }
    CloseChoice();
    const auto& seats = GameManager::Instance().playerObjects;
    if (LudoPawnController* pawn =
            PawnOf(seats[static_cast<std::size_t>(removal.player)]->pawns[removal.pawn])) {
        pawn->GoToInitPosition(false);
    }
}

bool LudoGameController::IsCurrentSeat(int seat) const {
    const GameManager& game = GameManager::Instance();
    return game.currentPlayer && game.currentPlayer == game.playerObjects[static_cast<std::size_t>(seat)];
}

}  // namespace tiravel
