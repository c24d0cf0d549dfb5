#pragma once

#include <array>
#include <functional>
#include <vector>

#include "core/GameTypes.h"
#include "core/StaticStrings.h"
#include "platform/Behaviour.h"
#include "platform/Button.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Object.h"
#include "platform/Text.h"
#include "platform/Toggle.h"

namespace tiravel {

// The game configuration screen the main menu opens after setting GameManager.type: the mode (three
// toggles, one of them on), the stake (minus and plus over the table stakes), and the start of online,
// private and offline play, each checked against the player's coins.
class GameConfigrationController : public Behaviour {
  public:
    static constexpr int kLastBidIndex =
        static_cast<int>(std::tuple_size_v<decltype(StaticStrings::bidValues)>) - 1;

    Handle<Text> TitleText;
    Handle<Text> bidText;
    Handle<Button> MinusButton;
    Handle<Button> PlusButton;
    std::vector<Handle<Toggle>> Toggles;
    int currentBidIndex = 0;
    Handle<GameObject> OfflineGamePlayOptions;
    Handle<GameObject> OfflineGamePlayButton;
    Handle<GameObject> GamePlayButton;
    std::array<MyGameMode, 3> modes{MyGameMode::Classic, MyGameMode::Quick, MyGameMode::Master};
    Handle<GameObject> privateRoomJoin;
    Handle<GameObject> ExitWIndow;
    int TotalPlayers = 2;
    // The stake row, which an offline game does not offer (it is always staked at the first stake).
    Handle<GameObject> stakeRow;
    // The buttons of the offline options, lit for the chosen number of players.
    Handle<Image> offlineTwoPlayersChoice;
    Handle<Image> offlineFourPlayersChoice;
    // Called each time the screen has shown what `type` offers, so that the scene can arrange it.
    std::function<void(MyGameType type)> onShownForType;

    void UpdateBid(bool changeBidInGM);
    void IncreaseBid();
    void DecreaseBid();
    void ChangeGameMode(bool isActive, MyGameMode mode);
    void startGame();
    void StartOfflineGame();
    void OfflineTwoPlayers();
    void OfflineFourPlayers();
    void setCreatedProvateRoom();
    void HideThisScreen();
    void ExitGame();

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    void ShowForType(MyGameType type);
    void OnToggleChanged(std::size_t index, bool isOn);
    void ShowOfflineChoice();
    static bool CanPay(int stake);
};

}  // namespace tiravel
