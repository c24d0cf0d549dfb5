#include "match/UpdatePlayerTimer.h"

#include "core/GameManager.h"
#include "match/GameGUIController.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace tiravel {

namespace {
constexpr float kWarningShare = 0.25f;
constexpr std::string_view kWakeUp = "WakeUp";
}  // namespace

// The ring is the picture on the clock's own object, found whenever the clock shows.
void UpdatePlayerTimer::OnEnable() {
    timer = gameObject().GetComponent<Image>();
}

void UpdatePlayerTimer::Update() {
    if (!paused) {
        Step(static_cast<float>(engine().deltaTime()));
        WakeForNextMoment();
    }
}

// A delayed call that does nothing but end a skip at the warning or at the end of the turn.
void UpdatePlayerTimer::WakeForNextMoment() {
    if (!timer || timeUpHandled_) {
        CancelInvoke(kWakeUp);
        return;
    }
    const float fill = timer->fillAmount();
    const float untilMoment = !timeSoundsStarted && fill >= kWarningShare ? fill - kWarningShare : fill;
    CancelInvoke(kWakeUp);
    Invoke(std::string(kWakeUp), static_cast<double>(untilMoment * playerTime), [] {});
}

void UpdatePlayerTimer::OnDisable() {
    CancelInvoke(kWakeUp);
    if (timer) {
        timer->SetFillAmount(1.0f);
        paused = false;
        timeUpHandled_ = false;
        StopWarning();
    }
}

void UpdatePlayerTimer::Pause() {
    paused = true;
    StopWarning();
}

void UpdatePlayerTimer::restartTimer() {
    paused = false;
    timeUpHandled_ = false;
    if (timer) {
        timer->SetFillAmount(1.0f);
    }
}

void UpdatePlayerTimer::Step(float frameSeconds) {
    if (!timer) {
        return;
    }
    playerTime = GameManager::Instance().playerTime;
    timer->SetFillAmount(timer->fillAmount() - frameSeconds / playerTime);
    if (timer->fillAmount() < kWarningShare && !timeSoundsStarted) {
        if (!audioSources.empty() && audioSources[0]) {
            audioSources[0]->Play();
        }
        timeSoundsStarted = true;
    }
    if (timer->fillAmount() == 0.0f && !timeUpHandled_) {
        timeUpHandled_ = true;
        TimeUp();
    }
}

void UpdatePlayerTimer::TimeUp() {
    Log::Info("TIME 0");
    StopWarning();
    GameManager& game = GameManager::Instance();
    game.stopTimer = true;
    // Only the local player's own clock ends a turn, offline too: a turn left with a player who went
    // away (after a six, say) would keep the computers waiting for ever. The other clocks end when their
    // players' clients say so.
    if (!myTimer) {
        return;
    }
    Log::Info("Timer call finish turn");
    if (GUIController) {
        if (auto* controller = GUIController->GetComponent<GameGUIController>()) {
            controller->SendFinishTurn();
        }
    }
}

void UpdatePlayerTimer::StopWarning() {
    if (!audioSources.empty() && audioSources[0]) {
        audioSources[0]->Stop();
    }
}

}  // namespace tiravel
