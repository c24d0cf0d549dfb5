/*
 * Computes the rolls of one match from its seed, its id and the nonces of its human seats. The
 * constructors check their inputs and publish a commitment; nonces are then taken until the first
 * roll seals them, and rolls go on until the seed is revealed. Each stream counts its own rolls,
 * so a value doesn't depend on how the streams interleave.
 */
#include "server/realtime/MatchDice.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "server/Secrets.h"

namespace tiravel::server {
namespace {

rules::DiceSeed DrawnSeed() {
    rules::DiceSeed seed{};
    Secrets::RandomFill(seed);
    return seed;
}

}  // namespace

MatchDice::MatchDice(std::string matchId, std::set<int> humanSeats)
    : MatchDice(std::move(matchId), std::move(humanSeats), DrawnSeed()) {}

MatchDice::MatchDice(std::string matchId, std::set<int> humanSeats, const rules::DiceSeed& seed)
    : matchId_(std::move(matchId)), humanSeats_(std::move(humanSeats)), seed_(seed) {
    if (auto fault = rules::DiceInputsFault(matchId_, {})) {
        throw std::invalid_argument(*fault);
    }
    // The set is sorted, so its first and last seats bound the rest.
    if (!humanSeats_.empty() && (*humanSeats_.begin() < 0 || *humanSeats_.rbegin() > rules::kMaxDiceSeat)) {
        throw std::invalid_argument("a human seat outside 0 to " + std::to_string(rules::kMaxDiceSeat));
    }
    commitment_ = rules::DiceCommitment(matchId_, seed_);
}

std::optional<MatchDice::NonceRefusal> MatchDice::TakeNonce(int seat, std::span<const std::uint8_t> nonce) {
    if (!humanSeats_.contains(seat)) {
        return NonceRefusal::NotAHumanSeat;
    }
    if (sealed_) {
        return NonceRefusal::TooLate;
    }
    // Keeps `nonces_` in seat order whatever the order of arrival: with seats 0 and 2 present,
    // seat 1 stops at 2 and goes in before it.
    auto at = std::find_if(nonces_.begin(), nonces_.end(),
                           [&](const rules::DiceNonce& n) { return n.seat >= seat; });
    if (at != nonces_.end() && at->seat == seat) {
        return NonceRefusal::AlreadyGiven;
    }
    if (nonce.empty() || nonce.size() > rules::kMaxDiceNonceBytes) {
        return NonceRefusal::BadSize;
    }
    nonces_.insert(at, {seat, {nonce.begin(), nonce.end()}});
    return std::nullopt;
}

std::optional<rules::DiceRoll> MatchDice::NextRoll(rules::DiceStream stream) {
    if (revealed_) {
        return std::nullopt;
    }
    sealed_ = true;
    // Counted from 0 in each new object, so a rebuilt match has to draw its earlier rolls again to
    // reach the same index.
    const std::uint32_t index = nextIndex_[static_cast<std::size_t>(stream)]++;
    return rules::DiceRoll{stream, index, rules::DiceValue(matchId_, seed_, nonces_, stream, index)};
}

const rules::DiceSeed& MatchDice::RevealSeed() {
    revealed_ = true;
    return seed_;
}

}  // namespace tiravel::server
