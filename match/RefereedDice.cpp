#include "match/RefereedDice.h"

#include <algorithm>
#include <array>

#include "platform/SecureRandom.h"

namespace tiravel {

namespace {

constexpr std::size_t kNonceBytes = 16;

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> FixedHex(std::string_view text) {
    const auto bytes = rules::ParseHex(text);
    if (!bytes || bytes->size() != N) {
        return std::nullopt;
    }
    std::array<std::uint8_t, N> fixed{};
    std::copy(bytes->begin(), bytes->end(), fixed.begin());
    return fixed;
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
    // When no reading of the stream fits, the plain count names the first roll at fault.
    const auto read = ReadStreams(evidence.seed, evidence.nonces);
    const std::vector<std::optional<rules::DiceRoll>> streams = read ? *read : CountedStreams();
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

std::vector<std::optional<rules::DiceRoll>> RefereedDice::CountedStreams() const {
    std::vector<std::optional<rules::DiceRoll>> streams;
    std::uint32_t human = 0;
    std::uint32_t computer = 0;
    for (const Roll& roll : rolls_) {
        if (roll.superDice) {
            streams.emplace_back();
        } else if (roll.computer) {
            streams.push_back(rules::DiceRoll{rules::DiceStream::Computer, computer++, roll.value});
        } else {
            streams.push_back(rules::DiceRoll{rules::DiceStream::Human, human++, roll.value});
        }
    }
    return streams;
}

// reach[i][k]: the first i human rolls can be read with k indices taken. A roll takes the next index when
// its value is the seed's; another human's may instead be his super dice and take none.
std::optional<std::vector<std::optional<rules::DiceRoll>>> RefereedDice::ReadStreams(
    const rules::DiceSeed& seed, const std::vector<rules::DiceNonce>& nonces) const {
    std::vector<std::size_t> human;
    for (std::size_t i = 0; i < rolls_.size(); ++i) {
        if (!rolls_[i].computer && !rolls_[i].superDice) {
            human.push_back(i);
        }
    }
    const std::size_t count = human.size();
    std::vector<int> drawn(count);
    for (std::size_t k = 0; k < count; ++k) {
        drawn[k] =
            rules::DiceValue(matchId_, seed, nonces, rules::DiceStream::Human, static_cast<std::uint32_t>(k));
    }
    std::vector<std::vector<char>> reach(count + 1, std::vector<char>(count + 1, 0));
    reach[0][0] = 1;
    for (std::size_t i = 0; i < count; ++i) {
        const Roll& roll = rolls_[human[i]];
        for (std::size_t k = 0; k <= i; ++k) {
            if (reach[i][k] == 0) {
                continue;
            }
            if (roll.value == drawn[k]) {
                reach[i + 1][k + 1] = 1;
            }
            if (MaySkipIndex(roll)) {
                reach[i + 1][k] = 1;
            }
        }
    }
    const auto last = std::find(reach[count].rbegin(), reach[count].rend(), 1);
    if (last == reach[count].rend()) {
        return std::nullopt;
    }
    std::vector<std::optional<rules::DiceRoll>> streams = CountedStreams();
    std::size_t taken = static_cast<std::size_t>(reach[count].rend() - last) - 1;
    for (std::size_t i = count; i-- > 0;) {
        const Roll& roll = rolls_[human[i]];
        if (taken > 0 && reach[i][taken - 1] != 0 && roll.value == drawn[taken - 1]) {
            --taken;
            streams[human[i]] =
                rules::DiceRoll{rules::DiceStream::Human, static_cast<std::uint32_t>(taken), roll.value};
        } else {
            streams[human[i]].reset();  // read as that player's super dice
        }
    }
    return streams;
}

}  // namespace tiravel
