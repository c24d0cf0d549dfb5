#pragma once

#include <cstdint>
#include <string_view>

#include "core/MatchEvents.h"

namespace tiravel {

enum class MyGameType : std::int32_t {
    TwoPlayer = 0,
    FourPlayer = 1,
    ThreePlayers = 2,
    Private = 3,
    Offline = 4
};

// Classic: no home lock, no blockades. Master: home lock, pairs block. Quick: home lock, first pawn home
// wins.
enum class MyGameMode : std::int32_t { Classic = 0, Master = 1, Quick = 2 };

// The names the enumerations have in room properties and logs.
std::string_view ToString(MyGameType type);
std::string_view ToString(MyGameMode mode);

// The board game behind the match flow.
class IMiniGame {
  public:
    virtual ~IMiniGame() = default;
    // The seats are placed and the first seat chosen: the board game begins.
    virtual void BeginMatch() = 0;
    // The turn order as the board game keeps it: the next seat after `seat` that still plays (`seat` when
    // none does), and a seat that left and plays no more.
    virtual int NextSeat(int seat) const = 0;
    virtual void SeatLeft(int seat) = 0;
    // It is now the local player's turn.
    virtual void setMyTurn() = 0;
    // The local player's turn has just ended and the turn has passed on.
    virtual void setOpponentTurn() = 0;
    // Not used by Ludo.
    virtual void CheckShot() = 0;
    // A computer player's turn: `first` when the turn starts, false when it rolls again within the turn.
    virtual void BotTurn(bool first) = 0;
    // A human seat's roll and move, the local human's as he makes them or another client's (events 50 and
    // 51) once this client's turn has reached the seat they are for; the match flow hands both over alike.
    // `senderSeat`: the human seat of the player who made it, as the room knew him when it came (he may
    // have left since), or -1.
    virtual void ReplayRoll(const DiceRollEvent& roll, int senderSeat) = 0;
    virtual void ReplayMove(const PawnMoveEvent& move, int senderSeat, bool byLocalHuman) = 0;
    // Another client sends a pawn of his own seat back to its yard (event 52).
    virtual void ReplayRemove(const PawnRemoveEvent& removal, int senderSeat) = 0;
};

}  // namespace tiravel
