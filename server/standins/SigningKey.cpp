#include "server/standins/SigningKey.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tiravel::server {

namespace {

constexpr std::size_t kPublicKeyBytes = 32;
constexpr std::size_t kSignatureBytes = 64;
constexpr int kBase64Url = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

std::shared_ptr<EVP_PKEY> Own(EVP_PKEY* key, const std::string& what) {
    if (key == nullptr) {
        throw std::runtime_error(what);
    }
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

std::string ToBase64Url(const std::vector<unsigned char>& bytes) {
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), kBase64Url), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), kBase64Url);
    text.resize(text.find('\0'));
    return text;
}

// The bytes of unpadded base64url text, or nothing when it is not exactly `size` bytes of it.
std::optional<std::vector<unsigned char>> FromBase64Url(std::string_view text, std::size_t size) {
    std::vector<unsigned char> bytes(size);
    std::size_t decoded = 0;
    const char* end = nullptr;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &decoded, &end,
                          kBase64Url) != 0 ||
        end != text.data() + text.size() || decoded != size) {
        return std::nullopt;
    }
    return bytes;
}

std::vector<unsigned char> RawPublicKey(EVP_PKEY* key) {
    std::vector<unsigned char> bytes(kPublicKeyBytes);
    std::size_t size = bytes.size();
    if (EVP_PKEY_get_raw_public_key(key, bytes.data(), &size) != 1 || size != kPublicKeyBytes) {
        throw std::runtime_error("cannot read an Ed25519 public key");
    }
    return bytes;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void RefuseIfOthersMayRead(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        throw std::runtime_error("cannot read the signing key " + file.string());
    }
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        throw std::runtime_error("the signing key " + file.string() +
                                 " may be read by others; allow its owner only (chmod 600)");
    }
}

std::shared_ptr<EVP_PKEY> ReadKey(const std::filesystem::path& file) {
    RefuseIfOthersMayRead(file);
    const File in(std::fopen(file.c_str(), "rb"));
    if (!in) {
        throw std::runtime_error("cannot open the signing key " + file.string());
    }
    auto key = Own(PEM_read_PrivateKey(in.get(), nullptr, nullptr, nullptr),
                   "the signing key " + file.string() + " is not a PEM private key");
    if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        throw std::runtime_error("the signing key " + file.string() + " is not an Ed25519 key");
    }
    return key;
}

// A new key, written to a new file that only its owner may read (never over an existing one).
std::shared_ptr<EVP_PKEY> CreateKey(const std::filesystem::path& file) {
    auto key = Own(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), "cannot make an Ed25519 key");
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
    }
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor < 0) {
        throw std::runtime_error("cannot create the signing key " + file.string());
    }
    const File out(::fdopen(descriptor, "wb"));
    if (!out) {
        ::close(descriptor);
        throw std::runtime_error("cannot write the signing key " + file.string());
    }
    if (PEM_write_PrivateKey(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        std::fflush(out.get()) != 0 || ::fsync(::fileno(out.get())) != 0) {
        throw std::runtime_error("cannot write the signing key " + file.string());
    }
    return key;
}

}  // namespace

SignatureCheck SignatureCheck::FromBase64Url(std::string_view publicKey) {
    const auto bytes = tiravel::server::FromBase64Url(publicKey, kPublicKeyBytes);
    if (!bytes) {
        throw std::invalid_argument("an Ed25519 public key is 32 bytes in unpadded base64url");
    }
    return SignatureCheck(
        Own(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes->data(), bytes->size()),
            "not an Ed25519 public key"));
}

bool SignatureCheck::Verifies(std::string_view message, std::string_view signature) const {
    const auto bytes = tiravel::server::FromBase64Url(signature, kSignatureBytes);
    if (!bytes) {
        return false;
    }
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    return context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
           EVP_DigestVerify(context.get(), bytes->data(), bytes->size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

std::string SignatureCheck::PublicKeyBase64Url() const {
    return ToBase64Url(RawPublicKey(key.get()));
}

SigningKey SigningKey::LoadOrCreate(const std::filesystem::path& file) {
    return SigningKey(std::filesystem::exists(file) ? ReadKey(file) : CreateKey(file));
}

SigningKey SigningKey::Load(const std::filesystem::path& file) {
    return SigningKey(ReadKey(file));
}

std::string SigningKey::Sign(std::string_view message) const {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::vector<unsigned char> signature(kSignatureBytes);
    std::size_t size = signature.size();
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), signature.data(), &size,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
        throw std::runtime_error("cannot sign with an Ed25519 key");
    }
    signature.resize(size);
    return ToBase64Url(signature);
}

SignatureCheck SigningKey::PublicKey() const {
    return SignatureCheck::FromBase64Url(ToBase64Url(RawPublicKey(key.get())));
}

}  // namespace tiravel::server
