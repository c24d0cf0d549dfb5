#pragma once

#include <string>

#include "menus/CoinPurchaseWindow.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/services/StoreService.h"

namespace tiravel {

// Store purchases, one instance: a product bought in the store's dialog yields the store's signed receipt,
// which the wallet checks and credits once (purchase); the handlers then show what it granted. A receipt the
// wallet refuses, or one it credited before, brings nothing, and the player is told so. The removal of
// adverts is an entitlement of the account, kept by the server: it alone turns banners off.
class StorePurchaseController : public Behaviour {
  public:
    static constexpr const char* kObjectName = "StorePurchases";

    // The instance of the engine's game, or nullptr.
    static StorePurchaseController* Of(Engine& engine);

    // The remove-adverts offer.
    Handle<GameObject> AdSection;
    // The coins tab, which shows how a coin purchase went.
    Handle<CoinPurchaseWindow> coinWindow;

    void Purchase(const StoreProduct& product);
    void BuyCoins(int coins);
    void BuyMagicDice(int count);
    void RemoveAds();
    // Hides the remove-adverts offer once the account has it, and lets banners show until then.
    void ShowAdvertsState();

  protected:
    void Awake() override;
    void Start() override;

  private:
    void Credit(const StoreProduct& product, const StoreReceipt& receipt);
    // The record's values that store products change, as the server keeps them now.
    void ReloadPurchasedValues();
    void Granted(const StoreProduct& product);
    void ShowFailure(const std::string& error = {});
    void ShowProblem(const std::string& text);
};

}  // namespace tiravel
