/*
 * Lists the store's products and runs purchases over one RpcConnection. Buy fetches the product
 * list afresh, looks up the wanted id and hands the product to Confirm, which asks the player
 * through prompt_; a yes goes on to SignPurchase, which sends the request as that player and reads
 * the receipt. A step that fails ends the chain by giving onResult an error text.
 */
#include "platform/net/NetStoreService.h"

#include <algorithm>

#include "platform/net/StandInSignIn.h"

namespace tiravel::net {

using nlohmann::json;

namespace {

constexpr const char* kPath = "/store";

std::string Describe(const RpcError& error) {
    return error.name + ": " + error.message;
}

// An unknown kind throws std::invalid_argument, which is no json::exception; GetProducts therefore
// catches std::exception.
StoreProductKind KindOf(const std::string& kind) {
    if (kind == "coins") {
        return StoreProductKind::Coins;
    }
    if (kind == "superSix") {
        return StoreProductKind::SuperSix;
    }
    if (kind == "removeAds") {
        return StoreProductKind::RemoveAds;
    }
    throw std::invalid_argument("unknown product kind " + kind);
}

// The fields are all required, and one bad entry fails the whole list: three products, one of them
// of an unknown kind, give an error and not the other two.
std::vector<StoreProduct> ReadProducts(const json& result) {
    std::vector<StoreProduct> products;
    for (const json& entry : result.at("products")) {
        products.push_back({entry.at("productId").get<std::string>(),
                            KindOf(entry.at("kind").get<std::string>()),
                            entry.at("amount").get<std::int64_t>(), entry.at("title").get<std::string>(),
                            entry.at("price").get<std::string>()});
    }
    return products;
}

StoreReceipt ReadReceipt(const json& result) {
    const json& signedReceipt = result.at("receipt");
    return {result.at("productId").get<std::string>(),      result.at("receiptId").get<std::string>(),
            result.at("account").get<std::string>(),        result.at("purchasedAt").get<std::int64_t>(),
            signedReceipt.at("payload").get<std::string>(), signedReceipt.at("signature").get<std::string>()};
}

StorePurchaseResult Failed(std::string error) {
    return {std::nullopt, false, std::move(error)};
}

}  // namespace

// `backend` is kept by reference and has to outlive this object.
NetStoreService::NetStoreService(NetworkThread& thread, MainThreadDispatcher& dispatcher,
                                 ClientSettings settings, IGameBackend& backend)
    : dispatcher_(dispatcher),
      backend_(backend),
      connection_(RpcConnection::Create(thread, dispatcher, std::move(settings), kPath, id(), {})) {}

// Close makes the connection drop answers that are still on their way, so the lambda in Buy that
// holds `this` does not run on a destroyed store.
NetStoreService::~NetStoreService() {
    connection_->Close();
}

void NetStoreService::GetProducts(std::function<void(const std::vector<StoreProduct>&)> onSuccess,
                                  std::function<void(const std::string&)> onError) {
    connection_->Request(
        "getProducts", json::object(),
        [onSuccess = std::move(onSuccess), onError = std::move(onError)](const RpcReply& reply) {
            std::string error;
            std::vector<StoreProduct> products;
            if (reply.error) {
                error = Describe(*reply.error);
            } else {
                try {
                    products = ReadProducts(reply.result);
                } catch (const std::exception& unreadable) {
                    error = std::string("the store's products could not be read: ") + unreadable.what();
                }
            }
            // An empty `error` stands for success. That holds because Describe yields at least ":
            // ", even for an error whose name and message are both empty.
            if (!error.empty() && onError) {
                onError(error);
            } else if (error.empty() && onSuccess) {
                onSuccess(products);
            }
        });
}

void NetStoreService::Buy(const std::string& productId, const std::string& playerId,
                          PurchaseCallback onResult) {
    // With a callback that does nothing in place of an empty one, the later steps can call
    // onResult unchecked.
    if (!onResult) {
        onResult = [](const StorePurchaseResult&) {};
    }
    if (prompt_ == nullptr) {
        // Posted instead of called here, so that the caller gets this failure after Buy has
        // returned, as with an answer from the server.
        PostToMainThread(dispatcher_, id(),
                         [onResult] { onResult(Failed("the store's dialog is not available")); });
        return;
    }
    // The answers of the connection reach this object only while it lives.
    GetProducts(
        [this, productId, playerId, onResult](const std::vector<StoreProduct>& products) {
            const auto product =
                std::find_if(products.begin(), products.end(),
                             [&](const StoreProduct& offered) { return offered.productId == productId; });
            if (product == products.end()) {
                onResult(Failed("the store sells no product " + productId));
            } else {
                Confirm(*product, playerId, onResult);
            }
        },
        [onResult](const std::string& error) { onResult(Failed(error)); });
}

void NetStoreService::Confirm(const StoreProduct& product, const std::string& playerId,
                              PurchaseCallback onResult) {
    // Checked again because UsePrompt may have taken the dialog away while the products were being
    // fetched.
    if (prompt_ == nullptr) {
        onResult(Failed("the store's dialog is not available"));
        return;
    }
    // The dialog may answer after this object is gone.
    const Handle<NetStoreService> self(this);
    // `product` refers into a list that lives only as long as the answer's callback, so its id is
    // copied for the dialog. A refusal needs nothing of this object and is reported even after its
    // end; a yes needs the connection and goes on only while the handle still finds the object.
    prompt_->Confirm(product, [self, productId = product.productId, playerId, onResult](bool confirmed) {
        if (!confirmed) {
            onResult({std::nullopt, true, ""});
        } else if (self.Get() != nullptr) {
            self->SignPurchase(productId, playerId, onResult);
        }
    });
}

void NetStoreService::SignPurchase(const std::string& productId, const std::string& playerId,
                                   PurchaseCallback onResult) {
    RequestAsPlayer(backend_, connection_, playerId, "buy", {{"productId", productId}, {"account", playerId}},
                    [onResult = std::move(onResult)](const RpcReply& reply) {
                        if (reply.error) {
                            onResult(Failed(Describe(*reply.error)));
                            return;
                        }
                        StorePurchaseResult result;
                        // The receipt is read completely before it is assigned, so an unreadable
                        // answer gives the error text and no half-filled receipt.
                        try {
                            result.receipt = ReadReceipt(reply.result);
                        } catch (const json::exception& error) {
                            result =
                                Failed(std::string("the store's receipt could not be read: ") + error.what());
                        }
                        onResult(result);
                    });
}

}  // namespace tiravel::net
