/*
 * Derives each die of a match from a secret seed, the match id and the players' nonces, and
 * replays the announced rolls once the seed is known. A roll runs from DiceRollMessage through
 * HMAC-SHA256 to DieFromDigests, which turns digest bytes into a face. VerifyDice checks the
 * inputs first, because the encoders store lengths, counts and seats in single bytes, then the
 * commitment, then the rolls in order. No state is kept between calls, so equal inputs give equal
 * dice.
 */
#include "rules/DiceProof.h"

#include <algorithm>
#include <set>

namespace tiravel::rules {

namespace {

// Highest byte first whatever the machine's own byte order, so both sides hash the same message:
// 258 becomes 0, 0, 1, 2.
void AppendBigEndian32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// One length byte, then the bytes: no two lists of fields encode alike.
void AppendShortField(std::vector<std::uint8_t>& bytes, std::span<const std::uint8_t> field) {
    // A size above 255 would lose its high bits here (256 would be written as 0), which is why
    // DiceInputsFault limits the id and the nonces first.
    bytes.push_back(static_cast<std::uint8_t>(field.size()));
    bytes.insert(bytes.end(), field.begin(), field.end());
}

// A view of the text and not a copy: the text must outlive it.
std::span<const std::uint8_t> BytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The commitment and the roll messages both start with these bytes: "ab" gives 2, 97, 98.
std::vector<std::uint8_t> EncodedMatchId(std::string_view matchId) {
    std::vector<std::uint8_t> bytes;
    AppendShortField(bytes, BytesOf(matchId));
    return bytes;
}

// The pointers lead into the caller's list, which must outlive the result. The order is fully
// settled only while seats are distinct, since std::sort may swap equal ones.
std::vector<const DiceNonce*> BySeat(std::span<const DiceNonce> nonces) {
    std::vector<const DiceNonce*> sorted;
    for (const DiceNonce& nonce : nonces) {
        sorted.push_back(&nonce);
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const DiceNonce* a, const DiceNonce* b) { return a->seat < b->seat; });
    return sorted;
}

// The position is shown from 1, the stream index from 0: the first human roll reads "roll 1 (human
// 0)".
std::string RollName(std::size_t position, const DiceRoll& roll) {
    return "roll " + std::to_string(position + 1) + " (" + std::string(DiceStreamName(roll.stream)) + " " +
           std::to_string(roll.index) + ")";
}

}  // namespace

// Reports the first fault met. An empty nonce list passes.
std::optional<std::string> DiceInputsFault(std::string_view matchId, std::span<const DiceNonce> nonces) {
    if (matchId.empty() || matchId.size() > kMaxMatchIdBytes) {
        return "the match id must hold 1 to " + std::to_string(kMaxMatchIdBytes) + " bytes";
    }
    std::set<int> seats;
    for (const DiceNonce& nonce : nonces) {
        if (nonce.seat < 0 || nonce.seat > kMaxDiceSeat) {
            return "seat " + std::to_string(nonce.seat) + " is not a seat";
        }
        // insert reports false for a seat already seen; two nonces of one seat would have no fixed
        // order in the message.
        if (!seats.insert(nonce.seat).second) {
            return "seat " + std::to_string(nonce.seat) + " gave two nonces";
        }
        if (nonce.bytes.empty() || nonce.bytes.size() > kMaxDiceNonceBytes) {
            return "the nonce of seat " + std::to_string(nonce.seat) + " must hold 1 to " +
                   std::to_string(kMaxDiceNonceBytes) + " bytes";
        }
    }
    return std::nullopt;
}

Sha256Digest DiceCommitment(std::string_view matchId, const DiceSeed& seed) {
    return Sha256().Update(EncodedMatchId(matchId)).Update(seed).Finish();
}

