#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/Sha256.h"

namespace tiravel::rules {

// Dice that anyone can check after a match. The server draws a secret seed and publishes
// SHA-256(matchId || seed) before any roll; every human seat adds a nonce of its own; roll n of a stream is
// read from HMAC-SHA256(seed, matchId || nonces || stream || n || block), one digest byte at a time, and
// the seed is revealed at the end. docs/protocol.md gives the exact bytes and a worked example.

constexpr std::size_t kDiceSeedBytes = 32;
constexpr std::size_t kMaxMatchIdBytes = 255;
constexpr std::size_t kMaxDiceNonceBytes = 64;
// Seats 0 to 254, so that a nonce per seat still fits the one-byte count.
constexpr int kMaxDiceSeat = 254;
constexpr int kDieFaces = 6;
// Bytes from this value up are skipped: 252 is the largest multiple of 6 a byte holds, so every face
// is read from exactly 42 byte values.
constexpr std::uint8_t kFirstRejectedByte = 252;

using DiceSeed = std::array<std::uint8_t, kDiceSeedBytes>;

// Human and computer rolls count their indices apart, so how often the humans roll never shifts the
// computer seats' dice, and the other way round.
enum class DiceStream : std::uint8_t { Human = 0, Computer = 1 };

struct DiceNonce {
    int seat = 0;
    std::vector<std::uint8_t> bytes;  // 1 to kMaxDiceNonceBytes
    bool operator==(const DiceNonce&) const = default;
};

struct DiceRoll {
    DiceStream stream = DiceStream::Human;
    std::uint32_t index = 0;  // counted from 0 in each stream
    int value = 0;            // 1..6
    bool operator==(const DiceRoll&) const = default;
};

// What is wrong with a match id or a nonce list (seats 0..254, each once, nonces of 1 to 64 bytes),
// or nothing when both can be encoded.
std::optional<std::string> DiceInputsFault(std::string_view matchId, std::span<const DiceNonce> nonces);

Sha256Digest DiceCommitment(std::string_view matchId, const DiceSeed& seed);

// The bytes authenticated for one digest block of a roll. Nonces go in ascending seat order whatever
// the order given. The inputs must pass DiceInputsFault.
std::vector<std::uint8_t> DiceRollMessage(std::string_view matchId, std::span<const DiceNonce> nonces,
                                          DiceStream stream, std::uint32_t index, std::uint32_t block);

// The first digest byte below kFirstRejectedByte, as a face 1..6, reading block 0, then 1, 2 ...
// from `digestOfBlock` until one byte is taken.
int DieFromDigests(const std::function<Sha256Digest(std::uint32_t block)>& digestOfBlock);

int DiceValue(std::string_view matchId, const DiceSeed& seed, std::span<const DiceNonce> nonces,
              DiceStream stream, std::uint32_t index);

std::string_view DiceStreamName(DiceStream stream);

// Everything a player needs to check a match's dice once the seed is revealed.
struct DiceEvidence {
    std::string matchId;
    Sha256Digest commitment{};
    DiceSeed seed{};
    std::vector<DiceNonce> nonces;
    std::vector<DiceRoll> rolls;  // in the order they were announced
};

enum class DiceFault { None, BadInputs, CommitmentMismatch, IndexOutOfOrder, WrongValue };

struct DiceVerdict {
    DiceFault fault = DiceFault::None;
    std::optional<std::size_t> failedRoll;  // position in DiceEvidence::rolls, when one roll is at fault
    std::string reason;                     // empty when every roll checks
    bool Passed() const { return fault == DiceFault::None; }
};

// Checks the seed against the commitment, then every roll in order: each stream's indices must run
// 0, 1, 2 ... with none skipped or repeated, and each value must be the one the seed gives.
DiceVerdict VerifyDice(const DiceEvidence& evidence);

// Lower-case hexadecimal, and its reading (nothing for an odd length or a non-hex character).
std::string HexText(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view text);

}  // namespace tiravel::rules
