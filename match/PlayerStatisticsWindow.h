#pragma once

#include <string>

#include "core/MyPlayerData.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Sprite.h"

namespace tiravel {

// A player's statistics window: picture, name, earnings, coins, games and wins. The match screen's window
// (PlayerInfoController) and the menu's (PlayerInfo) are both this window.
class PlayerStatisticsWindow : public Behaviour {
  public:
    Handle<GameObject> window;
    Handle<GameObject> avatar;
    Handle<GameObject> playername;
    Handle<GameObject> TotalEarningsValue;
    Handle<GameObject> CurrentMoneyValue;
    Handle<GameObject> GamesWonValue;
    Handle<GameObject> WinRateValue;
    Handle<GameObject> TwoPlayerWinsValue;
    Handle<GameObject> FourPlayerWinsValue;
    Handle<GameObject> FourPlayerWinsText;
    Handle<GameObject> GamesPlayedValue;
    Handle<GameObject> addFriendButton;
    Handle<GameObject> editProfileButton;
    Handle<GameObject> EditButton;
    // The last index shown.
    int index = 0;
    Sprite defaultAvatar;

    // What every number shows while a player's record has not arrived.
    static constexpr std::string_view kPendingValue = "-";

    // Wins out of games as a whole percentage, halves to the even neighbour; "0%" without games or wins.
    static std::string WinRate(int wins, int games);

    // Shows the local player (0) or seat `index` of the running match.
    void ShowPlayerInfo(int index);
    // Shows another player. Without a record yet (`data` null) the numbers read as pending.
    void ShowPlayerInfo(const Sprite& sprite, const std::string& name, const MyPlayerData* data);
    virtual void FillData(const Sprite& sprite, const std::string& name, const MyPlayerData* data);
    bool IsShowing() const { return window && window->activeSelf(); }

  protected:
    void Start() override;
    // The add-friend and edit-profile buttons as the window of this kind shows them for `index`.
    virtual void ShowButtonsFor(int shownIndex) = 0;
    virtual void LogCounts(int wins, int games) const;
};

}  // namespace tiravel
