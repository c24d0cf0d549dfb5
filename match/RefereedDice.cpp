/*
 * Keeps the rolls of a match in the order announced and checks them against the seed the server
 * reveals at the end. Verify turns the hex texts into evidence, makes sure the local nonce was
 * used, then settles which rolls were super dice. Only after that can the remaining rolls be
 * numbered in their human and computer streams and handed to rules::VerifyDice. The first fault
 * found ends the check with its reason.
 */
#include "match/RefereedDice.h"

#include <algorithm>
#include <array>

#include "platform/SecureRandom.h"

namespace tiravel {

namespace {

constexpr std::size_t kNonceBytes = 16;

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> FixedHex(std::string_view text) {
    // Text that is not hex and text of the wrong length both give nothing: N bytes need exactly 2
    // * N digits.
    const auto bytes = rules::ParseHex(text);
    if (!bytes || bytes->size() != N) {
        return std::nullopt;
    }
    std::array<std::uint8_t, N> fixed{};
    std::copy(bytes->begin(), bytes->end(), fixed.begin());
    return fixed;
}

// Whether the roll at `position` in the order announced is listed as a super dice.
bool ListedSuperDice(const std::vector<std::uint32_t>& superDice, std::size_t position) {
    // The list counts from 1 and positions from 0, so position 0 is looked up as 1.
    return std::ranges::find(superDice, position + 1) != superDice.end();
}

RefereedDice::Verdict Failed(std::string reason) {
    return {false, std::nullopt, std::move(reason)};
}

}  // namespace

RefereedDice::RefereedDice(std::string matchId, std::string commitment, int localSeat)
    : matchId_(std::move(matchId)), commitment_(std::move(commitment)), localSeat_(localSeat) {}

std::string RefereedDice::NewNonce() {
    return rules::HexText(SecureRandomBytes(kNonceBytes));
}

std::optional<std::uint32_t> RefereedDice::Record(const Roll& roll) {
    rolls_.push_back(roll);
    if (roll.superDice) {
        return std::nullopt;
    }
    // Human and computer rolls are counted apart: human, computer, human gives 0, 0, 1. Another
    // player's super dice is not known yet and takes a number here, which is why Verify counts
    // again from the revealed list.
    return roll.computer ? nextComputer_++ : nextHuman_++;
}

RefereedDice::Verdict RefereedDice::Verify(const Reveal& reveal) const {
    rules::DiceEvidence evidence;
    evidence.matchId = matchId_;
    const auto commitment = FixedHex<std::tuple_size_v<rules::Sha256Digest>>(commitment_);
    if (!commitment) {
        return Failed("the dice commitment \"" + commitment_ + "\" is not 64 hex digits");
    }
    evidence.commitment = *commitment;
    const auto seed = FixedHex<rules::kDiceSeedBytes>(reveal.seed);
    if (!seed) {
        return Failed("the revealed seed \"" + reveal.seed + "\" is not 64 hex digits");
    }
    evidence.seed = *seed;
    for (const Nonce& nonce : reveal.nonces) {
        auto bytes = rules::ParseHex(nonce.hex);
        if (!bytes) {
            return Failed("the nonce of seat " + std::to_string(nonce.seat) + " is not hexadecimal");
        }
        evidence.nonces.push_back({nonce.seat, std::move(*bytes)});
    }
    // Skipped for a client that watches or sent no nonce. Otherwise the same bytes must be listed
    // under this very seat; the nonce under another seat does not count.
    if (localSeat_ >= 0 && !localNonce_.empty()) {
        const auto sent = rules::ParseHex(localNonce_);
        const bool listed = std::ranges::any_of(evidence.nonces, [&](const rules::DiceNonce& nonce) {
            return nonce.seat == localSeat_ && sent && nonce.bytes == *sent;
        });
        if (!listed) {
            return Failed("the nonce this player sent (seat " + std::to_string(localSeat_) +
                          ") is not in the revealed list");
        }
    }
    if (auto fault = rules::DiceInputsFault(evidence.matchId, evidence.nonces)) {
        return Failed(*fault);
    }
    // Must come before the counting below: a roll wrongly listed or left out would shift the index
    // of the later rolls in its stream.
    if (auto fault = SuperDiceFault(reveal.superDice)) {
        return *fault;
    }
    const std::vector<std::optional<rules::DiceRoll>> streams = CountedStreams(reveal.superDice);
    // Maps a place in evidence.rolls back to its place in rolls_. With three rolls, the second a
    // super dice, it holds 0 and 2, so a failed roll 1 is reported as position 2.
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        if (streams[i]) {
            evidence.rolls.push_back(*streams[i]);
            positions.push_back(i);
        }
    }
    const rules::DiceVerdict verdict = rules::VerifyDice(evidence);
    if (verdict.Passed()) {
        return {true, std::nullopt, {}};
    }
    Verdict failed = Failed(verdict.reason);
    if (verdict.failedRoll) {
        failed.failedRoll = positions[*verdict.failedRoll];
    }
    return failed;
}

std::optional<RefereedDice::Verdict> RefereedDice::SuperDiceFault(
    const std::vector<std::uint32_t>& superDice) const {
    for (const std::uint32_t ordinal : superDice) {
        // Places count from 1, so with 5 rolls 1 to 5 are valid. A list that names a roll this
        // client never saw fails the check.
        if (ordinal == 0 || ordinal > rolls_.size()) {
            return Failed("super dice " + std::to_string(ordinal) + " is not one of the " +
                          std::to_string(rolls_.size()) + " rolls announced");
        }
    }
    for (std::size_t position = 0; position < rolls_.size(); ++position) {
        const Roll& roll = rolls_[position];
        // Another human's roll may be either; this client knows its own, and a computer has none.
        const bool known = roll.computer || roll.seat == localSeat_;
        // Works both ways: a known super dice must be listed, and a known ordinary roll must not
        // be. For a watcher, with no seat of its own, this leaves the computers' rolls.
        if (known && ListedSuperDice(superDice, position) != roll.superDice) {
            Verdict failed =
                Failed("roll " + std::to_string(position + 1) + " of seat " + std::to_string(roll.seat) +
                       (roll.superDice ? " was a super dice the result does not list"
                                       : " is listed as a super dice, which it was not"));
            failed.failedRoll = position;
            return failed;
        }
    }
    return std::nullopt;
}

std::vector<std::optional<rules::DiceRoll>> RefereedDice::CountedStreams(
    const std::vector<std::uint32_t>& superDice) const {
    // Holds one entry for each roll, so its positions match those of rolls_. Human, super dice,
    // human, computer becomes human 0, empty, human 1, computer 0.
    std::vector<std::optional<rules::DiceRoll>> streams;
    std::uint32_t human = 0;
    std::uint32_t computer = 0;
    for (std::size_t position = 0; position < rolls_.size(); ++position) {
        const Roll& roll = rolls_[position];
        if (ListedSuperDice(superDice, position)) {
            streams.emplace_back();
        } else if (roll.computer) {
            streams.push_back(rules::DiceRoll{rules::DiceStream::Computer, computer++, roll.value});
        } else {
            streams.push_back(rules::DiceRoll{rules::DiceStream::Human, human++, roll.value});
        }
    }
    return streams;
}

}  // namespace tiravel
