#include "ludo/GamePowerPlay.h"

#include <string>

#include "core/GameManager.h"
#include "online/BackendManager.h"
#include "platform/BoundCallback.h"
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
    superDiceCount = GameManager::Instance().myPlayerData.GetSuperSix() - spendsInFlight_;
    if (superDiceLock) {
        superDiceLock->SetActive(superDiceCount <= 0);
    }
    ShowCount();
}

void GamePowerPlay::SuperDiceValue(int value) {
    Log::Info("Super dice number selected {}", value);
    // The lock is not the only guard: a choice without a super dice left is refused, so the count never
    // goes below 0.
    SuperDice();
    if (superDiceCount <= 0) {
        Log::Warn("No super dice left; the value is not kept");
        return;
    }
    if (GameManager::Instance().refereedMatch) {
        // The server spends it as it announces the roll.
        superDice = true;
        superDiceValue = value;
        return;
    }
    BackendManager* backend = GameManager::Instance().backendManager.Get();
    if (backend == nullptr) {
        Log::Warn("No backend to spend a super dice with; the value is not kept");
        return;
    }
    superDice = true;
    superDiceValue = value;
    // The panel counts it spent at once (the lock comes back with the last one); the record changes
    // with the server's answer.
    ++spendsInFlight_;
    SuperDice();
    backend->removeSupersixRequest(1, BindTo(*this, &GamePowerPlay::OnSuperDiceSpent));
}

void GamePowerPlay::OnSuperDiceSpent(const std::optional<BackendError>& refusal) {
    --spendsInFlight_;
    if (refusal) {
        // Not spent: a value still waiting for its roll is taken back (one already rolled stays rolled).
        Log::Warn("The super dice was not spent: {}", refusal->message);
        superDice = false;
    }
    SuperDice();
}

void GamePowerPlay::ShowCount() {
    if (iconCount) {
        iconCount->text = std::to_string(superDiceCount);
    }
}

}  // namespace tiravel
