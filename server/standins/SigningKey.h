#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tiravel::server {

// An Ed25519 public key: checks what its private half signed.
class SignatureCheck {
  public:
    // `publicKey`: the 32 raw bytes, as unpadded base64url.
    static SignatureCheck FromBase64Url(std::string_view publicKey);

    // Whether `signature` (unpadded base64url) is this key's signature of exactly `message`.
    bool Verifies(std::string_view message, std::string_view signature) const;
    std::string PublicKeyBase64Url() const;

    static constexpr std::size_t kBytes = 32;
    using Bytes = std::array<unsigned char, kBytes>;

  private:
    explicit SignatureCheck(const Bytes& key) : key(key) {}
    friend class SigningKey;

    Bytes key;
};

// The Ed25519 signing key of a stand-in service (the store, the advert network). Its file holds one
// line, the key's 32-byte seed in unpadded base64url; it is readable by its owner only, made at the
// first start, and refused when others may read it.
class SigningKey {
  public:
    // Reads the key in `file`, or makes a new one there (and its folder) when there is none.
    static SigningKey LoadOrCreate(const std::filesystem::path& file);
    // Reads the key in `file`, which must exist.
    static SigningKey Load(const std::filesystem::path& file);

    // The signature of `message`, as unpadded base64url.
    std::string Sign(std::string_view message) const;
    SignatureCheck PublicKey() const;

    static constexpr std::size_t kSeedBytes = 32;

  private:
    struct Pair;
    explicit SigningKey(std::shared_ptr<const Pair> pair) : pair(std::move(pair)) {}
    static std::shared_ptr<const Pair> Read(const std::filesystem::path& file);
    static std::shared_ptr<const Pair> Create(const std::filesystem::path& file);

    // Shared by the copies; the secret half is wiped when the last one goes.
    std::shared_ptr<const Pair> pair;
};

}  // namespace tiravel::server
