/*
 * Checks SHA-256 and HMAC-SHA-256 against two independent sources: published test vectors, and
 * OpenSSL run on the same input. The vectors fix known answers, while the OpenSSL comparisons
 * cover many more lengths around the block and padding edges. Another test feeds a message in two
 * pieces and reuses a finished hash, which checks the state kept between calls. Digests are
 * compared as hex text so that a failure prints something readable.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>
#include <vector>

#include "rules/DiceProof.h"
#include "rules/Sha256.h"

namespace tiravel::rules {
namespace {

std::vector<std::uint8_t> Repeated(std::uint8_t byte, std::size_t count) {
    return std::vector<std::uint8_t>(count, byte);
}

// The view leaves out the literal's terminating zero, which would otherwise be hashed too.
std::vector<std::uint8_t> Text(std::string_view text) {
    return {text.begin(), text.end()};
}

// Bytes that differ from one position to the next, so that a misplaced byte changes the digest.
std::vector<std::uint8_t> Pattern(std::size_t count, std::uint8_t salt) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A salt of 7 gives 7, 38, 69 and so on, modulo 256. As 31 is odd, the values repeat only
        // after 256 bytes, so blocks next to each other differ too.
        bytes[i] = static_cast<std::uint8_t>(i * 31 + salt);
    }
    return bytes;
}

// The digest is in lower-case hex, the form HexText writes.
struct HashVector {
    std::vector<std::uint8_t> message;
    std::string digest;
};

TEST(Sha256Test, GivesThePublishedDigestsOfTheStandardsExamples) {
    // The lengths matter as well as the contents: 56 bytes leave no room for the padding in the
    // first block, and a million bytes are exactly 15625 blocks, so the padding needs a block of
    // its own.
    const std::vector<HashVector> vectors = {
        {Text(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {Text("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {Text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {Text("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopq"
              "rsmnopq"
              "rstnopqrstu"),
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {Repeated('a', 1'000'000), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const HashVector& vector : vectors) {
        EXPECT_EQ(HexText(Sha256::Of(vector.message)), vector.digest) << vector.message.size() << " bytes";
    }
}

TEST(Sha256Test, FedInTwoPiecesGivesTheDigestOfTheWholeAtEverySplit) {
    // 200 bytes are three full blocks and 8 bytes more, so the splits fall inside blocks, on their
    // edges and in the unfinished tail.
    const std::vector<std::uint8_t> message = Pattern(200, 7);
    const Sha256Digest whole = Sha256::Of(message);
    const std::span<const std::uint8_t> bytes(message);
    // The first and last splits pass an empty piece, which must change nothing. A split at 70
    // leaves 6 bytes past the first block that the second Update has to continue from.
    for (std::size_t split = 0; split <= message.size(); ++split) {
        Sha256 hash;
        hash.Update(bytes.first(split)).Update(bytes.subspan(split));
        EXPECT_EQ(HexText(hash.Finish()), HexText(whole)) << "split at " << split;
    }
    Sha256 reused;
    // The result is dropped; the call is made for its effect on the object, which must be left
    // ready for a new message.
    reused.Update(message).Finish();
    EXPECT_EQ(HexText(reused.Update(message).Finish()), HexText(whole))
        << "a finished hash starts again empty";
}

struct MacVector {
    std::vector<std::uint8_t> key;
    std::vector<std::uint8_t> message;
    std::string mac;  // RFC 4231 truncates one case to its first 128 bits
};

TEST(HmacSha256Test, GivesThePublishedMacsOfRfc4231) {
    // The key of the fourth case: the 25 bytes 0x01 to 0x19 in order.
    std::vector<std::uint8_t> countingKey;
    for (std::uint8_t byte = 0x01; byte <= 0x19; ++byte) {
        countingKey.push_back(byte);
    }
    // The 131-byte keys are longer than the 64-byte block, so HMAC first replaces them by their
    // digest.
    const std::vector<MacVector> vectors = {
        {Repeated(0x0b, 20), Text("Hi There"),
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {Text("Jefe"), Text("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {Repeated(0xaa, 20), Repeated(0xdd, 50),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {countingKey, Repeated(0xcd, 50), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {Repeated(0x0c, 20), Text("Test With Truncation"), "a3b6167473100ee06e0c796c2955552b"},
        {Repeated(0xaa, 131), Text("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {Repeated(0xaa, 131),
         Text("This is a test using a larger than block-size key and a larger than block-size data. The key "
              "needs "
              "to be hashed before being used by the HMAC algorithm."),
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (std::size_t i = 0; i < vectors.size(); ++i) {
        const MacVector& vector = vectors[i];
        // Cut to the length of the expected text: 32 hex digits for the truncated case, and all 64
        // for the others.
        EXPECT_EQ(HexText(HmacSha256(vector.key, vector.message)).substr(0, vector.mac.size()), vector.mac)
            << "test case " << i + 1;
    }
}

// The reference digest from OpenSSL. EVP_Digest hashes in one call and returns 1 on success; the
// length it reports must fill the whole array.
Sha256Digest OpenSslSha256(const std::vector<std::uint8_t>& message) {
    Sha256Digest digest{};
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(message.data(), message.size(), digest.data(), &length, EVP_sha256(), nullptr), 1);
    EXPECT_EQ(length, digest.size());
    return digest;
}

// The reference MAC from OpenSSL. HMAC returns null on failure, and otherwise writes the MAC into
// the array passed to it. With an empty key the stand-by pointer is passed along with length 0, so
// its byte does not become part of the key.
Sha256Digest OpenSslHmacSha256(const std::vector<std::uint8_t>& key,
                               const std::vector<std::uint8_t>& message) {
    Sha256Digest mac{};
    unsigned int length = 0;
    // OpenSSL refuses a null key pointer even with a length of 0.
    static constexpr std::uint8_t kNoKey = 0;
    EXPECT_NE(HMAC(EVP_sha256(), key.empty() ? &kNoKey : key.data(), static_cast<int>(key.size()),
                   message.data(), message.size(), mac.data(), &length),
              nullptr);
    EXPECT_EQ(length, mac.size());
    return mac;
}

// Lengths around every place the padding changes: the 55/56 bytes where the length field no longer fits
// the last block, the block edges, and several blocks.
constexpr std::size_t kLengths[] = {0,  1,   31,  32,  55,  56,  57,  63,  64,
                                    65, 111, 112, 119, 120, 127, 128, 129, 1000};

// Padding takes at least 9 bytes, one marker byte and an 8-byte length. 55 + 9 = 64 still fits one
// block, while 56 bytes need a second; 119 and 120 are the same edge one block later.
TEST(Sha256Test, AgreesWithOpenSslAtEveryPaddingEdge) {
    for (std::size_t length : kLengths) {
        const std::vector<std::uint8_t> message = Pattern(length, 3);
        EXPECT_EQ(HexText(Sha256::Of(message)), HexText(OpenSslSha256(message))) << length << " bytes";
    }
}

TEST(HmacSha256Test, AgreesWithOpenSslForKeysShorterEqualAndLongerThanABlock) {
    // Keys up to 64 bytes are filled up with zeros to a block, and longer ones are hashed first,
    // so 64 and 65 lie on either side of that change.
    for (std::size_t keyLength : {0, 1, 32, 63, 64, 65, 200}) {
        for (std::size_t length : kLengths) {
            // The salts differ so that key and message are not the same bytes when their lengths
            // are equal; swapped arguments would otherwise go unnoticed there.
            const std::vector<std::uint8_t> key = Pattern(keyLength, 11);
            const std::vector<std::uint8_t> message = Pattern(length, 5);
            EXPECT_EQ(HexText(HmacSha256(key, message)), HexText(OpenSslHmacSha256(key, message)))
                << keyLength << "-byte key, " << length << "-byte message";
        }
    }
}

}  // namespace
}  // namespace tiravel::rules
