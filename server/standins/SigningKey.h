#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace tiravel::server {

// An Ed25519 public key: checks what its private half signed.
class SignatureCheck {
  public:
    // `publicKey`: the 32 raw bytes, as unpadded base64url.
    static SignatureCheck FromBase64Url(std::string_view publicKey);

    // Whether `signature` (unpadded base64url) is this key's signature of exactly `message`.
    bool Verifies(std::string_view message, std::string_view signature) const;
    std::string PublicKeyBase64Url() const;

  private:
    explicit SignatureCheck(std::shared_ptr<EVP_PKEY> key) : key(std::move(key)) {}
    friend class SigningKey;

    std::shared_ptr<EVP_PKEY> key;
};

// The Ed25519 signing key of a stand-in service (the store, the advert network). It lives in a PEM
// file readable by its owner only, made at the first start; a file that others may read is refused.
class SigningKey {
  public:
    // Reads the key in `file`, or makes a new one there (and its folder) when there is none.
    static SigningKey LoadOrCreate(const std::filesystem::path& file);
    // Reads the key in `file`, which must exist.
    static SigningKey Load(const std::filesystem::path& file);

    // The signature of `message`, as unpadded base64url.
    std::string Sign(std::string_view message) const;
    SignatureCheck PublicKey() const;

  private:
    explicit SigningKey(std::shared_ptr<EVP_PKEY> key) : key(std::move(key)) {}

    std::shared_ptr<EVP_PKEY> key;
};

}  // namespace tiravel::server
