#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tiravel {

class GameGUIController;
class PlayerObject;

// The end of a match: a seat that finishes takes its place (the local player's finish is sent and paid),
// the match ends when fewer than two seats still play or when no pawn can move any more, the server is
// told the finishing order, and the results window shows the places and prizes. The match flow keeps the
// operations the other parts call and its fields (playersFinished, iFinished, FinishWindowActive,
// stalemate) and hands the work here.
class MatchFinish {
  public:
    explicit MatchFinish(GameGUIController& flow) : flow_(flow) {}

    void SetFinishGame(const std::string& id, bool me);
    void CheckPlayersIfShouldFinishGame();
    bool CheckIfOtherPlayerIsBot();
    void AddBotToListOfWinners();
    void StopAndFinishGame();
    void ShowGameFinishWindow();
    // At a turn start: when nothing can move any more, ends the match without placing the seats still
    // playing, and says whether it did.
    bool EndIfStalemate();

  private:
    std::vector<std::string> FinishingOrder() const;
    void ReportFinishingOrder();
    void TakePlace(const std::shared_ptr<PlayerObject>& seat);
    void PayOut(int place);
    // Pass-and-play: the last seat still playing takes the last place and the match is over.
    void PlaceLastSeatAndFinish();
    void EndInStalemate();

    GameGUIController& flow_;
};

}  // namespace tiravel
