#pragma once

#include <functional>
#include <string>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/services/StoreService.h"

namespace tiravel {

// The store's products in the shop's coins tab: one row per product of the store's catalogue, each with
// its price and its buy button. A coin purchase closes the window; a failed one says so.
class CoinPurchaseWindow : public Behaviour {
  public:
    Handle<GameObject> coinsBuyWindow;
    Handle<GameObject> purchaseFailTest;
    // Where the rows go, and how one is made for a product; its "Buy" child buys it.
    Handle<GameObject> content;
    std::function<GameObject&(GameObject& content, const StoreProduct& product)> productRow;

    void PurchaseCoinSuccess(int coins);
    void PurchaseCoinFail();
    // Says why the store failed: the general failure, or that this server runs no store at all.
    void ShowStoreError(const std::string& error);
    // Says why a purchase brought nothing, in the failure message's place.
    void ShowPurchaseProblem(const std::string& text);

  protected:
    void OnEnable() override;

  private:
    void ShowProducts(const std::vector<StoreProduct>& products);
};

}  // namespace tiravel
