/*
 * Runs the setup screen before a match, keeping the player's choices in GameManager, where the
 * start methods read them back. GameManager's type must be set before the screen is enabled,
 * because OnEnable resets the stake and mode and then arranges the screen for that type. Stake
 * changes go through UpdateBid and mode changes through the toggle listeners. Both start methods
 * check the player's coins first, then hand over to InitMenuScript, or to BackendManager and the
 * matchmaking screen for a private room.
 */
#include "menus/GameConfigrationController.h"

#include "core/GameManager.h"
#include "menus/DGameManager.h"
#include "menus/InitMenuScript.h"
#include "menus/Language.h"
#include "menus/MenuWindow.h"
#include "online/BackendManager.h"
#include "online/ControlAvatars.h"
#include "platform/ArtNames.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/UiHelpers.h"
#include "platform/services/RealtimeClient.h"

namespace tiravel {
namespace {

void Light(const Handle<Image>& choice, bool lit) {
    if (Image* image = choice.Get()) {
        image->color = lit ? art::kAccent : Color::White();
        if (auto* label = image->gameObject().GetComponentInChildren<Text>(true)) {
            label->color = lit ? art::kLightText : art::kPanelText;
        }
    }
}

}  // namespace

// The resets run in silence: SetIsOnWithoutNotify keeps them away from the listeners just added,
// so the mode is written directly below to match the first toggle.
void GameConfigrationController::OnEnable() {
    for (std::size_t i = 0; i < Toggles.size(); ++i) {
        if (Toggle* toggle = Toggles[i].Get()) {
            // The index is captured by value, so each listener reports its own toggle. OnDisable
            // removes the listeners, so reopening the screen does not stack a second set.
            toggle->onValueChanged.AddListener([this, i](bool isOn) { OnToggleChanged(i, isOn); });
        }
    }
    currentBidIndex = 0;
    UpdateBid(true);
    for (std::size_t i = 0; i < Toggles.size(); ++i) {
        if (Toggle* toggle = Toggles[i].Get()) {
            toggle->SetIsOnWithoutNotify(i == 0);
        }
    }
    GameManager::Instance().mode = MyGameMode::Classic;
    ShowForType(GameManager::Instance().type);
    ShowOfflineChoice();
}

// The listeners go first, so switching the toggles back to the first one cannot reach
// OnToggleChanged and overwrite the mode the player chose for the match.
void GameConfigrationController::OnDisable() {
    for (const Handle<Toggle>& toggle : Toggles) {
        if (Toggle* target = toggle.Get()) {
            target->onValueChanged.RemoveAllListeners();
        }
    }
    ui::Show(privateRoomJoin, false);
    currentBidIndex = 0;
    // Passing false resets the stake shown but leaves payoutCoins alone, so the chosen stake
    // outlives the closing of this screen.
    UpdateBid(false);
    for (std::size_t i = 0; i < Toggles.size(); ++i) {
        if (Toggle* toggle = Toggles[i].Get()) {
            toggle->SetIsOn(i == 0);
        }
    }
}

void GameConfigrationController::ShowForType(MyGameType type) {
    const auto title = [this](const char* key) {
        if (Text* text = TitleText.Get()) {
            text->text = Language::Tr(key);
        }
    };
    const bool offline = type == MyGameType::Offline;
    switch (type) {
        case MyGameType::TwoPlayer:
            title("titleOnline");
            break;
        case MyGameType::FourPlayer:
            title("titleMultiplayer");
            break;
        case MyGameType::Private:
            title("titlePrivate");
            ui::Show(privateRoomJoin, true);
            break;
        case MyGameType::Offline:
            title("titleBots");
            break;
        case MyGameType::ThreePlayers:
            // Leaves at once, so the buttons and the stake row keep their earlier state and
            // onShownForType is not called.
            return;
    }
    ui::Show(OfflineGamePlayOptions, offline);
    ui::Show(OfflineGamePlayButton, offline);
    ui::Show(GamePlayButton, !offline);
    ui::Show(stakeRow, !offline);
    if (onShownForType) {
        onShownForType(type);
    }
}

// The index must lie between 0 and kLastBidIndex, as both table lookups are unchecked. Minus is
// disabled at the first stake and plus at the last.
void GameConfigrationController::UpdateBid(bool changeBidInGM) {
    const int stake = StaticStrings::bidValues[static_cast<std::size_t>(currentBidIndex)];
    if (changeBidInGM) {
        GameManager::Instance().payoutCoins = stake;
    }
    if (Button* minus = MinusButton.Get()) {
        minus->interactable = currentBidIndex != 0;
    }
    if (Button* plus = PlusButton.Get()) {
        plus->interactable = currentBidIndex != kLastBidIndex;
    }
    if (Text* text = bidText.Get()) {
        text->text = StaticStrings::bidValuesStrings[static_cast<std::size_t>(currentBidIndex)];
    }
}

void GameConfigrationController::IncreaseBid() {
    if (currentBidIndex < kLastBidIndex) {
        ++currentBidIndex;
        UpdateBid(true);
    }
}

void GameConfigrationController::DecreaseBid() {
    if (currentBidIndex - 1 >= 0) {
        --currentBidIndex;
        UpdateBid(true);
    }
}

// A toggle going off is ignored, so only the one going on decides the mode.
void GameConfigrationController::ChangeGameMode(bool isActive, MyGameMode mode) {
    if (isActive) {
        Log::Info("Game mode changed, Mode :{}", ToString(mode));
        GameManager::Instance().mode = mode;
    }
}

// The toggles act as one group: the one switched on turns the others off, and the one that is on cannot
// be switched off by itself, so exactly one mode is always shown as chosen.
void GameConfigrationController::OnToggleChanged(std::size_t index, bool isOn) {
    // A toggle beyond the modes array still takes part in the group but changes no mode.
    if (index < modes.size()) {
        ChangeGameMode(isOn, modes[index]);
    }
    for (std::size_t i = 0; i < Toggles.size(); ++i) {
        Toggle* toggle = Toggles[i].Get();
        if (toggle == nullptr) {
            continue;
        }
        // With toggle 0 on, tapping toggle 2 sets Master and clears 0 and 1. Tapping 2 again
        // arrives with isOn false, and the second branch puts it back on. Neither change notifies,
        // so the method does not call itself again.
        if (isOn && i != index) {
            toggle->SetIsOnWithoutNotify(false);
        } else if (!isOn && i == index) {
            toggle->SetIsOnWithoutNotify(true);
        }
    }
}

// Only compares and takes no coins: a player with exactly the stake passes, and one coin less
// opens the dialog and returns false.
bool GameConfigrationController::CanPay(int stake) {
    if (GameManager::Instance().myPlayerData.GetCoins() < stake) {
        InitMenuScript::ShowNotEnoughCoins();
        return false;
    }
    return true;
}

void GameConfigrationController::startGame() {
    GameManager& game = GameManager::Instance();
    if (!CanPay(game.payoutCoins)) {
        return;
    }
    InitMenuScript* menu = InitMenuScript::Current();
    if (game.type == MyGameType::Private) {
        // A player who came in by the code keeps JoinedByID: the screen then shows the joiner's view, not
        // the owner's code panel and invite buttons.
        if (game.JoinedByID) {
            Log::Info("Joined by id!");
        } else {
            Log::Info("Joined and created");
            BackendManager* backend = game.backendManager.Get();
            const IRealtimeClient* realtime = engine().services().realtime;
            // The owner's room needs the backend and a live realtime connection. Without them the
            // method leaves here, before the matchmaking screen opens.
            if (backend == nullptr || realtime == nullptr || !realtime->IsConnected()) {
                if (menu != nullptr) {
                    menu->ShowNotice(Language::Tr("onlineSoon"));
                }
                return;
            }
            backend->CreatePrivateRoom();
        }
        if (GameObject* matchmaking = game.matchPlayerObject.Get()) {
            if (auto* screen = matchmaking->GetComponent<SetMyData>()) {
                screen->MatchPlayer();
            }
        }
        return;
    }
    // Clears a flag left from an earlier private join, so a random game does not start as a joined
    // room.
    game.JoinedByID = false;
    if (menu != nullptr) {
        menu->StartRandomGame();
    }
}

// The check uses the first stake, which OnEnable stored and StartOfflineMatch stores again.
void GameConfigrationController::StartOfflineGame() {
    GameManager& game = GameManager::Instance();
    if (!CanPay(game.payoutCoins)) {
        return;
    }
    // The offline options choose the seats: the board scene seats two players for TwoPlayer, four else.
    game.type = TotalPlayers == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
    InitMenuScript::StartOfflineMatch();
}

void GameConfigrationController::OfflineTwoPlayers() {
    Log::Info("Offline Two Players");
    TotalPlayers = 2;
    ShowOfflineChoice();
}

void GameConfigrationController::OfflineFourPlayers() {
    Log::Info("Offline Four Player");
    TotalPlayers = 4;
    ShowOfflineChoice();
}

// OnEnable calls this too: TotalPlayers is not reset there, so the last choice is lit again when
// the screen reopens.
void GameConfigrationController::ShowOfflineChoice() {
    Light(offlineTwoPlayersChoice, TotalPlayers == 2);
    Light(offlineFourPlayersChoice, TotalPlayers == 4);
}

// Makes the next private startGame take the branch that creates a room.
void GameConfigrationController::setCreatedProvateRoom() {
    GameManager::Instance().JoinedByID = false;
}

void GameConfigrationController::HideThisScreen() {
    MenuWindow::CloseOrHide(gameObject());
}

void GameConfigrationController::ExitGame() {
    if (DGameManager* owner = DGameManager::instance()) {
        owner->ExitGame();
    }
}

}  // namespace tiravel
