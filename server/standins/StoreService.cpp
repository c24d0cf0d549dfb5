#include "server/standins/StoreService.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "server/Secrets.h"
#include "server/standins/SignedDocument.h"

namespace tiravel::server {

using nlohmann::json;

std::string PlayerIdArgument(const Arguments& args, std::string_view name) {
    constexpr std::size_t kPlayerIdLength = 16;
    std::string id = args.String(name, kPlayerIdLength, kPlayerIdLength);
    if (!std::all_of(id.begin(), id.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); })) {
        ThrowInvalidArgument(name, "is not a player id");
    }
    return id;
}

StoreService::StoreService(ServerContext& context, Catalogue catalogue, SigningKey key)
    : BlockingService(context.blockingWork),
      context(context),
      catalogue(std::move(catalogue)),
      key(std::move(key)),
      operations{
          {"getProducts", &StoreService::GetProducts},
          {"getPublicKey", &StoreService::GetPublicKey},
          {"buy", &StoreService::Buy},
      } {}

json StoreService::Run(Session&, const Request& request) {
    return (this->*operations.find(request.op)->second)(Arguments(request.args));
}

json StoreService::GetProducts(const Arguments&) {
    return {{"products", catalogue.StoreProductsJson()}};
}

json StoreService::GetPublicKey(const Arguments&) {
    return {{"algorithm", "Ed25519"}, {"publicKey", key.PublicKey().PublicKeyBase64Url()}};
}

json StoreService::Buy(const Arguments& args) {
    const std::string productId = args.String("productId", 1, 64);
    const std::string account = PlayerIdArgument(args, "account");
    if (catalogue.FindStoreProduct(productId) == nullptr) {
        throw ServiceError(ErrorCode::UnknownProduct, "the store sells no such product",
                           {{"productId", productId}});
    }
    const std::string receiptId = Secrets::RandomHex(16);
    const std::int64_t purchasedAt = context.clock.NowMilliseconds();
    const SignedDocument receipt = SignedDocument::Sign(key, SignedDocument::kStoreReceipt,
                                                        {{"productId", productId},
                                                         {"receiptId", receiptId},
                                                         {"account", account},
                                                         {"purchasedAt", purchasedAt}});
    spdlog::info("store: {} bought for {} (receipt {})", productId, account, receiptId);
    return {{"receipt", receipt.ToJson()},
            {"productId", productId},
            {"receiptId", receiptId},
            {"account", account},
            {"purchasedAt", purchasedAt}};
}

}  // namespace tiravel::server
