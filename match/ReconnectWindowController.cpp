/*
 * Shows the reconnecting window with a countdown, and runs the caller's callback when the player
 * cancels. Show stores the line, the end time and the callback; Update then refreshes the text
 * from the engine's time. Reaching zero closes nothing: the window stays until Hide or cancel.
 */
#include "match/ReconnectWindowController.h"

#include <algorithm>
#include <cmath>

#include "core/GameManager.h"
#include "platform/Engine.h"

namespace tiravel {
namespace {

constexpr std::string_view kSecondsMark = "{0}";

}  // namespace

ReconnectWindowController* ReconnectWindowController::Find(Engine& engine) {
    GameObject* holder = engine.Find(kObjectName);
    return holder != nullptr ? holder->GetComponent<ReconnectWindowController>() : nullptr;
}

// Registered as soon as it exists: the connection may be lost before the window's first frame.
void ReconnectWindowController::Awake() {
    GameManager::Instance().reconnectWindow = Handle<IReconnectWindow>(this, *this);
}

void ReconnectWindowController::Start() {
    engine().DontDestroyOnLoad(gameObject());
    GameManager::Instance().reconnectingWindow = window;
}

void ReconnectWindowController::Show(std::string title, std::string line, double seconds,
                                     std::function<void()> onCancel) {
    if (Text* text = heading.Get()) {
        text->text = std::move(title);
    }
    line_ = std::move(line);
    endsAt_ = engine().time() + seconds;
    // No real count is below 0, so -1 makes the call below write the new line even when its
    // seconds equal those last shown.
    shownSeconds_ = -1;
    onCancel_ = std::move(onCancel);
    if (GameObject* shownWindow = window.Get()) {
        shownWindow->SetActive(true);
    }
    ShowSecondsLeft();
}

void ReconnectWindowController::Hide() {
    onCancel_ = nullptr;
    if (GameObject* shownWindow = window.Get()) {
        shownWindow->SetActive(false);
    }
}

bool ReconnectWindowController::shown() const {
    const GameObject* shownWindow = window.Get();
    return shownWindow != nullptr && shownWindow->activeSelf();
}

void ReconnectWindowController::cancel() {
    // Taken out first because Hide clears the stored callback. Running it after Hide lets it call
    // Show again without the new window being closed.
    std::function<void()> onCancel = std::move(onCancel_);
    Hide();
    if (onCancel) {
        onCancel();
    }
}

void ReconnectWindowController::Update() {
    ShowSecondsLeft();
}

// Rewrites the countdown only when its whole seconds change, so an idle window is not drawn again.
void ReconnectWindowController::ShowSecondsLeft() {
    // Rounded up, so 4.2 seconds left read as 5 and 0 appears only once the time is over.
    const int seconds = static_cast<int>(std::ceil(std::max(0.0, endsAt_ - engine().time())));
    Text* text = countdown.Get();
    if (text == nullptr || seconds == shownSeconds_) {
        return;
    }
    shownSeconds_ = seconds;
    std::string shownLine = line_;
    if (const auto mark = shownLine.find(kSecondsMark); mark != std::string::npos) {
        shownLine.replace(mark, kSecondsMark.size(), std::to_string(seconds));
    }
    text->text = std::move(shownLine);
}

}  // namespace tiravel