// For id "m", one nonce 7, 8 from seat 2, the human stream, index 1 and block 0 the bytes are 1
// 109, 1, 2, 2 7 8, 0, 0 0 0 1, 0 0 0 0.
std::vector<std::uint8_t> DiceRollMessage(std::string_view matchId, std::span<const DiceNonce> nonces,
                                          DiceStream stream, std::uint32_t index, std::uint32_t block) {
    std::vector<std::uint8_t> message = EncodedMatchId(matchId);
    message.push_back(static_cast<std::uint8_t>(nonces.size()));
    for (const DiceNonce* nonce : BySeat(nonces)) {
        message.push_back(static_cast<std::uint8_t>(nonce->seat));
        AppendShortField(message, nonce->bytes);
    }
    message.push_back(static_cast<std::uint8_t>(stream));
    AppendBigEndian32(message, index);
    AppendBigEndian32(message, block);
    return message;
}

int DieFromDigests(const std::function<Sha256Digest(std::uint32_t block)>& digestOfBlock) {
    // A block is all rejected with odds of (4/256)^32, so the loop ends for every real seed.
    for (std::uint32_t block = 0;; ++block) {
        for (std::uint8_t byte : digestOfBlock(block)) {
            // Byte 251 gives 251 % 6 + 1 = 6, while 252 to 255 are passed over; keeping them would
            // favour faces 1 to 4. The bytes after the one taken go unused.
            if (byte < kFirstRejectedByte) {
                return byte % kDieFaces + 1;
            }
        }
    }
}

int DiceValue(std::string_view matchId, const DiceSeed& seed, std::span<const DiceNonce> nonces,
              DiceStream stream, std::uint32_t index) {
    return DieFromDigests([&](std::uint32_t block) {
        return HmacSha256(seed, DiceRollMessage(matchId, nonces, stream, index, block));
    });
}

// A value that is neither stream also reads "computer", so VerifyDice tests the stream before
// naming it.
std::string_view DiceStreamName(DiceStream stream) {
    return stream == DiceStream::Human ? "human" : "computer";
}

DiceVerdict VerifyDice(const DiceEvidence& evidence) {
    if (auto fault = DiceInputsFault(evidence.matchId, evidence.nonces)) {
        return {DiceFault::BadInputs, std::nullopt, *fault};
    }
    if (DiceCommitment(evidence.matchId, evidence.seed) != evidence.commitment) {
        return {DiceFault::CommitmentMismatch, std::nullopt,
                "the revealed seed does not match the commitment published at the start"};
    }
    std::array<std::uint32_t, 2> nextIndex{};
    for (std::size_t position = 0; position < evidence.rolls.size(); ++position) {
        const DiceRoll& roll = evidence.rolls[position];
        // The enum can hold other numbers than its two names, and such a number would index past
        // the two counters below.
        if (roll.stream != DiceStream::Human && roll.stream != DiceStream::Computer) {
            return {DiceFault::BadInputs, position,
                    "roll " + std::to_string(position + 1) + " names no stream"};
        }
        // The index due in this roll's stream. Human 0, computer 0, human 1 passes; human 0, human
        // 2 fails because 1 was due.
        std::uint32_t& expected = nextIndex[static_cast<std::size_t>(roll.stream)];
        if (roll.index != expected) {
            return {DiceFault::IndexOutOfOrder, position,
                    RollName(position, roll) + ": the " + std::string(DiceStreamName(roll.stream)) +
                        " roll due was index " + std::to_string(expected)};
        }
        const int drawn =
            DiceValue(evidence.matchId, evidence.seed, evidence.nonces, roll.stream, roll.index);
        if (roll.value != drawn) {
            return {DiceFault::WrongValue, position,
                    RollName(position, roll) + ": announced " + std::to_string(roll.value) +
                        ", the seed gives " + std::to_string(drawn)};
        }
        ++expected;
    }
    return {};
}

// The high half of a byte comes first: 175 becomes "af".
std::string HexText(std::span<const std::uint8_t> bytes) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0f]);
    }
    return text;
}

// Takes both letter cases. Empty text gives an empty list, not nothing.
std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view text) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    // An even length also keeps text[i + 1] below within the text.
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

}  // namespace tiravel::rules
