#pragma once

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/services/StoreService.h"

namespace tiravel {

// Store purchases, one instance: a product bought in the store's dialog yields the store's signed receipt,
// which the wallet checks and credits once (purchase); the handlers then show what it granted. The
// removal of adverts is an entitlement of the account, kept by the server: it alone turns banners off.
class StorePurchaseController : public Behaviour {
  public:
    static StorePurchaseController* instance() { return instance_.Get(); }

    // The remove-adverts offer.
    Handle<GameObject> AdSection;

    void Purchase(const StoreProduct& product);
    void BuyCoins(int coins);
    void BuyMagicDice(int count);
    void RemoveAds();
    // Hides the remove-adverts offer once the account has it, and lets banners show until then.
    void ShowAdvertsState();

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    void Credit(const StoreProduct& product, const StoreReceipt& receipt);
    void Granted(const StoreProduct& product);

    static inline Handle<StorePurchaseController> instance_;
};

}  // namespace tiravel
