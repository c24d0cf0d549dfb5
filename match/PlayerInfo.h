#pragma once

#include "match/PlayerStatisticsWindow.h"

namespace tiravel {

// The statistics window with the power-up counters and the player id.
class PlayerInfo : public PlayerStatisticsWindow {
  public:
    Handle<GameObject> playerId;
    Handle<GameObject> SuperDice;
    Handle<GameObject> Immunity;

    void FillData(const Sprite& sprite, const std::string& name, const MyPlayerData* data) override;

  protected:
    // This window leaves its buttons as its screen set them.
    void ShowButtonsFor(int /*shownIndex*/) override {}
};

}  // namespace tiravel
