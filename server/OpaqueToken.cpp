/*
 * Creates, parses and checks tokens. Parse accepts just the shape that Generate produces, so code
 * that holds a parsed token can look up its id and digest its secret without checking the
 * characters again.
 */
#include "server/OpaqueToken.h"

#include <algorithm>

#include "server/Secrets.h"

namespace tiravel::server {

namespace {

constexpr std::size_t kIdBytes = 16;
constexpr std::size_t kSecretBytes = 32;
constexpr std::size_t kIdLength = kIdBytes * 2;
// 32 bytes are 256 bits; at 6 bits a character without padding that takes 43 characters, as 42
// would hold only 252.
constexpr std::size_t kSecretLength = 43;

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}
bool IsBase64Url(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

OpaqueToken OpaqueToken::Generate() {
    return {Secrets::RandomHex(kIdBytes), Secrets::RandomBase64Url(kSecretBytes)};
}

std::optional<OpaqueToken> OpaqueToken::Parse(std::string_view text) {
    // The whole text must have 32 + 1 + 43 = 76 characters. The length is tested first, which
    // keeps the index of the dot in range.
    if (text.size() != kIdLength + 1 + kSecretLength || text[kIdLength] != '.') {
        return std::nullopt;
    }
    std::string_view id = text.substr(0, kIdLength);
    std::string_view secret = text.substr(kIdLength + 1);
    if (!std::all_of(id.begin(), id.end(), IsHex) ||
        !std::all_of(secret.begin(), secret.end(), IsBase64Url)) {
        return std::nullopt;
    }
    return OpaqueToken{std::string(id), std::string(secret)};
}

std::string OpaqueToken::SecretDigest() const {
    return Secrets::DigestHex(secret);
}

bool OpaqueToken::Matches(std::string_view storedDigest) const {
    return Secrets::ConstantTimeEquals(SecretDigest(), storedDigest);
}

}  // namespace tiravel::server
