#include <string>

#include "core/GameManager.h"
#include "core/SceneNames.h"
#include "core/Settings.h"
#include "core/StaticGameVariablesController.h"
#include "online/BackendManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace tiravel {

namespace {
constexpr int kTwoSeats = 2;
constexpr int kFourSeats = 4;
}  // namespace

void BackendManager::PlayofflineMode() {
    GameManager& game = GameManager::Instance();
    game.isLocalMultiplayer = true;
    offlineBotSequence = generateBotMoves();
    extractBotMoves(offlineBotSequence);
    game.requiredPlayers = game.type == MyGameType::TwoPlayer ? kTwoSeats : kFourSeats;
    if (Settings::DebugLogEnabled()) {
        Log::Info("Required Player    {}", game.requiredPlayers);
    }
    std::vector<Sprite> avatars;
    if (auto* pictures = StaticGameVariablesController::Find(engine())) {
        avatars = pictures->avatars;
    }
    Random& random = engine().random();
    for (int seat = 0; seat < game.requiredPlayers - 1; ++seat) {
        const auto slot = static_cast<std::size_t>(seat);
        if (!game.opponentsIDs[slot].empty()) {
            continue;
        }
        // Any built-in picture but the last.
        if (avatars.size() > 1) {
            game.opponentsAvatars[slot] =
                avatars[static_cast<std::size_t>(random.Range(0, static_cast<int>(avatars.size()) - 1))];
        }
        game.opponentsIDs[slot] = "_BOT" + std::to_string(seat);
        game.opponentsNames[slot] = "Computer " + std::to_string(seat + 1);
    }
    LoadGameScene();
}

void BackendManager::LoadGameScene() {
    GameManager& game = GameManager::Instance();
    game.GameScene = std::string(SceneNames::GameScene);
    if (!game.gameSceneStarted) {
        engine().scenes().LoadScene(game.GameScene);
        game.gameSceneStarted = true;
    }
}

}  // namespace tiravel
