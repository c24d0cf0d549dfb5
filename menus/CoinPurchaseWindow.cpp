/*
 * Fills the shop's coin list from the store service and reports what came of a purchase. On
 * enabling, the window registers itself with the StorePurchaseController and requests the products
 * if it has no rows yet. The reply becomes rows whose buy buttons hand their product to that
 * controller, and failures of loading or buying share one label.
 */
#include "menus/CoinPurchaseWindow.h"

#include "menus/Language.h"
#include "menus/MenuWindow.h"
#include "menus/StorePurchaseController.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ScrollList.h"
#include "platform/UiHelpers.h"
#include "platform/services/ServiceErrors.h"

namespace tiravel {

void CoinPurchaseWindow::OnEnable() {
    if (StorePurchaseController* purchases = StorePurchaseController::Of(engine())) {
        purchases->coinWindow = this;
    }
    ui::Show(purchaseFailTest, false);
    IStoreService* store = engine().services().store;
    // Rows stay from one opening to the next; after a failed load the list is still empty, so the
    // next opening asks again.
    if (store == nullptr || content == nullptr || content->childCount() > 0) {
        return;
    }
    Handle<CoinPurchaseWindow> self(this);
    store->GetProducts(
        [self](const std::vector<StoreProduct>& products) {
            if (CoinPurchaseWindow* window = self.Get()) {
                window->ShowProducts(products);
            }
        },
        [self](const std::string& error) {
            Log::Info("The store's products did not load: {}", error);
            if (CoinPurchaseWindow* window = self.Get()) {
                window->ShowStoreError(error);
            }
        });
}

void CoinPurchaseWindow::ShowProducts(const std::vector<StoreProduct>& products) {
    GameObject* rows = content.Get();
    // Checked again because closing and reopening the window before the first reply sends a second
    // request, whose reply would double the rows.
    if (rows == nullptr || !productRow || rows->childCount() > 0) {
        return;
    }
    StorePurchaseController* purchases = StorePurchaseController::Of(engine());
    for (const StoreProduct& product : products) {
        GameObject& row = productRow(*rows, product);
        if (auto* buy = ui::ComponentOf<Button>(row.Find("Buy"))) {
            Handle<StorePurchaseController> controller(purchases);
            // The product is captured by copy, as the list belongs to the reply and the button is
            // pressed later.
            buy->onClick.AddListener([controller, product] {
                if (StorePurchaseController* purchasing = controller.Get()) {
                    purchasing->Purchase(product);
                }
            });
        }
        if (product.kind == StoreProductKind::RemoveAds && purchases != nullptr) {
            purchases->AdSection = &row;
            purchases->ShowAdvertsState();
        }
    }
    // The layout runs once, after the last row is in.
    if (GameObject* parent = rows->parent()) {
        if (auto* list = parent->GetComponent<ScrollList>()) {
            list->Layout();
        }
    }
}

void CoinPurchaseWindow::PurchaseCoinSuccess(int coins) {
    if (auto* window = ui::ComponentOf<MenuWindow>(coinsBuyWindow)) {
        window->Close();
    }
    if (StorePurchaseController* purchases = StorePurchaseController::Of(engine())) {
        purchases->BuyCoins(coins);
    }
}

void CoinPurchaseWindow::PurchaseCoinFail() {
    ShowPurchaseProblem(Language::Tr("storeFailed"));
}

void CoinPurchaseWindow::ShowStoreError(const std::string& error) {
    if (IsServiceNotOffered(error)) {
        ShowPurchaseProblem(Language::Tr("storeNotOffered"));
    } else {
        PurchaseCoinFail();
    }
}

void CoinPurchaseWindow::ShowPurchaseProblem(const std::string& text) {
    ui::SetLabel(purchaseFailTest, text);
    ui::Show(purchaseFailTest, true);
}

}  // namespace tiravel
