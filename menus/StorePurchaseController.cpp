#include "menus/StorePurchaseController.h"

#include "core/GameManager.h"
#include "core/Settings.h"
#include "core/StaticStrings.h"
#include "menus/AdManager.h"
#include "menus/CoinPurchaseWindow.h"
#include "online/BackendManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/UiHelpers.h"
#include "platform/services/GameBackend.h"

namespace tiravel {

StorePurchaseController* StorePurchaseController::Of(Engine& engine) {
    GameObject* object = Settings::FindIncludingHidden(engine, kObjectName);
    return object ? object->GetComponent<StorePurchaseController>() : nullptr;
}

// One instance: a second one goes with its object.
void StorePurchaseController::Awake() {
    if (StorePurchaseController* first = Of(engine()); first != nullptr && first != this) {
        engine().Destroy(&gameObject());
        return;
    }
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
    store->Buy(product.productId, BackendManager::BackendId,
               [self, product](const StorePurchaseResult& result) {
                   StorePurchaseController* controller = self.Get();
                   if (controller == nullptr || result.cancelled) {
                       return;
                   }
                   if (!result.receipt) {
                       Log::Info("The store purchase failed: {}", result.error);
                       controller->ShowFailure();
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
        [self, product](const WalletReply& reply) {
            GameManager::Instance().myPlayerData.ApplyServerValues(reply.values);
            if (StorePurchaseController* controller = self.Get()) {
                StoreProduct granted = product;
                granted.amount = reply.amount;
                controller->Granted(granted);
            }
        },
        [self](const BackendError& error) {
            Log::Info("The purchase was not credited: {}", error.message);
            if (StorePurchaseController* controller = self.Get()) {
                controller->ShowFailure();
            }
        });
}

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

void StorePurchaseController::ShowFailure() {
    if (CoinPurchaseWindow* window = coinWindow.Get()) {
        window->PurchaseCoinFail();
    }
}

void StorePurchaseController::BuyCoins(int coins) {
    Log::Info("{} coins purchased", coins);
}

void StorePurchaseController::BuyMagicDice(int /*count*/) {
    Log::Info("Supersix Purchased");
}

void StorePurchaseController::RemoveAds() {
    engine().settings().SetInt(SettingsKeys::ShowAd, 0);
    ui::Show(AdSection, false);
    if (AdManager* adverts = AdManager::Of(engine())) {
        adverts->HideBanerAd();
    }
}

}  // namespace tiravel
