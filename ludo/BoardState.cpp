#include "ludo/BoardState.h"

#include <algorithm>

#include "core/GameManager.h"
#include "ludo/LudoPathObjectController.h"
#include "ludo/LudoPawnController.h"

namespace tiravel {
namespace {

rules::Mode RulesMode(MyGameMode mode) {
    switch (mode) {
        case MyGameMode::Master:
            return rules::Mode::Master;
        case MyGameMode::Quick:
            return rules::Mode::Quick;
        case MyGameMode::Classic:
            break;
    }
    return rules::Mode::Classic;
}

LudoPawnController* PawnOf(const Handle<GameObject>& object) {
    return object ? object->GetComponent<LudoPawnController>() : nullptr;
}

// The seat's board place: its path begins on the place's start square.
int PlaceOf(const PlayerObject& seat) {
    for (const Handle<GameObject>& object : seat.pawns) {
        const LudoPawnController* pawn = PawnOf(object);
        if (pawn != nullptr && !pawn->path.empty() && pawn->path.front()) {
            return pawn->path.front()->squareId / rules::kStartSpacing;
        }
    }
    return 0;
}

rules::PawnId IdOf(const LudoPawnController& pawn) {
    return {static_cast<std::int8_t>(pawn.playerIndex), static_cast<std::int8_t>(pawn.index)};
}

bool Fits(const LudoPawnController& pawn, int seats) {
    return pawn.playerIndex >= 0 && pawn.playerIndex < seats && pawn.index >= 0 &&
           pawn.index < rules::kPawnsPerSeat && pawn.PathLength() == rules::kPathLength;
}

void AddTo(rules::SquarePawns& square, rules::PawnId pawn) {
    const auto standing = square.Standing();
    if (square.count < rules::kSquareCapacity &&
        std::find(standing.begin(), standing.end(), pawn) == standing.end()) {
        square.pawns[static_cast<std::size_t>(square.count++)] = pawn;
    }
}

}  // namespace

rules::MatchState BoardState() {
    const GameManager& game = GameManager::Instance();
    rules::MatchState state;
    const auto& seats = game.playerObjects;
    const int seatCount = static_cast<int>(std::min<std::size_t>(seats.size(), rules::kMaxSeats));
    state.mode = RulesMode(game.mode);
    state.homeLock = game.needToKillOpponentToEnterHome;
    state.seatCount = static_cast<std::int8_t>(seatCount);
    for (int seat = 0; seat < seatCount; ++seat) {
        const PlayerObject& player = *seats[static_cast<std::size_t>(seat)];
        rules::SeatState& rulesSeat = state.Seat(seat);
        rulesSeat.place = static_cast<std::int8_t>(PlaceOf(player));
        rulesSeat.computer = player.isBot;
        rulesSeat.canEnterHome = player.canEnterHome;
        rulesSeat.finishedPawns = static_cast<std::int8_t>(player.finishedPawns);
        if (seats[static_cast<std::size_t>(seat)] == game.currentPlayer) {
            state.current = static_cast<std::int8_t>(seat);
        }
    }
    // The squares' pawns in arrival order, then those whose arrival is still to come.
    std::vector<const LudoPawnController*> walking;
    for (int seat = 0; seat < seatCount; ++seat) {
        for (const Handle<GameObject>& object : seats[static_cast<std::size_t>(seat)]->pawns) {
            const LudoPawnController* pawn = PawnOf(object);
            if (pawn == nullptr || !Fits(*pawn, seatCount)) {
                continue;
            }
            rules::PawnState& rulesPawn = state.Pawn(pawn->playerIndex, pawn->index);
            rulesPawn.position =
                static_cast<std::int8_t>(pawn->isOnBoard ? pawn->currentPosition : rules::kYard);
            const LudoPawnController* partner = pawn->pawnInJoint.Get();
            rulesPawn.partner =
                static_cast<std::int8_t>(partner != nullptr ? partner->index : rules::kNoPawn);
            rulesPawn.mainInPair = partner != nullptr && pawn->mainInJoint;
            if (rulesPawn.position == rules::kYard) {
                continue;
            }
            const LudoPathObjectController* square =
                pawn->path[static_cast<std::size_t>(rulesPawn.position)].Get();
            rules::SquarePawns& rulesSquare = state.Square(square->squareId);
            if (rulesSquare.count == 0) {
                for (const Handle<LudoPawnController>& standing : square->pawns) {
                    if (standing && Fits(*standing, seatCount)) {
                        AddTo(rulesSquare, IdOf(*standing));
                    }
                }
            }
            if (pawn->walking()) {
                walking.push_back(pawn);
            }
        }
    }
    for (const LudoPawnController* pawn : walking) {
        AddTo(state.Square(pawn->path[static_cast<std::size_t>(pawn->currentPosition)]->squareId),
              IdOf(*pawn));
    }
    return state;
}

int SeatInBoardState(const rules::MatchState& state, const LudoPawnController& pawn) {
    return Fits(pawn, state.seatCount) ? pawn.playerIndex : -1;
}

}  // namespace tiravel
