/*
 * Lists the catalogue's store products and signs a receipt for a purchase by the signed-in player.
 * Run picks the handler from the operation table, and Buy takes the account from StandInSignIn,
 * checks the product, then signs. The service keeps no record of purchases, so the receipt
 * returned to the client is what carries one onward.
 */
#include "server/standins/StoreService.h"

#include <spdlog/spdlog.h>

#include "server/Secrets.h"
#include "server/standins/SignedDocument.h"

namespace tiravel::server {

using nlohmann::json;

// The catalogue, key, sign-in helper and table are const from here on, so the handlers share them
// without a lock.
StoreService::StoreService(ServerContext& context, Catalogue catalogue, SigningKey key)
    : BlockingService(context.blockingWork),
      context(context),
      catalogue(std::move(catalogue)),
      key(std::move(key)),
      signIn(context),
      operations{
          {"signIn", &StoreService::SignIn},
          {"getProducts", &StoreService::GetProducts},
          {"getPublicKey", &StoreService::GetPublicKey},
          {"buy", &StoreService::Buy},
      } {}

json StoreService::Run(Session& session, const Request& request) {
    // Dereferences the found entry without a check and so relies on Knows() having accepted the
    // operation.
    return (this->*operations.find(request.op)->second)(session, Arguments(request.args));
}

json StoreService::SignIn(Session& session, const Arguments& args) {
    return signIn.SignIn(session, args);
}

json StoreService::GetProducts(Session&, const Arguments&) {
    return {{"products", catalogue.StoreProductsJson()}};
}

json StoreService::GetPublicKey(Session&, const Arguments&) {
    return {{"algorithm", "Ed25519"}, {"publicKey", key.PublicKey().PublicKeyBase64Url()}};
}

json StoreService::Buy(Session& session, const Arguments& args) {
    const std::string account = signIn.SignedInAccount(session, args);
    const std::string productId = args.String("productId", 1, 64);
    // Checked before anything is signed, so a receipt cannot name a product missing from this
    // catalogue.
    if (catalogue.FindStoreProduct(productId) == nullptr) {
        throw ServiceError(ErrorCode::UnknownProduct, "the store sells no such product",
                           {{"productId", productId}});
    }
    // A fresh id makes two purchases of the same product distinct, which lets a receipt be
    // credited once without blocking the next purchase.
    const std::string receiptId = Secrets::RandomHex(16);
    const std::int64_t purchasedAt = context.clock.NowMilliseconds();
    const SignedDocument receipt = SignedDocument::Sign(key, SignedDocument::kStoreReceipt,
                                                        {{"productId", productId},
                                                         {"receiptId", receiptId},
                                                         {"account", account},
                                                         {"purchasedAt", purchasedAt}});
    spdlog::info("store: {} bought for {} (receipt {})", productId, account, receiptId);
    // The plain fields repeat what was signed for the caller's convenience. The signature covers
    // only the payload inside `receipt`, so a checker must read the fields from there.
    return {{"receipt", receipt.ToJson()},
            {"productId", productId},
            {"receiptId", receiptId},
            {"account", account},
            {"purchasedAt", purchasedAt}};
}

}  // namespace tiravel::server
