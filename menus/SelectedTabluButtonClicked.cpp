/*
 * Turns a press on a table button into a game. startGame compares the fee with the player's coins,
 * then either loads the game scene itself in offline mode or puts the table's settings into
 * GameManager and has the menu start a random game. The settings go in first because
 * StartRandomGame takes no arguments.
 */
#include "menus/SelectedTabluButtonClicked.h"

#include "core/GameManager.h"
#include "core/SceneNames.h"
#include "menus/InitMenuScript.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace tiravel {

void SelectedTabluButtonClicked::Awake() {
    Log::Info("start");
    if (auto* button = gameObject().GetComponent<Button>()) {
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener([this] { startGame(); });
    }
}

void SelectedTabluButtonClicked::startGame() {
    GameManager& game = GameManager::Instance();
    game.GameScene = std::string(SceneNames::GameScene);
    game.requiredPlayers = tableNumber;
    const int coins = game.myPlayerData.GetCoins();
    Log::Info("Fee: {}  Coins: {}", fee, coins);
    // The fee is asked of offline games too; exactly 500 coins pass a fee of 500.
    if (coins < fee) {
        InitMenuScript::ShowNotEnoughCoins();
        return;
    }
    if (game.offlineMode) {
        game.payoutCoins = fee;
        // The flag keeps a second press from loading the scene again.
        if (!game.gameSceneStarted) {
            engine().scenes().LoadScene(game.GameScene);
            game.gameSceneStarted = true;
        }
        return;
    }
    game.tableNumber = tableNumber;
    game.payoutCoins = fee;
    game.mode = mode;
    // The room filter is built from the type: a table of four players searches four-player rooms.
    game.type = tableNumber == 4 ? MyGameType::FourPlayer : MyGameType::TwoPlayer;
    if (InitMenuScript* menu = InitMenuScript::Current()) {
        menu->StartRandomGame();
    }
}

}  // namespace tiravel
