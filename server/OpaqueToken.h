#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tiravel::server {

// A bearer token "ID.SECRET": the id finds the stored record, the 256-bit secret proves possession.
// Only a digest of the secret is ever stored, and it is compared in constant time.
struct OpaqueToken {
    std::string id;      // 32 hex characters (128 random bits)
    std::string secret;  // 43 base64url characters (256 random bits)

    static OpaqueToken Generate();
    // Parses the text form; empty when it is not one.
    static std::optional<OpaqueToken> Parse(std::string_view text);

    std::string Text() const { return id + "." + secret; }
    std::string SecretDigest() const;
    bool Matches(std::string_view storedDigest) const;
};

}  // namespace tiravel::server
