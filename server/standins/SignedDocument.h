#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "server/standins/SigningKey.h"

namespace tiravel::server {

// What a stand-in hands out: a JSON object naming its kind ("storeReceipt", "adCompletion") as text,
// and its Ed25519 signature of exactly that text. The holder passes both on unchanged; whoever checks
// it reads the fields only from a payload whose signature verifies.
struct SignedDocument {
    static constexpr std::string_view kStoreReceipt = "storeReceipt";
    static constexpr std::string_view kAdCompletion = "adCompletion";

    std::string payload;
    std::string signature;

    static SignedDocument Sign(const SigningKey& key, std::string_view kind, nlohmann::json fields);
    // The fields of a document of `kind` that `key` signed; nothing for a forged, altered or other one.
    std::optional<nlohmann::json> Verified(const SignatureCheck& key, std::string_view kind) const;

    nlohmann::json ToJson() const { return {{"payload", payload}, {"signature", signature}}; }
};

}  // namespace tiravel::server
