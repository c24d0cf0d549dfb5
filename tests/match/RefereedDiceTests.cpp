/*
 * Checks how a client verifies a referee's dice: RefereedDice keeps the announced rolls during the
 * match and, once the seed is revealed, Verify recomputes them and names the first mismatch. Drawn
 * works out the expected value straight from the rules code, and HonestMatch records rolls that
 * agree with it, to which a test adds a wrong roll or a faulty reveal. Human and computer rolls
 * come from separate streams, each with its own index, and a super dice takes no index. Super dice
 * lists count rolls from 1, while failedRoll counts from 0.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "match/RefereedDice.h"

namespace tiravel::testing {
namespace {

// The worked example of docs/protocol.md: seats 0 and 2 human, 1 and 3 computers.
const std::string kMatchId = "m-20270104-0041";
const std::string kSeed = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
// Belongs to kMatchId and kSeed together. If either changes, this must be computed again, or the
// reveals that should pass will fail.
const std::string kCommitment = "1d2aaa35a130f6ef1c5d3026217270a7ecaf967c92bbab56dcd58118b98dee45";
// Just the human seats give a nonce; the computer seats 1 and 3 have none in the list.
const std::vector<RefereedDice::Nonce> kNonces = {{0, "9f86d081884c7d659a2feaa0c55ad015"},
                                                  {2, "60303ae22b998861bce3b28f33eec1be"}};

int Drawn(rules::DiceStream stream, std::uint32_t index) {
    rules::DiceSeed seed{};
    // Bytes 0, 1, 2 and so on are what kSeed spells in hex. The two must stay in step, or the
    // expected values would come from another seed than the one Verify is given.
    for (std::size_t i = 0; i < seed.size(); ++i) {
        seed[i] = static_cast<std::uint8_t>(i);
    }
    std::vector<rules::DiceNonce> nonces;
    for (const auto& nonce : kNonces) {
        nonces.push_back({nonce.seat, *rules::ParseHex(nonce.hex)});
    }
    return rules::DiceValue(kMatchId, seed, nonces, stream, index);
}

// Seat 0 is this client's. Human rolls alternate seats 0 and 2, computer rolls seats 1 and 3, as the seed
// gives them.
RefereedDice HonestMatch(int humanRolls, int computerRolls) {
    RefereedDice dice(kMatchId, kCommitment, 0);
    dice.SetLocalNonce(kNonces[0].hex);
    // The streams take turns until the shorter one runs out. With 4 human and 2 computer rolls the
    // order is human 0, computer 0, human 1, computer 1, human 2, human 3.
    for (int i = 0; i < std::max(humanRolls, computerRolls); ++i) {
        if (i < humanRolls) {
            const auto index = static_cast<std::uint32_t>(i);
            // The fields are seat, value, computer and super dice. For a human roll Record returns
            // the index it took in the human stream, which must not count the computer rolls in
            // between.
            EXPECT_EQ(dice.Record({i % 2 == 0 ? 0 : 2, Drawn(rules::DiceStream::Human, index), false, false}),
                      index);
        }
        if (i < computerRolls) {
            dice.Record({i % 2 == 0 ? 1 : 3,
                         Drawn(rules::DiceStream::Computer, static_cast<std::uint32_t>(i)), true, false});
        }
    }
    return dice;
}

TEST(RefereedDice, TheWorkedExampleChecksAndADrawnNonceIsSixteenRandomBytes) {
    // The values the documentation shows: human 2, 1, 3, 1; computer 2, 3.
    EXPECT_EQ(Drawn(rules::DiceStream::Human, 0), 2);
    EXPECT_EQ(Drawn(rules::DiceStream::Human, 1), 1);
    EXPECT_EQ(Drawn(rules::DiceStream::Computer, 1), 3);
    EXPECT_TRUE(HonestMatch(12, 9).Verify({kSeed, kNonces, {}}).passed);

    const std::string nonce = RefereedDice::NewNonce();
    // 16 bytes make 32 hex digits.
    EXPECT_EQ(nonce.size(), 32U);
    EXPECT_TRUE(rules::ParseHex(nonce).has_value());
    EXPECT_NE(nonce, RefereedDice::NewNonce());
}

TEST(RefereedDice, ATamperedRollNamesItselfAndWhatTheSeedGives) {
    RefereedDice dice = HonestMatch(4, 2);
    // Turns a die value into a different one that is still from 1 to 6: 2 becomes 3, and 6 becomes
    // 1.
    const int wrong = Drawn(rules::DiceStream::Human, 4) % 6 + 1;
    dice.Record({0, wrong, false, false});
    const auto verdict = dice.Verify({kSeed, kNonces, {}});
    ASSERT_FALSE(verdict.passed);
    // Six honest rolls came before, so the bad one is number 6 counted from 0, although it is
    // index 4 of the human stream.
    EXPECT_EQ(verdict.failedRoll, 6U);
    EXPECT_NE(verdict.reason.find("announced " + std::to_string(wrong) + ", the seed gives " +
                                  std::to_string(Drawn(rules::DiceStream::Human, 4))),
              std::string::npos)
        << verdict.reason;
}

TEST(RefereedDice, AComputerRollMustFollowItsOwnStream) {
    RefereedDice dice = HonestMatch(3, 3);
    // Three computer rolls came before, so this one is checked against index 3 of the computer
    // stream, however many human rolls lie between.
    dice.Record({1, Drawn(rules::DiceStream::Computer, 3) % 6 + 1, true, false});
    const auto verdict = dice.Verify({kSeed, kNonces, {}});
    ASSERT_FALSE(verdict.passed);
    EXPECT_EQ(verdict.failedRoll, 6U);
}

// Rolls 1-2 honest, 3 the local seat's super dice, 4 seat 2's super dice (a value the seed does not give
// there), 5-6 honest again.
RefereedDice MatchWithTwoSuperDice() {
    RefereedDice dice = HonestMatch(2, 0);
    // The client knows its own super dice, so the roll is flagged and gets no index.
    EXPECT_EQ(dice.Record({0, 6, false, true}), std::nullopt);
    // Recorded without the flag, since this client cannot tell that seat 2 used a super dice. The
    // next roll then carries the seed's value for the same index 2, which fits only if this one
    // took none.
    dice.Record({2, Drawn(rules::DiceStream::Human, 2) % 6 + 1, false, false});
    dice.Record({2, Drawn(rules::DiceStream::Human, 2), false, false});
    dice.Record({0, Drawn(rules::DiceStream::Human, 3), false, false});
    return dice;
}

// Another human's super dice looks like any roll: only the result's list lets it take no index, so a roll
// the server faked for him fails as a roll.
TEST(RefereedDice, AnotherHumansRollTakesNoIndexOnlyWhenTheResultListsItAsASuperDice) {
    const RefereedDice dice = MatchWithTwoSuperDice();
    EXPECT_TRUE(dice.Verify({kSeed, kNonces, {3, 4}}).passed);

    const auto faked = dice.Verify({kSeed, kNonces, {3}});
    ASSERT_FALSE(faked.passed);
    // Roll 4 of the list is position 3 here. Left off the list, it is measured against human index
    // 2 and fails there.
    EXPECT_EQ(faked.failedRoll, 3U);
    EXPECT_NE(faked.reason.find("(human 2): announced " + std::to_string(dice.rolls()[3].value) +
                                ", the seed gives " + std::to_string(Drawn(rules::DiceStream::Human, 2))),
              std::string::npos)
        << faked.reason;
}

TEST(RefereedDice, TheSuperDiceListMustAgreeWithWhatThisClientKnows) {
    const RefereedDice dice = MatchWithTwoSuperDice();
    struct Case {
        const char* what;
        std::vector<std::uint32_t> superDice;
        // Empty when the list names a roll that was never announced, because then no recorded roll
        // can be blamed.
        std::optional<std::size_t> failedRoll;
        const char* reason;
    };
    // Rolls 3 and 6 are the local seat's, so the client knows for itself which of them was a super
    // dice. An error about either is caught without comparing values.
    const std::vector<Case> cases = {
        {"the local super dice left out", {4}, 2, "was a super dice the result does not list"},
        {"a local drawn roll listed", {3, 4, 6}, 5, "is listed as a super dice, which it was not"},
        {"a roll that never came", {3, 4, 7}, std::nullopt, "is not one of the 6 rolls announced"},
    };
    for (const Case& c : cases) {
        const auto verdict = dice.Verify({kSeed, kNonces, c.superDice});
        EXPECT_FALSE(verdict.passed) << c.what;
        EXPECT_EQ(verdict.failedRoll, c.failedRoll) << c.what;
        EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << c.what << ": " << verdict.reason;
    }
    // Roll 1 is the human's and roll 2 the computer's, so listing 2 fails at position 1.
    const auto computer = HonestMatch(1, 1).Verify({kSeed, kNonces, {2}});
    EXPECT_FALSE(computer.passed) << "a computer has no super dice";
    EXPECT_EQ(computer.failedRoll, 1U);
}

TEST(RefereedDice, TheRevealMustMatchTheCommitmentAndListTheLocalNonce) {
    const RefereedDice dice = HonestMatch(3, 1);
    struct Case {
        const char* what;
        RefereedDice::Reveal reveal;
        const char* reason;
    };
    std::string otherSeed = kSeed;
    // The seed keeps its length and stays valid hex, so it gets past the format check and fails on
    // the commitment.
    otherSeed.back() = '0';
    // Each case spoils one thing and leaves the rest right, so the reason found is the one meant.
    // The nonce "00" is valid hex but not the one set, while "xyz1" stands at seat 2, where the
    // local nonce check does not catch it.
    const std::vector<Case> cases = {
        {"another seed", {otherSeed, kNonces, {}}, "does not match the commitment"},
        {"a short seed", {kSeed.substr(2), kNonces, {}}, "not 64 hex digits"},
        {"the local nonce left out", {kSeed, {kNonces[1]}, {}}, "not in the revealed list"},
        {"the local nonce changed", {kSeed, {{0, "00"}, kNonces[1]}, {}}, "not in the revealed list"},
        {"a nonce that is no hex", {kSeed, {kNonces[0], {2, "xyz1"}}, {}}, "not hexadecimal"},
    };
    for (const Case& c : cases) {
        const auto verdict = dice.Verify(c.reveal);
        EXPECT_FALSE(verdict.passed) << c.what;
        EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << c.what << ": " << verdict.reason;
    }
}

}  // namespace
}  // namespace tiravel::testing
