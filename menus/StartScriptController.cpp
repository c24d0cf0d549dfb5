/*
 * Sets up the sign-in screen in Awake: writes the starting coins and chooses which canvas to show
 * by whether a sign-in type is stored.
 */
#include "menus/StartScriptController.h"

#include <string>

#include "core/Settings.h"
#include "core/StaticStrings.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace tiravel {

void StartScriptController::Awake() {
    if (Text* coins = fbLoginCoinText.Get()) {
        coins->text = std::to_string(StaticStrings::initCoinsCountFacebook);
    }
    if (Text* coins = guestLoginCoinText.Get()) {
        coins->text = std::to_string(StaticStrings::initCoinsCountGuest);
    }
    if (Settings::DebugLogEnabled()) {
        Log::Info("START SCRIPT");
    }
    // The key's presence alone decides, not its value. The canvas not chosen is left in the state
    // it had.
    const bool automatic = engine().settings().HasKey(SettingsKeys::LoggedType);
    if (GameObject* splash = splashCanvas.Get(); splash != nullptr && automatic) {
        splash->SetActive(true);
    }
    if (GameObject* choices = LoginCanvas.Get(); choices != nullptr && !automatic) {
        choices->SetActive(true);
    }
}

// Switches the menu canvas on and leaves the sign-in canvases as they are.
void StartScriptController::HideAllElements() {
    if (GameObject* menu = menuCanvas.Get()) {
        menu->SetActive(true);
    }
}

}  // namespace tiravel
