/*
 * Holds the one GameManager and puts part of its match state back to the starting values.
 * Instance() builds the object on first use, in a slot the test functions empty or swap, so fetch
 * the reference again after either. The resets leave the chosen type, mode and stake alone.
 */
#include "core/GameManager.h"

namespace tiravel {
namespace {
std::unique_ptr<GameManager>& Slot() {
    static std::unique_ptr<GameManager> instance;
    return instance;
}
}  // namespace

GameManager& GameManager::Instance() {
    auto& slot = Slot();
    if (!slot) {
        slot = std::make_unique<GameManager>(ConstructionKey{});
    }
    return *slot;
}

void GameManager::ResetInstanceForTests() {
    Slot().reset();
}

void GameManager::SwapInstanceForTests(std::unique_ptr<GameManager>& other) {
    Slot().swap(other);
}

GameManager::GameManager(ConstructionKey) {
    ResetOpponentSlots();
}

void GameManager::ResetOpponentSlots() {
    // Refills to exactly kOpponentSeats entries, so indexes 0 to 2 exist even before an opponent
    // joins.
    opponentsIDs.assign(kOpponentSeats, "");
    opponentsNames.assign(kOpponentSeats, "");
    opponentsAvatars.assign(kOpponentSeats, Sprite{});
}

void GameManager::resetAllData() {
    gameSceneStarted = false;
    readyPlayersCount = 1;
    ResetOpponentSlots();
    currentPlayersCount = 0;
    opponentDisconnected = false;
    offlineMode = false;
    refereedMatch = false;
    // A pass-and-play match does not make the next one pass-and-play too.
    passAndPlay = false;
    opponentActive = true;
    stopTimer = false;
    PlayersIDs.clear();
    recordToReplay.reset();
    watchingMatch = false;
}

void GameManager::resetTurnVariables() {
    stopTimer = false;
}

}  // namespace tiravel
