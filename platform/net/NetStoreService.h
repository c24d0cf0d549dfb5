#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/MainThreadDispatcher.h"
#include "platform/Object.h"
#include "platform/net/RpcConnection.h"
#include "platform/services/GameBackend.h"
#include "platform/services/StoreService.h"

namespace tiravel::net {

// The store as tiravel-server's stand-in serves it (/store of docs/protocol.md): its products, and
// purchases the player confirms in the store's own dialog, each answered with the store's signed receipt.
// A purchase is made as the player `backend` signed in, who must be the one it is for.
class NetStoreService final : public Object, public IStoreService {
  public:
    NetStoreService(NetworkThread& thread, MainThreadDispatcher& dispatcher, ClientSettings settings,
                    IGameBackend& backend);
    ~NetStoreService() override;

    // The dialog purchases are confirmed in; without one every purchase fails with an error text.
    void UsePrompt(IStorePrompt* prompt) { prompt_ = prompt; }

    void GetProducts(std::function<void(const std::vector<StoreProduct>&)> onSuccess,
                     std::function<void(const std::string&)> onError) override;
    void Buy(const std::string& productId, const std::string& playerId,
             std::function<void(const StorePurchaseResult&)> onResult) override;

  private:
    using PurchaseCallback = std::function<void(const StorePurchaseResult&)>;

    // Asks the player about `product`, then has the store sign the purchase.
    void Confirm(const StoreProduct& product, const std::string& playerId, PurchaseCallback onResult);
    void SignPurchase(const std::string& productId, const std::string& playerId, PurchaseCallback onResult);

    MainThreadDispatcher& dispatcher_;
    IGameBackend& backend_;
    std::shared_ptr<RpcConnection> connection_;
    IStorePrompt* prompt_ = nullptr;
};

}  // namespace tiravel::net
