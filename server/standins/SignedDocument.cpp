/*
 * Signs JSON objects as text and reads them back once the signature and the kind both match.
 */
#include "server/standins/SignedDocument.h"

namespace tiravel::server {

using nlohmann::json;

SignedDocument SignedDocument::Sign(const SigningKey& key, std::string_view kind, json fields) {
    // The kind is set inside the signed text and replaces one the caller passed, so a completion
    // cannot pass as a receipt signed by the same key.
    fields["kind"] = kind;
    std::string payload = fields.dump();
    std::string signature = key.Sign(payload);
    return {std::move(payload), std::move(signature)};
}

std::optional<json> SignedDocument::Verified(const SignatureCheck& key, std::string_view kind) const {
    // The signature covers the exact text, so it is checked before parsing; dumping the fields
    // again could change the bytes.
    if (!key.Verifies(payload, signature)) {
        return std::nullopt;
    }
    // Parsing without exceptions yields a discarded value for bad JSON, which then fails the
    // object test.
    json fields = json::parse(payload, nullptr, false);
    if (!fields.is_object() || fields.value("kind", std::string()) != kind) {
        return std::nullopt;
    }
    return fields;
}

}  // namespace tiravel::server
