#include "match/RecordReplay.h"

#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "ludo/LudoGameController.h"
#include "match/GameGUIController.h"
#include "match/RefereedMatch.h"
#include "platform/Log.h"

namespace tiravel {

void RecordReplay::Play(const MatchRecord& record, int firstSeat) {
    TakeTurnOf(firstSeat);
    for (const RecordedEvent& event : record.events) {
        Apply(event);
    }
    // The rules decided every move on the board's state; the screen shows where they ended, without walks.
    if (LudoGameController* board = Board()) {
        board->ShowPosition(board->Match());
    }
    Log::Info("Replayed {} events of the match's record: turn {}, seat {}", record.events.size(), turns_,
              flow_.currentPlayerIndex);
}

void RecordReplay::Apply(const RecordedEvent& event) {
    const int seats = static_cast<int>(flow_.playerObjects.size());
    LudoGameController* board = Board();
    switch (event.code) {
        case Code(EnumGame::DiceRoll):
            if (const auto roll = DiceRollEvent::Decode(event.content, seats)) {
                TakeTurnOf(roll->player);
                if (board != nullptr) {
                    board->TakeRoll(roll->steps);  // the rule of sixes counts it
                }
                // Counted in its stream as it was announced, so the result's dice check sees every roll.
                if (RefereedMatch* referee = flow_.referee_.get()) {
                    const auto& seat = *flow_.playerObjects[static_cast<std::size_t>(roll->player)];
                    referee->OnRollAnnounced(roll->player, roll->steps, seat.isBot, false);
                }
            }
            return;
        case Code(EnumGame::PawnMove):
            if (const auto move = PawnMoveEvent::Decode(event.content, seats); move && board != nullptr) {
                TakeTurnOf(move->player);
                board->ApplyMove(move->player, move->pawn, move->steps);
            }
            return;
        case Code(MatchEventCode::NextPlayerTurn):
            if (const auto ended = NextPlayerTurnEvent::Decode(event.content, seats)) {
                flow_.setCurrentPlayerIndex(ended->player);
                // The turn that ended is named (0: an older peer's turn end, which names none).
                turns_ = ended->turn > 0 ? ended->turn + 1 : turns_ + 1;
            }
            return;
        case Code(MatchEventCode::FinishedGame):
            if (const auto finish = FinishedGameEvent::Decode(event.content)) {
                flow_.SetFinishGame(finish->playerName, finish->playerName == flow_.myId);
            }
            return;
        default:
            return;  // the start, chat and the rest leave the board as it is
    }
}

LudoGameController* RecordReplay::Board() const {
    return flow_.playerObjects.empty() ? nullptr : LudoGameController::Of(*flow_.playerObjects.front());
}

// The record's events belong to the turn they name: the board follows them to that seat.
void RecordReplay::TakeTurnOf(int seat) {
    if (seat < 0 || seat >= static_cast<int>(flow_.playerObjects.size())) {
        Log::Warn("The record names seat {}, which this match does not have", seat);
        return;
    }
    if (turns_ == 0) {
        turns_ = 1;
    }
    flow_.currentPlayerIndex = seat;
    GameManager::Instance().currentPlayer = flow_.playerObjects[static_cast<std::size_t>(seat)];
}

}  // namespace tiravel
