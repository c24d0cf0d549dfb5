#pragma once

namespace tiravel {

class GameGUIController;

// The seats of a match and their places on the screen: the participants read from the matchmaking lists
// (the local player first), a seat each, sorted by id as every client sorts them, and each seat placed on
// one of the four slots of the screen with its panel, clock, bubble, dice, pawns and home lock, the local
// player at slot 0. It fills in the match flow's seat fields (PlayersIDs, names, avatars, playerObjects,
// ActivePlayers).
class SeatPlan {
  public:
    explicit SeatPlan(GameGUIController& flow) : flow_(flow) {}

    void ReadParticipants();
    void TakeRefereeSeats();
    void CreateSeats();
    void SortSeats();
    // After the local player's seat (myIndex) is known.
    void PlaceSeats();

  private:
    int SlotOf(int seat, int placement) const;
    void PlaceSeat(int seat, int placement, int slot);

    GameGUIController& flow_;
};

}  // namespace tiravel
