/*
 * Wraps libsodium to hash and check passwords, draw random values, digest texts and compare
 * secrets. Each public call passes through EnsureSodium first, so callers need no set-up step. The
 * password methods also share a pool of hashing slots and block while none is free.
 */
#include "server/Secrets.h"

#include <sodium.h>

#include <semaphore>
#include <stdexcept>
#include <vector>

namespace tiravel::server {

namespace {

// sodium_init returns 1 when already initialised, so only a negative result is a failure. The
// static runs it once even when threads arrive together, and keeps a failure: later calls throw
// too.
void EnsureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) {
        throw std::runtime_error("libsodium failed to initialise");
    }
}

std::vector<unsigned char> RandomBytes(std::size_t count) {
    EnsureSodium();
    std::vector<unsigned char> bytes(count);
    randombytes_buf(bytes.data(), bytes.size());
    return bytes;
}

// Each hash takes 64 MiB for its time: at most this many run at once, however many threads the database
// work has, so that a burst of sign-ins stays within a known amount of memory.
constexpr std::ptrdiff_t kConcurrentHashes = 8;
std::counting_semaphore<kConcurrentHashes> hashSlots{kConcurrentHashes};

class HashSlot {
  public:
    HashSlot() { hashSlots.acquire(); }
    ~HashSlot() { hashSlots.release(); }
    HashSlot(const HashSlot&) = delete;
    HashSlot& operator=(const HashSlot&) = delete;
};

std::string ToHex(const unsigned char* bytes, std::size_t count) {
    // sodium_bin2hex also writes a terminating NUL: 16 bytes need 33 characters here, and pop_back
    // leaves 32.
    std::string hex(count * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, count);
    hex.pop_back();
    return hex;
}

}  // namespace

std::string Secrets::HashPassword(std::string_view password) {
    EnsureSodium();
    char encoded[crypto_pwhash_STRBYTES];
    const HashSlot slot;
    if (crypto_pwhash_str_alg(encoded, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return encoded;
}

// The salt and cost limits are read from encodedHash, so hashes made with other limits still
// verify. A malformed hash gives false, just like a wrong password.
bool Secrets::VerifyPassword(const std::string& encodedHash, std::string_view password) {
    EnsureSodium();
    const HashSlot slot;
    return crypto_pwhash_str_verify(encodedHash.c_str(), password.data(), password.size()) == 0;
}

void Secrets::RandomFill(std::span<std::uint8_t> bytes) {
    EnsureSodium();
    randombytes_buf(bytes.data(), bytes.size());
}

std::string Secrets::RandomHex(std::size_t bytes) {
    std::vector<unsigned char> random = RandomBytes(bytes);
    return ToHex(random.data(), random.size());
}

std::string Secrets::RandomBase64Url(std::size_t bytes) {
    std::vector<unsigned char> random = RandomBytes(bytes);
    const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    std::string text(sodium_base64_ENCODED_LEN(random.size(), variant), '\0');
    sodium_bin2base64(text.data(), text.size(), random.data(), random.size(), variant);
    // The encoded length includes the NUL, so find always meets one: 32 bytes take a buffer of 44
    // and leave 43 characters.
    text.resize(text.find('\0'));
    return text;
}

std::uint64_t Secrets::UniformBelow(std::uint64_t bound) {
    EnsureSodium();
    // Draws that fall into the incomplete last run of `bound` values are drawn again.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    // With bound 10 the limit is 18446744073709551610; the six draws from there up would favour 0
    // to 5, so they are rejected.
    std::uint64_t draw = 0;
    do {
        randombytes_buf(&draw, sizeof draw);
    } while (draw >= limit);
    return draw % bound;
}

std::string Secrets::DigestHex(std::string_view text) {
    EnsureSodium();
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()),
                       text.size(), nullptr, 0);
    return ToHex(digest, sizeof digest);
}

bool Secrets::ConstantTimeEquals(std::string_view left, std::string_view right) {
    EnsureSodium();
    // Sizes go first because sodium_memcmp reads left.size() bytes from both sides; only the
    // contents are compared in constant time, not the lengths.
    return left.size() == right.size() && sodium_memcmp(left.data(), right.data(), left.size()) == 0;
}

}  // namespace tiravel::server
