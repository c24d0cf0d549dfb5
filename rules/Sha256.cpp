/*
 * Computes SHA-256 digests, and the keyed HMAC built on them, with nothing beyond the standard
 * library. Input of any length passes through Update, which hands whole 64-byte blocks to Compress
 * and keeps the remainder in buffer_. Compress folds each block into the eight running words of
 * state_, so blocks must arrive in message order. Finish feeds the padding through the same Update
 * path, writes the words out as bytes and resets the object. HmacSha256 runs two such hashes, one
 * over the result of the other.
 */
#include "rules/Sha256.h"

#include <algorithm>
#include <bit>

namespace tiravel::rules {

namespace {

constexpr std::array<std::uint32_t, 8> kInitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::array<std::uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Assembled by shifts, so the result does not depend on the machine's byte order. The bytes are
// widened to unsigned before shifting, because a top byte of 0x80 or more shifted by 24 would not
// fit a signed int.
std::uint32_t ReadBigEndian32(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

}  // namespace

Sha256::Sha256() : state_(kInitialState) {}

Sha256& Sha256::Update(std::span<const std::uint8_t> bytes) {
    totalBytes_ += bytes.size();
    while (!bytes.empty()) {
        // A whole block is read straight from the caller's memory only while nothing is buffered;
        // otherwise the buffered bytes, which came first, would be overtaken.
        if (buffered_ == 0 && bytes.size() >= kBlockBytes) {
            Compress(bytes.data());
            bytes = bytes.subspan(kBlockBytes);
            continue;
        }
        // With 60 bytes buffered and 10 arriving, 4 are taken and the block is compressed, then
        // the remaining 6 start a new buffer.
        std::size_t taken = std::min(kBlockBytes - buffered_, bytes.size());
        std::copy_n(bytes.begin(), taken, buffer_.begin() + static_cast<std::ptrdiff_t>(buffered_));
        buffered_ += taken;
        bytes = bytes.subspan(taken);
        if (buffered_ == kBlockBytes) {
            Compress(buffer_.data());
            buffered_ = 0;
        }
    }
    return *this;
}

Sha256Digest Sha256::Finish() {
    // Padding: one 1 bit, zeros up to 8 bytes short of a block, then the message length in bits.
    const std::uint64_t totalBits = totalBytes_ * 8;
    constexpr std::uint8_t kMarker = 0x80;
    // Padding goes through Update and so raises totalBytes_; the bit length has to be taken before
    // this call.
    Update(std::span(&kMarker, 1));
    constexpr std::array<std::uint8_t, kBlockBytes> kZeros{};
    const std::size_t lengthAt = kBlockBytes - 8;
    // Fills up to byte 56 of a block, running into another block when the marker already lies past
    // it. A 3-byte message has 4 bytes buffered here and gets 52 zeros; a 56-byte one has 57 and
    // gets 63.
    Update(std::span(kZeros).first((lengthAt + kBlockBytes - buffered_) % kBlockBytes));
    std::array<std::uint8_t, 8> length{};
    for (std::size_t i = 0; i < length.size(); ++i) {
        length[i] = static_cast<std::uint8_t>(totalBits >> (56 - 8 * i));
    }
    // These 8 bytes complete the block, so Update compresses it and state_ holds the final value.
    Update(length);

    Sha256Digest digest{};
    for (std::size_t word = 0; word < state_.size(); ++word) {
        for (std::size_t byte = 0; byte < 4; ++byte) {
            digest[word * 4 + byte] = static_cast<std::uint8_t>(state_[word] >> (24 - 8 * byte));
        }
    }
    *this = Sha256();
    return digest;
}

Sha256Digest Sha256::Of(std::span<const std::uint8_t> bytes) {
    return Sha256().Update(bytes).Finish();
}

void Sha256::Compress(const std::uint8_t* block) {
    std::array<std::uint32_t, 64> schedule{};
    for (std::size_t t = 0; t < 16; ++t) {
        schedule[t] = ReadBigEndian32(block + 4 * t);
    }
    for (std::size_t t = 16; t < 64; ++t) {
        const std::uint32_t w15 = schedule[t - 15];
        const std::uint32_t w2 = schedule[t - 2];
        const std::uint32_t sigma0 = std::rotr(w15, 7) ^ std::rotr(w15, 18) ^ (w15 >> 3);
        const std::uint32_t sigma1 = std::rotr(w2, 17) ^ std::rotr(w2, 19) ^ (w2 >> 10);
        schedule[t] = schedule[t - 16] + sigma0 + schedule[t - 7] + sigma1;
    }

    // Works on copies: the old state_ must survive the rounds, since the result is added to it
    // below. The additions wrap modulo 2^32, as the algorithm requires.
    auto [a, b, c, d, e, f, g, h] = state_;
    for (std::size_t t = 0; t < 64; ++t) {
        const std::uint32_t sum1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
        const std::uint32_t choose = (e & f) ^ (~e & g);
        const std::uint32_t temp1 = h + sum1 + choose + kRoundConstants[t] + schedule[t];
        const std::uint32_t sum0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t temp2 = sum0 + majority;
        // Shifted from the last variable backwards, so each one is read before it is overwritten.
        h = g;
        g = f;
        f = e;
        e = d + temp1;
        d = c;
        c = b;
        b = a;
        a = temp1 + temp2;
    }
    const std::array<std::uint32_t, 8> worked = {a, b, c, d, e, f, g, h};
    for (std::size_t i = 0; i < state_.size(); ++i) {
        state_[i] += worked[i];
    }
}

Sha256Digest HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) {
    // Starts as zeros, which pads a short key or the 32-byte hash of a long one to the block size.
    std::array<std::uint8_t, Sha256::kBlockBytes> blockKey{};
    if (key.size() > Sha256::kBlockBytes) {
        const Sha256Digest hashedKey = Sha256::Of(key);
        std::copy(hashedKey.begin(), hashedKey.end(), blockKey.begin());
    } else {
        std::copy(key.begin(), key.end(), blockKey.begin());
    }
    std::array<std::uint8_t, Sha256::kBlockBytes> innerPad{};
    std::array<std::uint8_t, Sha256::kBlockBytes> outerPad{};
    for (std::size_t i = 0; i < blockKey.size(); ++i) {
        innerPad[i] = blockKey[i] ^ 0x36;
        outerPad[i] = blockKey[i] ^ 0x5c;
    }
    const Sha256Digest inner = Sha256().Update(innerPad).Update(message).Finish();
    return Sha256().Update(outerPad).Update(inner).Finish();
}

}  // namespace tiravel::rules
