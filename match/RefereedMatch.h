#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "match/RefereedDice.h"
#include "platform/services/RealtimeClient.h"

namespace tiravel {

class GameGUIController;

// The match flow's part for a room the server referees (one with a table filter or a private stake): the
// server draws every roll, plays the computer seats, holds the clocks and gives the result. This part sends
// the local seat's nonce and roll requests, counts the announced rolls in their streams, logs the events
// the server refused (a board it found different goes to the trace as a desync), and checks every roll
// against the seed the result reveals; a failed check is shown to the player and logged.
class RefereedMatch : public IRealtimeCallbacks {
  public:
    // The actor number the server stamps its own events with; no member has it.
    static constexpr int kServerActor = 0;

    // Whether the room's properties make it a refereed room.
    static bool IsRefereedRoom(const RoomProperties& properties);
    // The refereed part of the match in the room `realtime` is in, or nothing when the room is not refereed.
    static std::unique_ptr<RefereedMatch> ForRoom(GameGUIController& flow, IRealtimeClient* realtime,
                                                  int localSeat);

    RefereedMatch(GameGUIController& flow, IRealtimeClient& realtime, RefereedDice dice);
    ~RefereedMatch() override;
    RefereedMatch(const RefereedMatch&) = delete;
    RefereedMatch& operator=(const RefereedMatch&) = delete;

    // Once, after the start and before the ready event.
    void SendNonce();
    // The local seat's roll of turn `turn`: asked of the server, or announced with the super dice's value.
    void RequestRoll(int turn, int seat, std::optional<int> superDice);
    // A roll the server announced, in the room's order: its index in its stream, nothing for the local
    // player's super dice (which the server has spent).
    std::optional<std::uint32_t> OnRollAnnounced(int seat, int value, bool computer, bool local);

    const RefereedDice& dice() const { return dice_; }
    const std::optional<MatchResultNews>& result() const { return result_; }

    void OnEventRefused(const EventRefusal& refusal) override;
    void OnMatchResult(const MatchResultNews& result) override;

  private:
    void TellDiceFailed(const std::string& reason) const;

    GameGUIController& flow_;
    IRealtimeClient& realtime_;
    RefereedDice dice_;
    // The local player asked for a super dice; its roll has not come yet.
    bool superDiceAsked_ = false;
    std::optional<MatchResultNews> result_;
};

}  // namespace tiravel
