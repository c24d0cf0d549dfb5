/*
 * Takes a snapshot of the live match objects in the form the rules work on. The seats are read
 * first, then the pawns that belong to them, each with its position, its pair and the pawns
 * standing on its square; pawns still walking are added to their target squares last.
 * SeatInBoardState applies the same membership test as the read, so both agree on which pawns
 * count.
 */
#include "ludo/BoardState.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "core/GameManager.h"
#include "ludo/LudoGameController.h"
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
    // Classic and any value the switch does not list end up here.
    return rules::Mode::Classic;
}

LudoPawnController* PawnOf(const Handle<GameObject>& object) {
    return object ? object->GetComponent<LudoPawnController>() : nullptr;
}

rules::PawnId IdOf(const LudoPawnController& pawn) {
    return {static_cast<std::int8_t>(pawn.playerIndex), static_cast<std::int8_t>(pawn.index)};
}

bool Fits(const LudoPawnController& pawn, int seats) {
    return pawn.playerIndex >= 0 && pawn.playerIndex < seats && pawn.index >= 0 &&
           pawn.index < rules::kPawnsPerSeat && pawn.PathLength() == rules::kPathLength;
}

// The pawn is the one its seat has at its index (a board has pawns at places no seat takes).
bool OfItsSeat(const LudoPawnController& pawn, int seats) {
    // Fits has to come first, so that a negative or too large index never reaches the lookup.
    // `seats` must not exceed the number of player objects. Comparing the objects then rejects a
    // pawn that carries a seat's numbers without being the one in that seat's list.
    return Fits(pawn, seats) && GameManager::Instance()
                                        .playerObjects[static_cast<std::size_t>(pawn.playerIndex)]
                                        ->pawns[static_cast<std::size_t>(pawn.index)]
                                        .Get() == &pawn.gameObject();
}

void AddTo(rules::SquarePawns& square, rules::PawnId pawn) {
    const auto standing = square.Standing();
    // A pawn already listed keeps its earlier place in the order, and one that finds the square
    // full is dropped without notice.
    if (square.count < rules::kSquareCapacity &&
        std::find(standing.begin(), standing.end(), pawn) == standing.end()) {
        square.pawns[static_cast<std::size_t>(square.count++)] = pawn;
    }
}

// The pawns of the seats, looked up on their objects.
std::vector<const LudoPawnController*> SeatPawns() {
    std::vector<const LudoPawnController*> pawns;
    for (const auto& seat : GameManager::Instance().playerObjects) {
        for (const Handle<GameObject>& object : seat->pawns) {
            if (const LudoPawnController* pawn = PawnOf(object)) {
                pawns.push_back(pawn);
            }
        }
    }
    return pawns;
}

// Seats without a matching pawn keep the default place of the state, since the place is derived
// from a pawn's path: a path that starts on square 26 gives 26 / 13 = place 2.
rules::MatchState ReadBoard(std::span<const LudoPawnController* const> boardPawns) {
    const GameManager& game = GameManager::Instance();
    rules::MatchState state;
    const auto& seats = game.playerObjects;
    // Seats beyond the rules' limit are left out, and their pawns then fail OfItsSeat and are
    // skipped too.
    const int seatCount = static_cast<int>(std::min<std::size_t>(seats.size(), rules::kMaxSeats));
    state.mode = RulesMode(game.mode);
    state.homeLock = game.needToKillOpponentToEnterHome;
    state.seatCount = static_cast<std::int8_t>(seatCount);
    for (int seat = 0; seat < seatCount; ++seat) {
        const PlayerObject& player = *seats[static_cast<std::size_t>(seat)];
        rules::SeatState& rulesSeat = state.Seat(seat);
        rulesSeat.computer = player.isBot;
        rulesSeat.canEnterHome = player.canEnterHome;
        rulesSeat.finishedPawns = static_cast<std::int8_t>(player.finishedPawns);
        if (seats[static_cast<std::size_t>(seat)] == game.currentPlayer) {
            state.current = static_cast<std::int8_t>(seat);
        }
    }
    // The squares' pawns in arrival order, then those whose arrival is still to come.
    std::array<const LudoPawnController*, rules::kSquareCapacity> walking{};
    std::size_t walkingCount = 0;
    for (const LudoPawnController* pawn : boardPawns) {
        if (!OfItsSeat(*pawn, seatCount)) {
            continue;
        }
        // The seat walks the path of its place, which begins on the place's start square.
        state.Seat(pawn->playerIndex).place =
            static_cast<std::int8_t>(pawn->path.front()->squareId / rules::kStartSpacing);
        rules::PawnState& rulesPawn = state.Pawn(pawn->playerIndex, pawn->index);
        // The yard is decided by isOnBoard alone; whatever currentPosition holds is ignored for a
        // pawn that is off the board.
        rulesPawn.position = static_cast<std::int8_t>(pawn->isOnBoard ? pawn->currentPosition : rules::kYard);
        const LudoPawnController* partner = pawn->pawnInJoint.Get();
        rulesPawn.partner = static_cast<std::int8_t>(partner != nullptr ? partner->index : rules::kNoPawn);
        // Without a partner this is false, even if the pawn's mainInJoint is still set.
        rulesPawn.mainInPair = partner != nullptr && pawn->mainInJoint;
        // A pawn in the yard stands on no square, and kYard must not be used as an index into the
        // path below.
        if (rulesPawn.position == rules::kYard) {
            continue;
        }
        const LudoPathObjectController* square =
            pawn->path[static_cast<std::size_t>(rulesPawn.position)].Get();
        rules::SquarePawns& rulesSquare = state.Square(square->squareId);
        // The first pawn met on a square copies the square's whole list, which preserves the
        // arrival order whatever the order of boardPawns. Later pawns on that square find it
        // filled and skip the copy.
        if (rulesSquare.count == 0) {
            for (const Handle<LudoPawnController>& standing : square->pawns) {
                if (standing && OfItsSeat(*standing, seatCount)) {
                    AddTo(rulesSquare, IdOf(*standing));
                }
            }
        }
        if (pawn->walking() && walkingCount < walking.size()) {
            walking[walkingCount++] = pawn;
        }
    }
    // If one pawn stands on a square and another is walking to it, the square ends up with the
    // standing pawn first and the walker second. AddTo ignores a walker that the square's own list
    // already held.
    for (std::size_t i = 0; i < walkingCount; ++i) {
        const LudoPawnController& pawn = *walking[i];
        AddTo(state.Square(pawn.path[static_cast<std::size_t>(pawn.currentPosition)]->squareId), IdOf(pawn));
    }
    return state;
}

}  // namespace

rules::MatchState BoardState(const LudoGameController* board) {
    if (board != nullptr && !board->BoardPawns().empty()) {
        return ReadBoard(board->BoardPawns());
    }
    // Used both without a controller and when the controller has no pawns yet. The temporary list
    // lives until ReadBoard has returned, which is as long as the span over it is needed.
    return ReadBoard(SeatPawns());
}

int SeatInBoardState(const rules::MatchState& state, const LudoPawnController& pawn) {
    // Only the seat count comes from the state; the pawn is checked against GameManager's present
    // seats, so the state should be one read from those same seats.
    return OfItsSeat(pawn, state.seatCount) ? pawn.playerIndex : -1;
}

}  // namespace tiravel
