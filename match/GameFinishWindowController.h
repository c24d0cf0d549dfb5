#pragma once

#include <memory>
#include <vector>

#include "core/PlayerObject.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"

namespace tiravel {

// The results window: one row per seat, the finishing order first, then the seats still playing, with the
// table's two prizes at rows 0 and 1 and the local player's row highlighted.
class GameFinishWindowController : public Behaviour {
  public:
    Handle<GameObject> Window;
    // One entry per row, row 0 first.
    std::vector<Handle<GameObject>> AvatarsMain;
    std::vector<Handle<GameObject>> AvatarsImage;
    std::vector<Handle<GameObject>> Names;
    std::vector<Handle<GameObject>> Backgrounds;
    std::vector<Handle<GameObject>> placeIndicators;
    // Rows 0 and 1 only.
    std::vector<Handle<GameObject>> PrizeMainObjects;
    std::vector<Handle<GameObject>> prizeText;
    // The button that shares a link through the social login: shown only to a player signed in with it.
    Handle<GameObject> socialShareButton;
    // A line under the rows that says why the match ended early; hidden otherwise.
    Handle<GameObject> notice;

    static constexpr const char* kStalemateText = "No pawn can move any more";
    // The stalemate's notice in the player's language; the board scene installs it.
    std::string stalemateText = kStalemateText;

    void showWindow(const std::vector<std::shared_ptr<PlayerObject>>& finished,
                    const std::vector<std::shared_ptr<PlayerObject>>& others, int first, int second);

    // The match ends in stalemate: the notice says so, and the seats still playing get no place number.
    void ShowStalemate();

    static constexpr const char* kDiceCheckFailedText = "The dice of this match failed their check";
    std::string diceCheckFailedText = kDiceCheckFailedText;
    // A roll of a refereed match did not follow the seed the server revealed: the notice says so (under
    // the stalemate's, when both).
    void ShowDiceCheckFailed();

  protected:
    void Awake() override;

  private:
    void ShowRow(std::size_t row, const PlayerObject& seat);

    void ShowNotice();

    bool stalemate_ = false;
    bool diceCheckFailed_ = false;
};

}  // namespace tiravel
