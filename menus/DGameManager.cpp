/*
 * Turns a press of the back key into one step back, through the top-most window or else the exit
 * window, and quits through the application service where there is one.
 */
#include "menus/DGameManager.h"

#include "core/Settings.h"
#include "menus/MenuWindow.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/services/Application.h"

namespace tiravel {

void DGameManager::Update() {
    if (Settings::DebugLogEnabled()) {
        Log::Debug("DGameManagerUpdate");
    }
    if (!engine().input().GetKeyDown(Key::Back)) {
        return;
    }
    Log::Info("Back Button Click");
    if (MenuWindow* topMost = MenuWindow::TopMost(engine())) {
        topMost->Back();
    } else {
        ShowExitWindow();
    }
}

void DGameManager::ShowExitWindow() {
    // Looked up again at each call, because this instance outlives the scene whose window it found
    // before.
    exitWindow = Settings::FindIncludingHidden(engine(), kExitWindowName);
    if (GameObject* window = exitWindow.Get()) {
        MenuWindow::OpenOrShow(*window);
    }
}

void DGameManager::ExitGame() {
    if (IApplication* application = engine().services().application) {
        application->Quit();
    }
}

void ClearSavedSettings::clear() {
    engine().settings().DeleteAll();
    engine().settings().Save();
    Log::Info("Every saved setting deleted");
}

}  // namespace tiravel
