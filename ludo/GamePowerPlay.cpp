#include "ludo/GamePowerPlay.h"

#include <string>

#include "core/GameManager.h"
#include "online/BackendManager.h"
#include "platform/Log.h"

namespace tiravel {

void GamePowerPlay::Awake() {
    if (instance_ == nullptr) {
        instance_ = this;
    }
}

void GamePowerPlay::OnDestroy() {
    if (instance_ == this) {
        instance_ = nullptr;
    }
}

void GamePowerPlay::Start() {
    SuperDice();
}

void GamePowerPlay::OnEnable() {
    SuperDice();
    Log::Info("Super dice count: {}", superDiceCount);
}

void GamePowerPlay::SuperDice() {
    superDiceCount = GameManager::Instance().myPlayerData.GetSuperSix();
    if (superDiceLock) {
        superDiceLock->SetActive(superDiceCount <= 0);
    }
    ShowCount();
}

void GamePowerPlay::SuperDiceValue(int value) {
    Log::Info("Super dice number selected {}", value);
    // The lock is not the only guard: a choice without a super dice left is refused, so the count never
    // goes below 0.
    superDiceCount = GameManager::Instance().myPlayerData.GetSuperSix();
    if (superDiceCount <= 0) {
        Log::Warn("No super dice left; the value is not kept");
        SuperDice();
        return;
    }
    BackendManager* backend = GameManager::Instance().backendManager.Get();
    if (backend == nullptr) {
        Log::Warn("No backend to spend a super dice with; the value is not kept");
        return;
    }
    superDice = true;
    superDiceValue = value;
    backend->removeSupersixRequest(1);
    SuperDice();  // the lock comes back with the last one spent
}

void GamePowerPlay::ShowCount() {
    if (iconCount) {
        iconCount->text = std::to_string(superDiceCount);
    }
}

}  // namespace tiravel
