/*
 * Sets up the matches played on this device and opens the game scene for those and for the online
 * ones. Both setups raise the local flags, generate the computer moves, fill the opponent slots
 * and only then call LoadGameScene. The local player has no slot, so seat 1 sits in slot 0.
 * LoadGameScene is shared with the online start and the rejoin, and gameSceneStarted keeps
 * repeated calls down to one load.
 */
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
        // A slot that already has an id keeps its player; only the gaps become computers.
        if (!game.opponentsIDs[slot].empty()) {
            continue;
        }
        // Any built-in picture but the last.
        if (avatars.size() > 1) {
            game.opponentsAvatars[slot] =
                avatars[static_cast<std::size_t>(random.Range(0, static_cast<int>(avatars.size()) - 1))];
        }
        // The id counts from 0 and the name from 1: slot 0 is "_BOT0" and reads "Computer 1".
        game.opponentsIDs[slot] = "_BOT" + std::to_string(seat);
        game.opponentsNames[slot] = "Computer " + std::to_string(seat + 1);
    }
    LoadGameScene();
}

std::string BackendManager::LocalSeatId(int seat, bool computer) {
    if (seat == 0) {
        return LocalPlayerId();
    }
    // A prefix sorts first and one digit after '#' keeps the seats in order.
    return LocalPlayerId() + "#" + std::to_string(seat + 1) + (computer ? "_BOT" : "");
}

void BackendManager::PlayPassAndPlay() {
    GameManager& game = GameManager::Instance();
    const auto& seats = game.localSeats;
    // Checked before any state changes, so a refused table leaves the game as it was. The size
    // tests come first because front() needs a non-empty list.
    if (seats.size() < kTwoSeats || seats.size() > kFourSeats || seats.front().computer) {
        Log::Error("Pass-and-play needs two to four seats, the first a human; {} given", seats.size());
        return;
    }
    game.passAndPlay = true;
    game.isLocalMultiplayer = true;
    game.offlineMode = true;
    game.roomOwner = true;
    game.payoutCoins = 0;  // a match among friends at one table
    game.type = seats.size() == kTwoSeats ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
    game.requiredPlayers = static_cast<int>(seats.size());
    game.firstPlayerInGame = 0;
    offlineBotSequence = generateBotMoves();
    extractBotMoves(offlineBotSequence);
    std::vector<Sprite> avatars;
    if (auto* pictures = StaticGameVariablesController::Find(engine())) {
        avatars = pictures->avatars;
    }
    // Every slot is emptied, not just those of this table, so a two-seat match keeps no id from an
    // earlier four-seat one.
    for (std::size_t slot = 0; slot < game.opponentsIDs.size(); ++slot) {
        game.opponentsIDs[slot].clear();
    }
    for (std::size_t seat = 1; seat < seats.size(); ++seat) {
        const std::size_t slot = seat - 1;
        game.opponentsIDs[slot] = LocalSeatId(static_cast<int>(seat), seats[seat].computer);
        game.opponentsNames[slot] = seats[seat].name;
        if (!avatars.empty()) {
            // Wraps around when pictures are few: with three of them, seats 1, 2 and 3 take
            // pictures 1, 2 and 0.
            game.opponentsAvatars[slot] = avatars[seat % avatars.size()];
        }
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
