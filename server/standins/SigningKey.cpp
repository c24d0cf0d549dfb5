/*
 * Loads or creates an Ed25519 key, signs messages with it and checks signatures against a public
 * key. The key file stores just the seed as base64url text, and the full pair is rebuilt from it
 * on reading. Read and Create start libsodium before they use it and hand back a shared Pair,
 * which SigningKey signs with and from which it copies the public half into a SignatureCheck.
 */
#include "server/standins/SigningKey.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <stdexcept>

namespace tiravel::server {

namespace {

constexpr int kBase64Url = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

// libsodium reads and writes these lengths through raw pointers, so a constant that differed would
// make it run past an array or leave part of it unset. The build stops instead.
static_assert(SignatureCheck::kBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(SigningKey::kSeedBytes == crypto_sign_SEEDBYTES);

std::string ToBase64Url(const unsigned char* bytes, std::size_t size) {
    // The encoded length counts the terminating NUL: 32 bytes need 44 characters here, and the
    // resize below cuts them to the 43 of the text.
    std::string text(sodium_base64_ENCODED_LEN(size, kBase64Url), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, kBase64Url);
    text.resize(text.find('\0'));
    return text;
}

// Decodes unpadded base64url text into `bytes`; false unless it is exactly that many bytes of it.
bool FromBase64Url(std::string_view text, unsigned char* bytes, std::size_t size) {
    std::size_t decoded = 0;
    const char* end = nullptr;
    // Given an end pointer, the decoder may stop at a foreign character and still return 0, so the
    // end must be compared with the end of the text. The size test refuses text that decodes to
    // fewer bytes; text that decodes to more fails in the decoder itself.
    return sodium_base642bin(bytes, size, text.data(), text.size(), nullptr, &decoded, &end, kBase64Url) ==
               0 &&
           end == text.data() + text.size() && decoded == size;
}

void RequireSodium() {
    // A repeated call returns 1, which is no failure, so both Read and Create can call this every
    // time.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium cannot start");
    }
}

void RefuseIfOthersMayRead(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        throw std::runtime_error("cannot read the signing key " + file.string());
    }
    // One permission bit for group or others is enough to refuse, be it read, write or execute:
    // 0640 fails, while 0600 and 0400 pass.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        throw std::runtime_error("the signing key " + file.string() +
                                 " may be read by others; allow its owner only (chmod 600)");
    }
}

// Writes `text` to a new file that only its owner may read (never over an existing one), synced.
void WriteOwnerOnly(const std::filesystem::path& file, const std::string& text) {
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
    }
    // O_EXCL makes the open fail if the file exists, even if it appeared after the caller looked,
    // so an existing key is not overwritten. The mode applies from creation, which leaves no
    // moment when others could open the file.
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor < 0) {
        throw std::runtime_error("cannot create the signing key " + file.string());
    }
    // A short write counts as a failure, and fsync must succeed too, so a key is not put to use
    // before its file has been synced.
    const bool written = ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                         ::fsync(descriptor) == 0;
    ::close(descriptor);
    if (!written) {
        throw std::runtime_error("cannot write the signing key " + file.string());
    }
}

}  // namespace

// Holds both halves of the key in one place. It cannot be copied, so copies of a SigningKey share
// it through their pointer and the destructor wipes the one secret array.
struct SigningKey::Pair {
    SignatureCheck::Bytes publicKey{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};

    Pair() = default;
    Pair(const Pair&) = delete;
    Pair& operator=(const Pair&) = delete;
    ~Pair() { sodium_memzero(secretKey.data(), secretKey.size()); }
};

SignatureCheck SignatureCheck::FromBase64Url(std::string_view publicKey) {
    Bytes bytes{};
    if (!tiravel::server::FromBase64Url(publicKey, bytes.data(), bytes.size())) {
        throw std::invalid_argument("an Ed25519 public key is 32 bytes in unpadded base64url");
    }
    return SignatureCheck(bytes);
}

bool SignatureCheck::Verifies(std::string_view message, std::string_view signature) const {
    std::array<unsigned char, crypto_sign_BYTES> bytes{};
    // Text that does not decode to exactly 64 bytes gives false without reaching the signature
    // check, so a malformed signature is a plain refusal and not an exception.
    return tiravel::server::FromBase64Url(signature, bytes.data(), bytes.size()) &&
           crypto_sign_verify_detached(bytes.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), key.data()) == 0;
}

std::string SignatureCheck::PublicKeyBase64Url() const {
    return ToBase64Url(key.data(), key.size());
}

std::shared_ptr<const SigningKey::Pair> SigningKey::Read(const std::filesystem::path& file) {
    RequireSodium();
    RefuseIfOthersMayRead(file);
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) {
        throw std::runtime_error("cannot read the signing key " + file.string());
    }
    std::array<unsigned char, kSeedBytes> seed{};
    const bool readable = tiravel::server::FromBase64Url(line, seed.data(), seed.size());
    // The seed's text is wiped before the result is examined, so it is cleared on the failing path
    // as well.
    sodium_memzero(line.data(), line.size());
    if (!readable) {
        throw std::runtime_error("the signing key " + file.string() +
                                 " is not a 32-byte Ed25519 seed in unpadded base64url");
    }
    auto pair = std::make_shared<Pair>();
    // The seed determines both halves, so the same file gives the same public key at every start.
    crypto_sign_seed_keypair(pair->publicKey.data(), pair->secretKey.data(), seed.data());
    sodium_memzero(seed.data(), seed.size());
    return pair;
}

std::shared_ptr<const SigningKey::Pair> SigningKey::Create(const std::filesystem::path& file) {
    RequireSodium();
    auto pair = std::make_shared<Pair>();
    crypto_sign_keypair(pair->publicKey.data(), pair->secretKey.data());
    std::array<unsigned char, kSeedBytes> seed{};
    // The seed is recovered from the new secret key because the file holds the seed alone, which
    // is what Read expects.
    crypto_sign_ed25519_sk_to_seed(seed.data(), pair->secretKey.data());
    std::string text = ToBase64Url(seed.data(), seed.size()) + "\n";
    sodium_memzero(seed.data(), seed.size());
    // The text is wiped whether or not the write succeeds, and a failure then goes on to the
    // caller.
    try {
        WriteOwnerOnly(file, text);
    } catch (...) {
        sodium_memzero(text.data(), text.size());
        throw;
    }
    sodium_memzero(text.data(), text.size());
    return pair;
}

SigningKey SigningKey::LoadOrCreate(const std::filesystem::path& file) {
    // An existing file is read and never replaced: a damaged one, or one open to others, throws. A
    // silently made new key would stop earlier signatures from verifying.
    return SigningKey(std::filesystem::exists(file) ? Read(file) : Create(file));
}

SigningKey SigningKey::Load(const std::filesystem::path& file) {
    return SigningKey(Read(file));
}

std::string SigningKey::Sign(std::string_view message) const {
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    // The length output is not needed, as an Ed25519 signature is always 64 bytes, or 86
    // characters once encoded.
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), pair->secretKey.data());
    return ToBase64Url(signature.data(), signature.size());
}

SignatureCheck SigningKey::PublicKey() const {
    return SignatureCheck(pair->publicKey);
}

}  // namespace tiravel::server
