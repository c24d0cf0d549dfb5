#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tiravel::rules {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 (FIPS 180-4), fed in pieces. Written here so that the game, which links nothing but the
// standard library, computes the same digests as the server.
class Sha256 {
  public:
    static constexpr std::size_t kBlockBytes = 64;

    Sha256();

    Sha256& Update(std::span<const std::uint8_t> bytes);
    // The digest of everything fed so far; the hash starts again empty afterwards.
    Sha256Digest Finish();

    static Sha256Digest Of(std::span<const std::uint8_t> bytes);

  private:
    void Compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, kBlockBytes> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t totalBytes_ = 0;
};

// HMAC-SHA256 (RFC 2104): a key longer than a block is hashed first, a shorter one padded with zeros.
Sha256Digest HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message);

}  // namespace tiravel::rules
