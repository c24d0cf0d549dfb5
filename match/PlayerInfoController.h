#pragma once

#include "match/PlayerStatisticsWindow.h"

namespace tiravel {

// The statistics window of the match screen: another player's window offers the add-friend button, the
// local player's the edit-profile button.
class PlayerInfoController : public PlayerStatisticsWindow {
  protected:
    void ShowButtonsFor(int shownIndex) override;
    void LogCounts(int wins, int games) const override;
};

}  // namespace tiravel
