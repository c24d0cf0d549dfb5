/*
 * Turns reminders into named timers and, when one falls due, shows a toast and offers the text to
 * the desktop. Schedule and Cancel agree on a timer through the name built from the id. Deliver
 * runs when that timer fires and calls ShowToast, which starts a further timer to hide the toast.
 * Awake builds the toast and fills the handles the other methods read. The free function that
 * starts an outside program touches none of this state.
 */
#include "platform/DesktopNotifications.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/ArtNames.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/UiHelpers.h"

extern char** environ;

namespace tiravel {
namespace {

constexpr Color kToastColor{255, 68, 68, 245};

// Tries the PATH folders from left to right and returns the first candidate that passes the
// execute check, or an empty path when none does or PATH is unset. With "/usr/bin::/bin" it tries
// /usr/bin, then /bin.
std::filesystem::path FindOnPath(std::string_view program) {
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        const auto end = folders.find(':');
        const std::string_view folder = folders.substr(0, end);
        // The last entry has no colon after it and needs its own case: npos + 1 wraps to 0, so
        // substr would give the same text back and the loop would not end.
        folders = end == std::string_view::npos ? std::string_view() : folders.substr(end + 1);
        if (folder.empty()) {
            continue;  // an empty entry would mean the working folder: never run what happens to lie there
        }
        const std::filesystem::path candidate = std::filesystem::path(folder) / program;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

}  // namespace

bool NotifyThroughDesktop(const std::string& title, const std::string& message) {
    const std::filesystem::path program = FindOnPath("notify-send");
    if (program.empty()) {
        return false;
    }
    std::string appName = "--app-name=Tiravel";
    std::string separator = "--";  // what follows is text, even when it starts with a dash
    std::string titleArgument = title;
    std::string messageArgument = message;
    std::string name = program.filename().string();
    // The argument list takes mutable char pointers and ends with a null. The pointers lead into
    // the local strings above, which must live until posix_spawn returns.
    std::vector<char*> arguments{name.data(),          appName.data(),         separator.data(),
                                 titleArgument.data(), messageArgument.data(), nullptr};
    pid_t child = 0;
    // posix_spawn returns an error number, not -1. Zero means only that the process was started,
    // so the result of this function says nothing about how notify-send ends.
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments.data(), environ) != 0) {
        Log::Warn("notify-send could not start");
        return false;
    }
    // The child is reaped when it ends, so that it leaves no zombie behind.
    std::thread([child] {
        // waitpid blocks until the program ends, so it runs on a thread of its own and the frame
        // goes on. The process id is captured by value because the function returns before the
        // wait is over.
        int status = 0;
        ::waitpid(child, &status, 0);
    }).detach();
    return true;
}

DesktopNotifications& DesktopNotifications::Install(Engine& engine) {
    GameObject& object = engine.CreateObject(kObjectName);
    // Moves the object out of the scene's root, which ClearScene empties, so pending reminders
    // outlive a scene load.
    engine.DontDestroyOnLoad(object);
    auto& notifications = object.AddComponent<DesktopNotifications>();
    engine.services().notifications = &notifications;
    return notifications;
}

void DesktopNotifications::Uninstall(Engine& engine) {
    GameObject* object = engine.Find(kObjectName);
    if (object == nullptr) {
        return;
    }
    // The slot is cleared only while it still names this component; a service put there since
    // stays. This comes before Destroy so that the slot doesn't lead to a destroyed component.
    if (auto* notifications = object->GetComponent<DesktopNotifications>();
        engine.services().notifications == notifications) {
        engine.services().notifications = nullptr;
    }
    engine.Destroy(object);
}

void DesktopNotifications::Awake() {
    // Drops over the top of the screen, as a phone shows its notifications.
    GameObject& toast = ui::Place(gameObject().CreateChild(kToast), {0, -820}, {1000, 230});
    ui::AddImage(toast, art::Bubble(), kToastColor);
    ui::Place(toast.CreateChild("Icon"), {-380, 0}, {130, 130});
    // A press on the icon is then tested against the toast behind it.
    ui::AddImage(*toast.Find("Icon"), art::Icon("wheel"), Color::White()).raycastTarget = false;
    title_ = &ui::AddLabel(toast, "Title", "", 44, art::kLightText, {70, -45}, {760, 64}, true);
    title_->alignment = TextAlignment::Left;
    message_ = &ui::AddLabel(toast, "Message", "", 40, art::kLightText, {70, 35}, {760, 64});
    message_->alignment = TextAlignment::Left;
    // Only the toast child is hidden. The component's own object stays active, which Uninstall
    // needs, since Engine::Find skips inactive objects.
    toast.SetActive(false);
    toast_ = &toast;
}

std::string DesktopNotifications::TimerName(int id) {
    return "notification " + std::to_string(id);
}

void DesktopNotifications::Schedule(const LocalNotification& notification) {
    // An id has one pending reminder at most: scheduling id 7 twice leaves the second one.
    Cancel(notification.id);
    // Dividing by 1000.0 keeps fractions, so 1500 ms becomes 1.5 s. The lambda holds its own copy
    // of the notification, as the caller's may be gone when the timer fires.
    Invoke(TimerName(notification.id), static_cast<double>(notification.delayMilliseconds) / 1000.0,
           [this, notification] { Deliver(notification); });
}

void DesktopNotifications::Cancel(int id) {
    CancelInvoke(TimerName(id));
}

void DesktopNotifications::CancelAll() {
    // Without a name this ends the hide timer along with the reminders, so the toast has to be
    // hidden by hand below.
    CancelInvoke();
    ui::Show(toast_, false);
}

void DesktopNotifications::Deliver(const LocalNotification& notification) {
    Log::Info("Reminder shown: {}", notification.message);
    ShowToast(notification);
    // An unset notifier is skipped without a log line; the message is for one that was called and
    // returned false.
    if (desktopNotifier && !desktopNotifier(notification.title, notification.message)) {
        Log::Info("No desktop notification service answered; the reminder shows in the game's window only");
    }
}

void DesktopNotifications::ShowToast(const LocalNotification& notification) {
    if (!toast_) {
        return;
    }
    title_->text = notification.title;
    message_->text = notification.message;
    // Later siblings are drawn on top, so the toast comes over the other surviving objects too.
    gameObject().SetAsLastSibling();
    toast_->SetActive(true);
    Invoke("hide toast", kToastSeconds, [this] { ui::Show(toast_, false); });
}

bool DesktopNotifications::toastShown() const {
    return toast_ && toast_->activeInHierarchy();
}

// Hiding the toast doesn't clear its label, so this still returns the last title afterwards;
// toastShown tells whether it is on screen.
std::string DesktopNotifications::toastTitle() const {
    return title_ ? title_->text : std::string();
}

std::string DesktopNotifications::toastMessage() const {
    return message_ ? message_->text : std::string();
}

}  // namespace tiravel
