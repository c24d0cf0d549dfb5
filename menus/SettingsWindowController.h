#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/Behaviour.h"
#include "platform/Object.h"
#include "platform/Text.h"
#include "platform/Toggle.h"

namespace tiravel {

// The settings window: five on/off preferences kept in the settings store (stored inverted: 0 or missing
// means on), each taking effect at once, and the application's version.
class SettingsWindowController : public Behaviour {
  public:
    Handle<Toggle> Sounds;
    Handle<Toggle> Vibrations;
    Handle<Toggle> Notifications;
    Handle<Toggle> FriendsRequests;
    Handle<Toggle> PrivateRoomRequests;
    Handle<Text> appVersion;
    std::string version;
    // Schedules the reminders again when notifications are switched back on (the wheel's next free spin).
    std::function<void()> onNotificationsOn;

  protected:
    void Start() override;

  private:
    void Bind(const Handle<Toggle>& toggle, std::string_view key,
              void (SettingsWindowController::*onChange)(bool));
    void ApplySound(bool on);
    void ApplyNotifications(bool on);
    void Keep(bool /*on*/) {}
};

}  // namespace tiravel
