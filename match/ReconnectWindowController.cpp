/*
 * Keeps its object across screen changes and gives the game manager the reconnecting window.
 */
#include "match/ReconnectWindowController.h"

#include "core/GameManager.h"
#include "platform/Engine.h"

namespace tiravel {

void ReconnectWindowController::Start() {
    engine().DontDestroyOnLoad(gameObject());
    GameManager::Instance().reconnectingWindow = window;
}

}  // namespace tiravel
