#pragma once

#include <cstdint>
#include <string_view>

#include "platform/services/RealtimeClient.h"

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
    // It is now the local player's turn.
    virtual void setMyTurn() = 0;
    // The local player's turn has just ended and the turn has passed on.
    virtual void setOpponentTurn() = 0;
    // Not used by Ludo.
    virtual void CheckShot() = 0;
    // A computer player's turn: `first` when the turn starts, false when it rolls again within the turn.
    virtual void BotTurn(bool first) = 0;
    // Another client's roll or move (events 50 and 51), handed over by the match flow once this client's
    // turn has reached the seat it is for. `senderSeat`: the human seat of the player who sent it, as the
    // room knew him when it came (he may have left since), or -1.
    virtual void ReplayTurnEvent(std::uint8_t code, const EventContent& content, int senderSeat) = 0;
};

}  // namespace tiravel
