#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tiravel::server {

// Password hashing, random values and secret comparison, all through libsodium.
class Secrets {
  public:
    // Argon2id with libsodium's interactive limits; the result is the self-describing encoded form.
    static std::string HashPassword(std::string_view password);
    static bool VerifyPassword(const std::string& encodedHash, std::string_view password);

    // Fills `bytes` from the CSPRNG.
    static void RandomFill(std::span<std::uint8_t> bytes);
    // `bytes` bytes from the CSPRNG, as lower-case hexadecimal / unpadded base64url.
    static std::string RandomHex(std::size_t bytes);
    static std::string RandomBase64Url(std::size_t bytes);
    // A uniform draw from 0 to bound - 1 (bound > 0), without modulo bias.
    static std::uint64_t UniformBelow(std::uint64_t bound);

    // A keyless BLAKE2b digest as hexadecimal: what the server stores instead of a token's secret.
    static std::string DigestHex(std::string_view text);

    static bool ConstantTimeEquals(std::string_view left, std::string_view right);
};

}  // namespace tiravel::server
