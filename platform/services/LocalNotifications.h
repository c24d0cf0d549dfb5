#pragma once

#include <cstdint>
#include <string>

namespace tiravel {

// A reminder the device shows at a later time, even when the game is not in front.
struct LocalNotification {
    int id = 0;
    std::int64_t delayMilliseconds = 0;
    std::string title;
    std::string message;
};

// The platform's local notifications: scheduling an id again replaces its earlier reminder.
class ILocalNotifications {
  public:
    virtual ~ILocalNotifications() = default;
    virtual void Schedule(const LocalNotification& notification) = 0;
    virtual void Cancel(int id) = 0;
    virtual void CancelAll() = 0;
};

}  // namespace tiravel
