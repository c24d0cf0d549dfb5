/*
 * Keeps a label at the player's coin balance by polling the record, and rewrites the text only
 * when the number has changed.
 */
#include "menus/UpdateCoinsFrameValue.h"

#include "core/GameManager.h"
#include "menus/PriceText.h"
#include "platform/GameObject.h"

namespace tiravel {

void UpdateCoinsFrameValue::Start() {
    // Needed before the first check, which remembers the balance even without a label; a label
    // found later would stay unwritten until the next change.
    text = gameObject().GetComponent<Text>();
    CheckAndUpdateValue();
    StartRoutine(kPeriodSeconds, [this] {
        CheckAndUpdateValue();
        return Wait::Seconds(kPeriodSeconds);
    });
}

void UpdateCoinsFrameValue::CheckAndUpdateValue() {
    const int coins = GameManager::Instance().myPlayerData.GetCoins();
    if (coins == currentValue) {
        return;
    }
    currentValue = coins;
    if (Text* label = text.Get()) {
        label->text = BalanceText(coins);
    }
}

}  // namespace tiravel
