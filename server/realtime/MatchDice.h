#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "rules/DiceProof.h"

namespace tiravel::server {

// The dice of one refereed match, drawn so that every player can check them afterwards: the seed is drawn
// and committed to before any client's nonce is known, the nonces are fixed at the first roll, and the seed
// is revealed at the end (docs/protocol.md, "Verifiable dice").
class MatchDice {
  public:
    enum class NonceRefusal {
        NotAHumanSeat,  // a computer's seat, or no seat of this match
        AlreadyGiven,   // each seat gives one nonce; the first stands
        BadSize,        // 1 to rules::kMaxDiceNonceBytes bytes
        TooLate,        // the first roll has fixed the nonces
    };

    // Draws the seed from the CSPRNG. `matchId` holds 1 to rules::kMaxMatchIdBytes bytes and `humanSeats`
    // seats 0 to rules::kMaxDiceSeat (std::invalid_argument otherwise): both are the server's own.
    MatchDice(std::string matchId, std::set<int> humanSeats);
    // The dice of a match under way whose seed was drawn before: a restarted server rebuilds them so.
    MatchDice(std::string matchId, std::set<int> humanSeats, const rules::DiceSeed& seed);
    MatchDice(const MatchDice&) = delete;
    MatchDice& operator=(const MatchDice&) = delete;

    const std::string& MatchId() const { return matchId_; }
    // SHA-256 of the match id and the seed, to publish before any nonce is taken.
    const rules::Sha256Digest& Commitment() const { return commitment_; }

    // Takes a human seat's nonce; nothing when taken, else why not (a refused nonce changes nothing).
    std::optional<NonceRefusal> TakeNonce(int seat, std::span<const std::uint8_t> nonce);
    bool HasEveryNonce() const { return nonces_.size() == humanSeats_.size(); }
    // The nonces taken, by seat: once the first roll is drawn, those every roll uses.
    const std::vector<rules::DiceNonce>& Nonces() const { return nonces_; }

    // The next roll of `stream`; the first roll fixes the nonces. Nothing once the seed is revealed, since
    // anyone could then compute the roll in advance.
    std::optional<rules::DiceRoll> NextRoll(rules::DiceStream stream);

    // The seed for the server's own safekeeping (the match's record keeps it apart): never sent before
    // RevealSeed.
    const rules::DiceSeed& SecretSeed() const { return seed_; }

    // Ends the drawing and gives the seed, so that the match's rolls can be checked.
    const rules::DiceSeed& RevealSeed();
    bool Revealed() const { return revealed_; }

  private:
    std::string matchId_;
    std::set<int> humanSeats_;
    rules::DiceSeed seed_{};
    rules::Sha256Digest commitment_{};
    std::vector<rules::DiceNonce> nonces_;
    std::array<std::uint32_t, 2> nextIndex_{};  // by stream
    bool sealed_ = false;
    bool revealed_ = false;
};

}  // namespace tiravel::server
