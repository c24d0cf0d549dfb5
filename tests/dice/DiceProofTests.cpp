/*
 * Checks the dice that players can verify after a match: how a digest becomes a face, which bytes
 * are hashed for a roll and for the commitment, and how VerifyDice judges a finished match. The
 * lower-level tests use hand-made digests and byte lists. The later ones start from HonestMatch,
 * whose evidence passes, and change one thing in it to see which fault and which roll are
 * reported. Roll positions in the expected results therefore depend on the order in which
 * HonestMatch lays out its rolls.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "rules/DiceProof.h"

namespace tiravel::rules {
namespace {

// Fills the digest with rest and then writes head over its start, so head must not be longer than
// a digest. With a rest of 0xfc or above, the tail can give no face and only the bytes in head
// count.
Sha256Digest DigestStartingWith(std::vector<std::uint8_t> head, std::uint8_t rest) {
    Sha256Digest digest{};
    digest.fill(rest);
    std::copy(head.begin(), head.end(), digest.begin());
    return digest;
}

TEST(DiceProofTest, EveryFaceIsReadFromFortyTwoByteValuesAndTheFourHighestAreSkipped) {
    // Slot 0 stays unused so that a face from 1 to 6 can serve as the index.
    std::array<int, kDieFaces + 1> byteValuesPerFace{};
    for (int byte = 0; byte < 256; ++byte) {
        // The second byte is there for the skipped ones: it reads as face 6.
        const Sha256Digest digest = DigestStartingWith({static_cast<std::uint8_t>(byte), 5}, 0xff);
        const int face = DieFromDigests([&](std::uint32_t) { return digest; });
        // 256 is 6 times 42 plus 4. Were 252 to 255 read as well, faces 1 to 4 would each get a
        // 43rd byte value and come up more often than 5 and 6.
        if (byte >= kFirstRejectedByte) {
            EXPECT_EQ(face, 6) << "byte " << byte << " is skipped";
        } else {
            EXPECT_EQ(face, byte % kDieFaces + 1) << "byte " << byte;
            ++byteValuesPerFace[static_cast<std::size_t>(face)];
        }
    }
    for (int face = 1; face <= kDieFaces; ++face) {
        EXPECT_EQ(byteValuesPerFace[static_cast<std::size_t>(face)], 42) << "face " << face;
    }
}

TEST(DiceProofTest, ADigestWhollySkippedGoesOnToTheNextBlock) {
    std::vector<std::uint32_t> blocksRead;
    const int face = DieFromDigests([&](std::uint32_t block) {
        blocksRead.push_back(block);
        // Blocks 0 and 1 hold nothing but 252, the lowest skipped value. Block 2 opens with 253,
        // also skipped, and then 10, which gives 10 % 6 + 1 = 5.
        return block < 2 ? DigestStartingWith({}, 0xfc) : DigestStartingWith({0xfd, 0x0a}, 0xff);
    });
    EXPECT_EQ(face, 0x0a % 6 + 1);
    // Blocks are asked for in order from 0, and none is asked for after the face is found.
    EXPECT_EQ(blocksRead, (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(DiceProofTest, TheRollMessageIsLengthPrefixedWithNoncesBySeatAndBigEndianCounters) {
    // Seat 2 is listed first on purpose: the expected bytes have seat 0 first, so the message must
    // sort the nonces itself.
    const std::vector<DiceNonce> nonces = {{2, {0xee}}, {0, {0x01, 0x02}}};
    // Each nonce is written as its seat, its length and its bytes. The length prefixes keep two
    // different inputs from running together into the same message.
    const std::vector<std::uint8_t> expected = {
        0x02, 'a',  'b',         // match id
        0x02,                    // two nonces, by seat
        0x00, 0x02, 0x01, 0x02,  // seat 0
        0x02, 0x01, 0xee,        // seat 2
        0x01,                    // the computer stream
        0x01, 0x02, 0x03, 0x04,  // roll index
        0x00, 0x00, 0x00, 0x05,  // block
    };
    // The four bytes of the roll index all differ, so a wrong byte order cannot pass.
    EXPECT_EQ(DiceRollMessage("ab", nonces, DiceStream::Computer, 0x01020304, 5), expected);
}

TEST(DiceProofTest, TheCommitmentHashesTheLengthPrefixedMatchIdThenTheSeed) {
    DiceSeed seed{};
    seed.fill(0x42);
    std::vector<std::uint8_t> hashed = {0x03, 'm', '-', '1'};
    hashed.insert(hashed.end(), seed.begin(), seed.end());
    EXPECT_EQ(DiceCommitment("m-1", seed), Sha256::Of(hashed));
    // The match id is hashed with the seed, so the same seed in another match has another
    // commitment.
    EXPECT_NE(DiceCommitment("m-2", seed), DiceCommitment("m-1", seed));
}

// An honest match: the commitment of its seed and rolls of both streams, interleaved as a match plays.
DiceEvidence HonestMatch() {
    DiceEvidence evidence;
    evidence.matchId = "m-verify";
    for (std::size_t i = 0; i < evidence.seed.size(); ++i) {
        evidence.seed[i] = static_cast<std::uint8_t>(0xa0 + i);
    }
    // The commitment covers the match id and the seed, so both have to be set before this line.
    evidence.commitment = DiceCommitment(evidence.matchId, evidence.seed);
    evidence.nonces = {{0, {1, 2, 3, 4}}, {2, {9, 8, 7}}};
    // One counter per stream, indexed by the enum value: each stream numbers its own rolls from 0.
    std::array<std::uint32_t, 2> next{};
    for (int i = 0; i < 30; ++i) {
        // Every third roll is the computer's, so the list runs human 0, human 1, computer 0, human
        // 2, human 3, computer 1 and so on, 20 human and 10 computer rolls in all. The tampering
        // cases name rolls by these positions.
        const DiceStream stream = i % 3 == 2 ? DiceStream::Computer : DiceStream::Human;
        const std::uint32_t index = next[static_cast<std::size_t>(stream)]++;
        evidence.rolls.push_back(
            {stream, index, DiceValue(evidence.matchId, evidence.seed, evidence.nonces, stream, index)});
    }
    return evidence;
}

TEST(DiceProofTest, AnHonestMatchPasses) {
    const DiceVerdict verdict = VerifyDice(HonestMatch());
    EXPECT_TRUE(verdict.Passed()) << verdict.reason;
    EXPECT_EQ(verdict.reason, "");
    EXPECT_EQ(verdict.failedRoll, std::nullopt);
}

// One way to spoil an honest match and the verdict it must bring. failedRoll counts from 0 while
// the reason text counts from 1, so position 7 appears as "roll 8"; it is empty when the fault
// lies in the inputs or the commitment and not in a single roll.
struct Tampering {
    std::string what;
    std::function<void(DiceEvidence&)> change;
    DiceFault fault;
    std::optional<std::size_t> failedRoll;
    std::string reason;  // a part of the reason
};

TEST(DiceProofTest, EveryTamperingIsCaughtAndTheFailingRollNamed) {
    // Each change breaks one rule. For instance, erasing position 3 removes human 2, so human 3
    // moves up to that position while index 2 is still due. A value changed by % 6 + 1 stays on
    // the die but is a different face, so a range check alone would miss it.
    const std::vector<Tampering> cases = {
        {"another seed revealed", [](DiceEvidence& e) { e.seed[5] ^= 1; }, DiceFault::CommitmentMismatch,
         std::nullopt, "does not match the commitment"},
        {"the commitment of another match", [](DiceEvidence& e) { e.matchId = "m-other"; },
         DiceFault::CommitmentMismatch, std::nullopt, "commitment"},
        {"a value changed", [](DiceEvidence& e) { e.rolls[7].value = e.rolls[7].value % 6 + 1; },
         DiceFault::WrongValue, 7, "roll 8 (human 5): announced"},
        {"a value off the die", [](DiceEvidence& e) { e.rolls[0].value = 7; }, DiceFault::WrongValue, 0,
         "announced 7, the seed gives"},
        {"a human roll left out", [](DiceEvidence& e) { e.rolls.erase(e.rolls.begin() + 3); },
         DiceFault::IndexOutOfOrder, 3, "the human roll due was index 2"},
        {"a computer roll drawn twice",
         [](DiceEvidence& e) { e.rolls.insert(e.rolls.begin() + 6, e.rolls[5]); }, DiceFault::IndexOutOfOrder,
         6, "roll 7 (computer 1): the computer roll due was index 2"},
        {"a roll moved to the other stream", [](DiceEvidence& e) { e.rolls[2].stream = DiceStream::Human; },
         DiceFault::IndexOutOfOrder, 2, "roll 3 (human 0)"},
        {"a roll naming no stream", [](DiceEvidence& e) { e.rolls[4].stream = static_cast<DiceStream>(2); },
         DiceFault::BadInputs, 4, "roll 5 names no stream"},
        {"a seat given two nonces",
         [](DiceEvidence& e) {
             // HonestMatch already holds a nonce for seat 2.
             e.nonces.push_back({2, {1}});
         },
         DiceFault::BadInputs, std::nullopt, "seat 2 gave two nonces"},
        {"an empty nonce", [](DiceEvidence& e) { e.nonces[0].bytes.clear(); }, DiceFault::BadInputs,
         std::nullopt, "the nonce of seat 0 must hold 1 to 64 bytes"},
        {"a nonce past its size", [](DiceEvidence& e) { e.nonces[1].bytes.resize(kMaxDiceNonceBytes + 1); },
         DiceFault::BadInputs, std::nullopt, "the nonce of seat 2"},
        {"a seat off the table", [](DiceEvidence& e) { e.nonces[0].seat = 256; }, DiceFault::BadInputs,
         std::nullopt, "seat 256 is not a seat"},
        {"a nonce for every seat the count byte cannot hold",
         [](DiceEvidence& e) {
             e.nonces.clear();
             // Seats 0 to 255 make 256 nonces, one more than a count byte can hold. Refusing seat
             // 255 leaves at most 255 distinct seats, which fit.
             for (int seat = 0; seat <= 255; ++seat) {
                 e.nonces.push_back({seat, {1}});
             }
         },
         DiceFault::BadInputs, std::nullopt, "seat 255 is not a seat"},
        {"an empty match id", [](DiceEvidence& e) { e.matchId.clear(); }, DiceFault::BadInputs, std::nullopt,
         "match id"},
    };
    for (const Tampering& tampering : cases) {
        // Built anew for each case, so that changes do not add up.
        DiceEvidence evidence = HonestMatch();
        tampering.change(evidence);
        const DiceVerdict verdict = VerifyDice(evidence);
        EXPECT_EQ(verdict.fault, tampering.fault) << tampering.what << ": " << verdict.reason;
        EXPECT_EQ(verdict.failedRoll, tampering.failedRoll) << tampering.what;
        EXPECT_NE(verdict.reason.find(tampering.reason), std::string::npos)
            << tampering.what << ": " << verdict.reason;
    }
}

TEST(DiceProofTest, ANonceChangedAfterTheStartChangesTheRollsAndIsCaught) {
    DiceEvidence evidence = HonestMatch();
    // The commitment does not cover the nonces, so it still matches and the change shows only in
    // the roll values.
    evidence.nonces[1].bytes[0] ^= 0x80;
    const DiceVerdict verdict = VerifyDice(evidence);
    EXPECT_EQ(verdict.fault, DiceFault::WrongValue) << verdict.reason;
    // The position is left open because an altered roll can still land on the announced face by
    // chance.
    EXPECT_TRUE(verdict.failedRoll.has_value());
}

TEST(DiceProofTest, TheOrderNoncesAreGivenInDoesNotChangeTheDice) {
    const DiceEvidence evidence = HonestMatch();
    std::vector<DiceNonce> reversed(evidence.nonces.rbegin(), evidence.nonces.rend());
    for (std::uint32_t index = 0; index < 10; ++index) {
        EXPECT_EQ(DiceValue(evidence.matchId, evidence.seed, reversed, DiceStream::Human, index),
                  DiceValue(evidence.matchId, evidence.seed, evidence.nonces, DiceStream::Human, index));
    }
}

TEST(DiceProofTest, HexTextReadsBackAndBadHexReadsAsNothing) {
    const std::vector<std::uint8_t> bytes = {0x00, 0x7f, 0x80, 0xff, 0x1a};
    EXPECT_EQ(HexText(bytes), "007f80ff1a");
    EXPECT_EQ(ParseHex("007F80ff1a"), bytes);
    // Empty text is valid and gives no bytes, unlike bad text, which gives nullopt.
    EXPECT_EQ(ParseHex(""), std::vector<std::uint8_t>{});
    // "0" has an odd length; "12 4" has an even one, so its space must be refused as a character.
    for (std::string_view bad : {"0", "0g", "zz00", "12 4"}) {
        EXPECT_EQ(ParseHex(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace tiravel::rules
