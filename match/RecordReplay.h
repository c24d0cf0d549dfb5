#pragma once

#include "platform/services/RealtimeClient.h"

namespace tiravel {

class GameGUIController;
class LudoGameController;

// Brings the board of a match entered while it runs (rejoined after a lost connection or a restart, or
// watched) to where the match's record says, through the board's own rules and without animation: every
// move is decided on the board's state with the captures and pairs the rules make, every turn end passes the turn on, every
// finish takes its place. The record is the server's, already judged, so it says whose turn each event
// belongs to. An event the board cannot take (a seat or pawn the match lacks) is logged and skipped.
class RecordReplay {
  public:
    explicit RecordReplay(GameGUIController& flow) : flow_(flow) {}

    // Plays the record's events on the flow's seated board, whose first turn is `firstSeat`'s.
    void Play(const MatchRecord& record, int firstSeat);
    // The turns that began, the first counted 1.
    int turns() const { return turns_; }

  private:
    void Apply(const RecordedEvent& event);
    void TakeTurnOf(int seat);
    LudoGameController* Board() const;

    GameGUIController& flow_;
    int turns_ = 0;
};

}  // namespace tiravel
