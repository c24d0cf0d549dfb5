/*
 * Ties five toggles to stored preferences. Start binds each toggle to its key and to a handler; a
 * change is then saved first and passed to the handler, which acts on it at once or, for Keep,
 * does nothing because storing is enough.
 */
#include "menus/SettingsWindowController.h"

#include "core/StaticStrings.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/services/LocalNotifications.h"

namespace tiravel {

void SettingsWindowController::Start() {
    Bind(Sounds, StaticStrings::SoundsKey, &SettingsWindowController::ApplySound);
    Bind(Vibrations, StaticStrings::VibrationsKey, &SettingsWindowController::Keep);
    Bind(Notifications, StaticStrings::NotificationsKey, &SettingsWindowController::ApplyNotifications);
    Bind(FriendsRequests, StaticStrings::FriendsRequestesKey, &SettingsWindowController::Keep);
    Bind(PrivateRoomRequests, StaticStrings::PrivateRoomKey, &SettingsWindowController::Keep);
    if (Text* text = appVersion.Get()) {
        text->text = version;
    }
}

// The toggle shows the stored preference and stores every change; the readers of the key (the dice for
// vibration, the match for friend requests, the invitations for room invitations) read it when they act.
void SettingsWindowController::Bind(const Handle<Toggle>& toggle, std::string_view key,
                                    void (SettingsWindowController::*onChange)(bool)) {
    Toggle* target = toggle.Get();
    if (target == nullptr) {
        return;
    }
    // A missing key reads as 0, which means on, so just a stored 1 switches the toggle off. It is
    // set without notifying, as showing a preference is not a change to save.
    if (engine().settings().GetInt(key, 0) == 1) {
        target->SetIsOnWithoutNotify(false);
    }
    target->onValueChanged.RemoveAllListeners();
    // The key is copied into a string because the listener outlives this call and the view might
    // not.
    target->onValueChanged.AddListener([this, key = std::string(key), onChange](bool on) {
        engine().settings().SetInt(key, on ? 0 : 1);
        engine().settings().Save();
        (this->*onChange)(on);
    });
}

void SettingsWindowController::ApplySound(bool on) {
    engine().audio().SetMasterVolume(on ? 1.0f : 0.0f);
}

// Switching off cancels all local notifications; switching on leaves the scheduling to
// onNotificationsOn, which may be unset.
void SettingsWindowController::ApplyNotifications(bool on) {
    if (on) {
        if (onNotificationsOn) {
            onNotificationsOn();
        }
        return;
    }
    Log::Info("Clear notifications!");
    if (ILocalNotifications* notifications = engine().services().notifications) {
        notifications->CancelAll();
    }
}

}  // namespace tiravel
