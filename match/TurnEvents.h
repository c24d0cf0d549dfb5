#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/MatchEvents.h"
#include "platform/services/EventSubscription.h"
#include "platform/services/RealtimeClient.h"

namespace tiravel {

class GameGUIController;
class IRealtimeClient;

// The match's one listener to its room: every event of another client is decoded once, its sender
// resolved once to his room name and human seat, and handed to what it is for: rolls, moves, turn ends
// and finishes to the turn they belong to, pawn removals to the board, chat and friend requests to the
// match's social part, board digests to the lockstep check. The local human's rolls and moves take the
// same operation as another client's, and are sent from here.
class TurnEvents {
  public:
    TurnEvents(GameGUIController& flow, IRealtimeClient* realtime);
    ~TurnEvents();
    TurnEvents(const TurnEvents&) = delete;
    TurnEvents& operator=(const TurnEvents&) = delete;

    void OnEvent(std::uint8_t code, const EventContent& content, int senderActor);
    // Another player left the room (the match flow's OnRealtimePlayerDisconnected): his seat goes behind
    // what he sent before he left.
    void OnPlayerLeft(const std::string& name);

    // The local human's roll and move: played as another client's would be, then sent (the roll after its
    // animation has started, the move before it walks, as the receivers replay them).
    void PlayLocalRoll(int value);
    void PlayLocalMove(int pawn, int steps);
    // The stream index of the roll being played in a refereed match (nothing: the local super dice, or no
    // refereed roll), for whoever follows the rolls as they start.
    const std::optional<std::uint32_t>& PlayingRollIndex() const { return playingRollIndex_; }

    // Takes the kept events that this client's turn has reached.
    void ApplyTurnEvents();
    // At a turn's beginning: the seat of a player who left goes now, and the turn passes on.
    bool TakeDepartedSeat();
    // Once a departed seat is the only one still playing, nobody passes it a turn (a turn is passed on only
    // while two play): the departed seats go now, so the match can end.
    void TakeDeparturesOfLastSeat();

  private:
    class RoomListener;
    struct Departure {};
    // Another client's roll, move, turn end or finish, kept until this client's turn reaches its seat; or a
    // player's departure, kept behind what he sent before he left.
    struct TurnEvent {
        std::variant<DiceRollEvent, PawnMoveEvent, NextPlayerTurnEvent, FinishedGameEvent, Departure> what;
        // The sender's room name and human seat (-1: none) as the event came: he may have left since. The
        // server that referees the room speaks for the seat its event names (see RefereeSpeaksFor).
        std::string sender;
        int senderSeat = -1;
        // A roll of a refereed match: its index in its stream, nothing for the local super dice.
        std::optional<std::uint32_t> rollIndex;
    };
    enum class TurnEventState { Ready, Early, Void };

    void Queue(TurnEvent event);
    TurnEventState StateOf(const TurnEvent& event) const;
    TurnEventState FinishStateOf(const FinishedGameEvent& finish) const;
    void Apply(const TurnEvent& event);
    void OnNextPlayerTurn(const NextPlayerTurnEvent& event, const std::string& sender, int senderSeat);
    void OnFinishedGame(const FinishedGameEvent& event, const std::string& sender);
    // The seat of a player who left the room comes off the board at the same point of the match on every
    // client: as his next turn begins, or at once in his turn, once he has finished, before the start, or
    // when no other client is left to keep in step with.
    void TakeDeparture(const std::string& name);
    bool DepartureWaitsForItsTurn(int seat) const;
    // A client of another human than `leaver` is still in the room (a player who has finished still plays
    // the match out on his).
    bool AnotherClientRemains(int leaver) const;
    // The human seat of the room member with that name, or -1.
    int HumanSeatOf(const std::string& name) const;
    // The room name of the member with that actor number; empty when nobody in the room has it.
    std::string SenderName(int actorNumber) const;
    int Seats() const;
    // The seat an event of the refereeing server speaks for: any seat's turn end, finish or departure, a
    // computer seat's roll and move; -1 for a human seat's roll or move, which only its own client sends.
    int RefereeSpeaksFor(const TurnEvent& event) const;
    // A turn end for an earlier turn than this client's is Void, for a later one Early.
    std::optional<TurnEventState> TurnNumberState(const TurnEvent& event) const;
    // An event that speaks for a player counts only when that player sent it.
    static bool NamesItsSender(const std::string& named, const std::string& sender, std::string_view what);

    GameGUIController& flow_;
    IRealtimeClient* realtime_;
    EventSubscription events_;
    std::unique_ptr<RoomListener> roomListener_;
    std::deque<TurnEvent> turnEvents_;
    bool applyingTurnEvents_ = false;
    std::optional<std::uint32_t> playingRollIndex_;
    // Seats whose players have left, still on the board until their next turn begins.
    std::vector<int> departedSeats_;
};

}  // namespace tiravel
