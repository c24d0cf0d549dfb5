/*
 * Carries a store purchase through its steps: Purchase opens the store's dialog, Credit sends the
 * receipt to the wallet, and Granted shows what was credited. Both services answer through
 * callbacks, which reach the controller by a handle because it may be gone by then. The player's
 * values change only through ApplyServerValues, so the handlers at the end deal with display and
 * logging, and RemoveAds also with the local advert setting. That setting is written again from
 * the account's entitlement at Start.
 */
#include "menus/StorePurchaseController.h"

#include "core/GameManager.h"
#include "core/Settings.h"
#include "core/StaticStrings.h"
#include "menus/AdManager.h"
#include "menus/CoinPurchaseWindow.h"
#include "menus/Language.h"
#include "online/BackendManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/UiHelpers.h"
#include "platform/services/GameBackend.h"

namespace tiravel {

// Finds the object by its name, hidden ones included, so a controller on an object of another name
// is not found.
StorePurchaseController* StorePurchaseController::Of(Engine& engine) {
    GameObject* object = Settings::FindIncludingHidden(engine, kObjectName);
    return object ? object->GetComponent<StorePurchaseController>() : nullptr;
}

// One instance: a second one goes with its object.
void StorePurchaseController::Awake() {
    if (StorePurchaseController* first = Of(engine()); first != nullptr && first != this) {
        // The duplicate returns before it touches the settings.
        engine().Destroy(&gameObject());
        return;
    }
    // Only a starting value for a store without the key; ShowAdvertsState overwrites it once Start
    // runs.
    if (!engine().settings().HasKey(SettingsKeys::ShowAd)) {
        engine().settings().SetInt(SettingsKeys::ShowAd, 1);
    }
}

void StorePurchaseController::Start() {
    ShowAdvertsState();
}

// "showad" follows the account's entitlement: starting the shop no longer turns banners off by itself.
void StorePurchaseController::ShowAdvertsState() {
    const bool removed = AdManager::AdvertsRemoved();
    engine().settings().SetInt(SettingsKeys::ShowAd, removed ? 0 : 1);
    ui::Show(AdSection, !removed);
}

void StorePurchaseController::Purchase(const StoreProduct& product) {
    IStoreService* store = engine().services().store;
    if (store == nullptr) {
        ShowFailure();
        return;
    }
    Handle<StorePurchaseController> self(this);
    // There are three outcomes: a cancelled dialog ends silently, a result without a receipt shows
    // the store's error, and a receipt goes on to Credit. The callback holds its own copy of the
    // product, as the caller's reference need not last until the answer.
    store->Buy(product.productId, BackendManager::BackendId,
               [self, product](const StorePurchaseResult& result) {
                   StorePurchaseController* controller = self.Get();
                   if (controller == nullptr || result.cancelled) {
                       return;
                   }
                   if (!result.receipt) {
                       Log::Info("The store purchase failed: {}", result.error);
                       controller->ShowFailure(result.error);
                       return;
                   }
                   controller->Credit(product, *result.receipt);
               });
}

// Only the wallet credits a purchase, after checking the store's signature on the receipt.
void StorePurchaseController::Credit(const StoreProduct& product, const StoreReceipt& receipt) {
    IGameBackend* backend = engine().services().backend;
    if (backend == nullptr) {
        return;
    }
    Handle<StorePurchaseController> self(this);
    backend->Purchase(
        receipt,
        [self, product, receiptId = receipt.receiptId](const WalletReply& reply) {
            StorePurchaseController* controller = self.Get();
            // A receipt the wallet credited before grants nothing again. Its answer is the first one, with
            // the values of that time, so the record's are read afresh instead.
            if (reply.repeated) {
                // Applying the old values could undo later spending: if the first credit left 1500
                // coins and the player has since gone down to 200, the repeated reply still says
                // 1500. Hence the return before ApplyServerValues.
                Log::Info("The receipt {} was credited before", receiptId);
                if (controller != nullptr) {
                    controller->ShowProblem(Language::Tr("storeRepeated"));
                    controller->ReloadPurchasedValues();
                }
                return;
            }
            // Applied before the controller is checked, so the credited values reach the player's
            // record even when the shop is gone.
            GameManager::Instance().myPlayerData.ApplyServerValues(reply.values);
            if (controller == nullptr) {
                return;
            }
            // The kind comes from the product asked for, the amount from the wallet: if the
            // product says 1000 and the reply 1200, the player is shown 1200.
            StoreProduct granted = product;
            granted.amount = reply.amount;
            controller->Granted(granted);
        },
        [self](const BackendError& error) {
            Log::Info("The purchase was not credited: {}", error.message);
            if (StorePurchaseController* controller = self.Get()) {
                controller->ShowProblem(Language::Tr("storeNotCredited"));
            }
        });
}

void StorePurchaseController::ReloadPurchasedValues() {
    IGameBackend* backend = engine().services().backend;
    if (backend == nullptr) {
        return;
    }
    // The callbacks capture nothing of this controller, so the record is updated even if it is
    // destroyed meanwhile. Keys missing from the record are left out of the map instead of being
    // passed on as empty values.
    backend->GetUserData(
        BackendManager::BackendId,
        [](const UserDataMap& record) {
            std::map<std::string, std::string> values;
            for (const std::string_view key :
                 {MyPlayerData::CoinsKey, MyPlayerData::SuperSixKey, StaticStrings::PrefsPlayerRemovedAds}) {
                if (const auto found = record.find(std::string(key)); found != record.end()) {
                    values[found->first] = found->second.value;
                }
            }
            GameManager::Instance().myPlayerData.ApplyServerValues(values);
        },
        [](const BackendError& error) { Log::Info("The record was not read again: {}", error.message); });
}

// Runs after the wallet's values are in the record. Coins are announced by the coin window when
// there is one; otherwise BuyCoins just logs them.
void StorePurchaseController::Granted(const StoreProduct& product) {
    const int amount = static_cast<int>(product.amount);
    switch (product.kind) {
        case StoreProductKind::Coins:
            if (CoinPurchaseWindow* window = coinWindow.Get()) {
                window->PurchaseCoinSuccess(amount);
            } else {
                BuyCoins(amount);
            }
            break;
        case StoreProductKind::SuperSix:
            BuyMagicDice(amount);
            break;
        case StoreProductKind::RemoveAds:
            RemoveAds();
            break;
    }
}

void StorePurchaseController::ShowFailure(const std::string& error) {
    if (CoinPurchaseWindow* window = coinWindow.Get()) {
        window->ShowStoreError(error);
    }
}

void StorePurchaseController::ShowProblem(const std::string& text) {
    if (CoinPurchaseWindow* window = coinWindow.Get()) {
        window->ShowPurchaseProblem(text);
    }
}

// Adds nothing to the balance: Credit has already applied the wallet's total, and adding the coins
// here would count them twice. The same holds for BuyMagicDice.
void StorePurchaseController::BuyCoins(int coins) {
    Log::Info("{} coins purchased", coins);
}

void StorePurchaseController::BuyMagicDice(int /*count*/) {
    Log::Info("Supersix Purchased");
}

// Does more than ShowAdvertsState for a removed state: it also takes down a banner that may be
// showing now, and it does not ask AdManager for the entitlement first.
void StorePurchaseController::RemoveAds() {
    engine().settings().SetInt(SettingsKeys::ShowAd, 0);
    ui::Show(AdSection, false);
    if (AdManager* adverts = AdManager::Of(engine())) {
        adverts->HideBanerAd();
    }
}

}  // namespace tiravel
