#include "match/ConnectionLostController.h"

#include "core/GameManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/services/Application.h"

namespace tiravel {

// Registered as soon as it exists: a sign-in refused at once (nothing listens on the server's port) may
// come back before the dialog's first frame.
void ConnectionLostController::Awake() {
    GameManager::Instance().connectionLost = this;
    GameManager::Instance().connectionLostDialog = Handle<IConnectionLostDialog>(this, *this);
}

void ConnectionLostController::Start() {
    engine().DontDestroyOnLoad(gameObject());
    if (IApplication* application = engine().services().application;
        application != nullptr && !application->IsNetworkReachable()) {
        showDialog();
    }
}

void ConnectionLostController::showDialog() {
    if (canvas) {
        canvas->SetActive(true);
    }
}

void ConnectionLostController::closeApp() {
    if (IApplication* application = engine().services().application) {
        application->Quit();
        return;
    }
    Log::Warn("Quit asked for, but this platform runs the game without an application to quit");
}

}  // namespace tiravel
