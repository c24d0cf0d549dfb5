#pragma once

#include <functional>
#include <string>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Text.h"
#include "platform/services/LocalNotifications.h"

namespace tiravel {

// Local notifications on a desktop, a stand-in for the phone's: a reminder falls due on the game's clock
// while the game runs (no desktop service wakes a closed game), and is then shown as a toast over the
// game's window for a few seconds and handed to `desktopNotifier` (the desktop's own notifications),
// when one is set. It lives on an object that survives scene changes, drawn above every scene.
class DesktopNotifications : public Behaviour, public ILocalNotifications {
  public:
    static constexpr const char* kObjectName = "LocalNotifications";
    static constexpr const char* kToast = "ReminderToast";
    static constexpr double kToastSeconds = 5.0;

    // Passes a due reminder to the desktop; false when it could not.
    std::function<bool(const std::string& title, const std::string& message)> desktopNotifier;

    // Creates the surviving object with its toast and makes it the engine's notification service.
    static DesktopNotifications& Install(Engine& engine);
    // Takes it away again (the engine's service slot is cleared if it still names it).
    static void Uninstall(Engine& engine);

    void Schedule(const LocalNotification& notification) override;
    void Cancel(int id) override;
    void CancelAll() override;

    // The toast's texts while it shows.
    bool toastShown() const;
    std::string toastTitle() const;
    std::string toastMessage() const;

  protected:
    void Awake() override;

  private:
    static std::string TimerName(int id);
    void Deliver(const LocalNotification& notification);
    void ShowToast(const LocalNotification& notification);

    Handle<GameObject> toast_;
    Handle<Text> title_;
    Handle<Text> message_;
};

// Shows a notification through the desktop's `notify-send`, when it is installed: the program is found on
// PATH and started with its arguments as they are (no shell reads them). False when it is not installed
// or could not start.
bool NotifyThroughDesktop(const std::string& title, const std::string& message);

}  // namespace tiravel
