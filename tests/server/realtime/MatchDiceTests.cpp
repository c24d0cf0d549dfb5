/*
 * Follows the dice of one match through their life: a commitment to a secret seed is published,
 * the human seats hand in nonces, rolls are drawn from two separately counted streams, and the
 * seed is revealed so that the rolls can be checked. The tests pin down what each step closes,
 * since the first roll ends the taking of nonces and the reveal ends the rolling. They also cover
 * the seed being new for each match and the ids and seats that the constructor refuses.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "server/realtime/MatchDice.h"

namespace tiravel::server {
namespace {

using rules::DiceStream;

std::vector<std::uint8_t> Nonce(std::size_t size, std::uint8_t fill = 0x5a) {
    return std::vector<std::uint8_t>(size, fill);
}

TEST(MatchDiceTest, AWholeMatchChecksAgainstTheCommitmentPublishedBeforeTheNonces) {
    MatchDice dice("m-whole", {0, 2});
    const rules::Sha256Digest published = dice.Commitment();
    EXPECT_FALSE(dice.HasEveryNonce());
    // Seat 2 goes first on purpose, so that the later check can tell seat order from order of
    // arrival.
    EXPECT_EQ(dice.TakeNonce(2, Nonce(16, 0x22)), std::nullopt);
    EXPECT_EQ(dice.TakeNonce(0, Nonce(16, 0x11)), std::nullopt);
    EXPECT_TRUE(dice.HasEveryNonce());

    rules::DiceEvidence evidence{dice.MatchId(), published, {}, dice.Nonces(), {}};
    // Every third roll is the computer's, so it gets 10 rolls (0 to 9) and the human stream 20 (0
    // to 19); the last one, i = 29, is human and has index 19.
    for (int i = 0; i < 30; ++i) {
        std::optional<rules::DiceRoll> roll =
            dice.NextRoll(i % 3 == 0 ? DiceStream::Computer : DiceStream::Human);
        ASSERT_TRUE(roll.has_value());
        EXPECT_GE(roll->value, 1);
        EXPECT_LE(roll->value, 6);
        evidence.rolls.push_back(*roll);
    }
    // The value is compared with itself, so this checks only the stream and the index.
    EXPECT_EQ(evidence.rolls[0], (rules::DiceRoll{DiceStream::Computer, 0, evidence.rolls[0].value}));
    EXPECT_EQ(evidence.rolls[1].index, 0u) << "the human stream counts from 0 apart from the computer's";
    EXPECT_EQ(evidence.rolls[29].index, 19u);
    evidence.seed = dice.RevealSeed();

    EXPECT_EQ(evidence.nonces, (std::vector<rules::DiceNonce>{{0, Nonce(16, 0x11)}, {2, Nonce(16, 0x22)}}))
        << "nonces by seat, whatever order they came in";
    const rules::DiceVerdict verdict = rules::VerifyDice(evidence);
    EXPECT_TRUE(verdict.Passed()) << verdict.reason;
}

TEST(MatchDiceTest, ANonceIsTakenOnceFromEachHumanSeatWithinItsSizeAndBeforeTheFirstRoll) {
    using Refusal = MatchDice::NonceRefusal;
    MatchDice dice("m-nonces", {0, 2, 3});
    struct Offer {
        int seat;
        std::vector<std::uint8_t> nonce;
        std::optional<Refusal> refusal;
    };
    // All offers go to the same MatchDice, so their order matters: the two wrongly sized nonces
    // must leave seat 0 free to give a good one, and only after that is another refused as
    // AlreadyGiven.
    const std::vector<Offer> offers = {
        {1, Nonce(16), Refusal::NotAHumanSeat},  // a computer's seat
        {4, Nonce(16), Refusal::NotAHumanSeat},
        {-1, Nonce(16), Refusal::NotAHumanSeat},
        {0, Nonce(0), Refusal::BadSize},
        {0, Nonce(rules::kMaxDiceNonceBytes + 1), Refusal::BadSize},
        {0, Nonce(rules::kMaxDiceNonceBytes, 0x01), std::nullopt},
        {0, Nonce(8, 0x02), Refusal::AlreadyGiven},
        {3, Nonce(1, 0x03), std::nullopt},
    };
    for (const Offer& offer : offers) {
        EXPECT_EQ(dice.TakeNonce(offer.seat, offer.nonce), offer.refusal)
            << "seat " << offer.seat << ", " << offer.nonce.size() << " bytes";
    }
    ASSERT_TRUE(dice.NextRoll(DiceStream::Human).has_value());
    // Seat 2 is human, has given nothing and offers a valid size, which leaves the roll just drawn
    // as the only ground for refusal.
    EXPECT_EQ(dice.TakeNonce(2, Nonce(16)), Refusal::TooLate) << "the first roll fixed the nonces";
    EXPECT_FALSE(dice.HasEveryNonce());
    EXPECT_EQ(dice.Nonces(), (std::vector<rules::DiceNonce>{{0, Nonce(rules::kMaxDiceNonceBytes, 0x01)},
                                                            {3, Nonce(1, 0x03)}}))
        << "only what was taken, the first nonce of seat 0 standing";
}

TEST(MatchDiceTest, NoRollIsDrawnOnceTheSeedIsRevealed) {
    MatchDice dice("m-reveal", {0});
    ASSERT_TRUE(dice.NextRoll(DiceStream::Computer).has_value());
    dice.RevealSeed();
    EXPECT_TRUE(dice.Revealed());
    EXPECT_EQ(dice.NextRoll(DiceStream::Human), std::nullopt);
    EXPECT_EQ(dice.NextRoll(DiceStream::Computer), std::nullopt);
}

TEST(MatchDiceTest, EveryMatchDrawsASeedOfItsOwnThatItsCommitmentHolds) {
    // Both have the same id and seats, so only the seeds can make the commitments differ.
    MatchDice first("m-same", {0});
    MatchDice second("m-same", {0});
    EXPECT_NE(first.Commitment(), second.Commitment());
    EXPECT_EQ(rules::DiceCommitment("m-same", first.RevealSeed()), first.Commitment());
    EXPECT_NE(first.RevealSeed(), second.RevealSeed());
}

TEST(MatchDiceTest, AMatchIdOrSeatTheDiceCannotEncodeIsRefusedAtTheStart) {
    EXPECT_THROW(MatchDice("", {0}), std::invalid_argument);
    EXPECT_THROW(MatchDice(std::string(rules::kMaxMatchIdBytes + 1, 'm'), {0}), std::invalid_argument);
    EXPECT_THROW(MatchDice("m-seats", {-1, 0}), std::invalid_argument);
    EXPECT_THROW(MatchDice("m-seats", {0, rules::kMaxDiceSeat + 1}), std::invalid_argument);
    // The longest id and the highest seat still pass, which places each limit exactly.
    EXPECT_NO_THROW(MatchDice(std::string(rules::kMaxMatchIdBytes, 'm'), {0, rules::kMaxDiceSeat}));
}

}  // namespace
}  // namespace tiravel::server
