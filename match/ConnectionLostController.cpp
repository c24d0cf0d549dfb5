#include "match/ConnectionLostController.h"

#include "core/GameManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/services/Application.h"

namespace tiravel {

void ConnectionLostController::Start() {
    engine().DontDestroyOnLoad(gameObject());
    GameManager::Instance().connectionLost = this;
    GameManager::Instance().connectionLostDialog = Handle<IConnectionLostDialog>(this, *this);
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
