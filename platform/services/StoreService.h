#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tiravel {

// What a store product grants once the wallet has credited its receipt.
enum class StoreProductKind { Coins, SuperSix, RemoveAds };

// One product of the store's catalogue, as its purchase button shows it.
struct StoreProduct {
    std::string productId;  // e.g. "coins_25000"
    StoreProductKind kind = StoreProductKind::Coins;
    std::int64_t amount = 0;  // coins or super dice; 0 for the removal of adverts
    std::string title;        // e.g. "25 000 coins"
    std::string priceLabel;   // the store's price text, e.g. "$3.99"
};

// A purchase as the store signed it. The wallet checks `signature` over `signedPayload` with the store's
// public key and credits the product once per `receiptId`; the other fields are the payload read out.
struct StoreReceipt {
    std::string productId;
    std::string receiptId;
    std::string playerId;          // the account the purchase was made for
    std::int64_t purchasedAt = 0;  // milliseconds since 1970-01-01 UTC, the store's clock
    std::string signedPayload;
    std::string signature;
};

// How a purchase ended: a receipt, the player's no in the store's dialog, or an error text (no network,
// no such product).
struct StorePurchaseResult {
    std::optional<StoreReceipt> receipt;
    bool cancelled = false;
    std::string error;
};

// The store: its product catalogue and purchases. Each call ends in one callback, on the main thread.
class IStoreService {
  public:
    virtual ~IStoreService() = default;

    virtual void GetProducts(std::function<void(const std::vector<StoreProduct>&)> onSuccess,
                             std::function<void(const std::string&)> onError) = 0;
    // Buys `productId` for the backend account `playerId`: the store's own dialog asks the player to
    // confirm; a confirmed purchase yields the store's signed receipt, which the game hands to the wallet
    // (IGameBackend::Purchase) to be credited.
    virtual void Buy(const std::string& productId, const std::string& playerId,
                     std::function<void(const StorePurchaseResult&)> onResult) = 0;
};

// The store's own purchase dialog, over the game: the product and its price, confirm or cancel.
// `onAnswer` runs once: true when the player confirmed.
class IStorePrompt {
  public:
    virtual ~IStorePrompt() = default;
    virtual void Confirm(const StoreProduct& product, std::function<void(bool confirmed)> onAnswer) = 0;
};

}  // namespace tiravel
