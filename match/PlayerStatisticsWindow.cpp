/*
 * Fills a statistics window from a picture, a name and a player record that may still be missing.
 * The index form of ShowPlayerInfo looks the player up in the game manager, the other form takes
 * the values directly, and both end in the virtual FillData. Derived windows decide the buttons,
 * extra labels and logging through the virtual methods.
 */
#include "match/PlayerStatisticsWindow.h"

#include <cmath>

#include "core/GameManager.h"
#include "core/StaticStrings.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/UiHelpers.h"

namespace tiravel {

// The early return also keeps the division away from zero games. For example, 1 win in 8 games is
// 12.5 and gives "12%", while 3 in 8 is 37.5 and gives "38%".
std::string PlayerStatisticsWindow::WinRate(int wins, int games) {
    if (wins == 0 || games == 0) {
        return "0%";
    }
    // nearbyint rounds in the default mode, to nearest with ties to even.
    const double percent = static_cast<double>(wins) / static_cast<double>(games) * 100.0;
    return std::to_string(static_cast<long long>(std::nearbyint(percent))) + "%";
}

void PlayerStatisticsWindow::Start() {
    if (!StaticStrings::isFourPlayerModeEnabled) {
        if (FourPlayerWinsValue) {
            FourPlayerWinsValue->SetActive(false);
        }
        if (FourPlayerWinsText) {
            FourPlayerWinsText->SetActive(false);
        }
    }
    // Remembers the picture the window starts with; FillData puts it back for a player without
    // one.
    if (avatar) {
        if (auto* image = avatar->GetComponent<Image>()) {
            defaultAvatar = image->sprite;
        }
    }
}

void PlayerStatisticsWindow::ShowPlayerInfo(int shownIndex) {
    index = shownIndex;
    if (window) {
        window->SetActive(true);
    }
    ShowButtonsFor(shownIndex);
    const GameManager& game = GameManager::Instance();
    if (shownIndex == 0) {
        FillData(game.avatarMy, game.nameMy, &game.myPlayerData);
        return;
    }
    Log::Info("Player info {}", shownIndex);
    const auto seat = static_cast<std::size_t>(shownIndex);
    // The sign is tested on the int, because a negative index turns into a huge value once cast.
    // An index outside the seats leaves the labels unchanged, though the window is already open.
    if (shownIndex < 0 || seat >= game.playerObjects.size()) {
        return;
    }
    const PlayerObject& player = *game.playerObjects[seat];
    // A seat whose record has not arrived passes null, which FillData shows as pending.
    FillData(player.avatar, player.name, player.data ? &*player.data : nullptr);
}

void PlayerStatisticsWindow::ShowPlayerInfo(const Sprite& sprite, const std::string& name,
                                            const MyPlayerData* data) {
    // There is no seat index here, so the buttons are set directly as for another player, without
    // ShowButtonsFor, and index keeps its last value.
    if (editProfileButton) {
        editProfileButton->SetActive(false);
    }
    if (addFriendButton) {
        addFriendButton->SetActive(true);
    }
    if (window) {
        window->SetActive(true);
    }
    FillData(sprite, name, data);
}

void PlayerStatisticsWindow::FillData(const Sprite& sprite, const std::string& name,
                                      const MyPlayerData* data) {
    if (avatar) {
        if (auto* image = avatar->GetComponent<Image>()) {
            image->sprite = sprite.empty() ? defaultAvatar : sprite;
        }
    }
    ui::SetLabel(playername, name);
    if (data == nullptr) {
        const std::string pending(kPendingValue);
        for (const auto* field : {&TotalEarningsValue, &GamesPlayedValue, &CurrentMoneyValue, &GamesWonValue,
                                  &WinRateValue, &TwoPlayerWinsValue, &FourPlayerWinsValue}) {
            ui::SetLabel(*field, pending);
        }
        return;
    }
    // Wins are the sum of both modes: 3 two-player and 2 four-player wins in 10 games show 5 and
    // "50%".
    const int wins = data->GetTwoPlayerWins() + data->GetFourPlayerWins();
    const int games = data->GetPlayedGamesCount();
    ui::SetLabel(TotalEarningsValue, std::to_string(data->GetTotalEarnings()));
    ui::SetLabel(GamesPlayedValue, std::to_string(games));
    ui::SetLabel(CurrentMoneyValue, std::to_string(data->GetCoins()));
    ui::SetLabel(GamesWonValue, std::to_string(wins));
    LogCounts(wins, games);
    ui::SetLabel(WinRateValue, WinRate(wins, games));
    ui::SetLabel(TwoPlayerWinsValue, std::to_string(data->GetTwoPlayerWins()));
    ui::SetLabel(FourPlayerWinsValue, std::to_string(data->GetFourPlayerWins()));
}

void PlayerStatisticsWindow::LogCounts(int /*wins*/, int /*games*/) const {}

}  // namespace tiravel
