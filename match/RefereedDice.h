#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rules/DiceProof.h"

namespace tiravel {

// The dice of a refereed match as this client saw them, and their check once the server reveals its seed:
// the match id and commitment published at the start, the nonce this client sent, every roll announced in
// the room in its order, then the seed and the nonce list of the result.
//
// A super dice is the player's own choice and takes no roll index. This client knows its own; another
// player's is announced like any roll, so the result lists where every super dice came among the rolls.
// A listed roll must be a human seat's (and the local seat's only when it asked for one); every other
// roll must be its stream's next roll exactly.
class RefereedDice {
  public:
    struct Roll {
        int seat = 0;
        int value = 0;
        bool computer = false;
        bool superDice = false;  // the local player's super dice
    };
    struct Nonce {
        int seat = 0;
        std::string hex;
    };
    struct Reveal {
        std::string seed;  // 64 hex digits
        std::vector<Nonce> nonces;
        std::vector<std::uint32_t> superDice;  // places among rolls(), counted from 1
    };
    struct Verdict {
        bool passed = false;
        // The position in rolls() of the roll at fault, when one is.
        std::optional<std::size_t> failedRoll;
        std::string reason;
    };

    // `localSeat` -1: this client holds no seat (it watches).
    RefereedDice(std::string matchId, std::string commitment, int localSeat);

    // 16 bytes from the platform's CSPRNG, as 32 hex digits: the local seat's nonce.
    static std::string NewNonce();
    void SetLocalNonce(std::string hex) { localNonce_ = std::move(hex); }

    // Records a roll as it is announced; gives its index in its stream as this client counts it, or
    // nothing for the local player's super dice.
    std::optional<std::uint32_t> Record(const Roll& roll);

    Verdict Verify(const Reveal& reveal) const;

    const std::string& matchId() const { return matchId_; }
    const std::string& commitment() const { return commitment_; }
    const std::string& localNonce() const { return localNonce_; }
    const std::vector<Roll>& rolls() const { return rolls_; }

  private:
    // What is wrong with the list of super dice for the rolls this client saw, or nothing.
    std::optional<Verdict> SuperDiceFault(const std::vector<std::uint32_t>& superDice) const;
    // Every roll but super dice, each stream counted in order, as the rolls came.
    std::vector<std::optional<rules::DiceRoll>> CountedStreams(
        const std::vector<std::uint32_t>& superDice) const;

    std::string matchId_;
    std::string commitment_;
    int localSeat_ = -1;
    std::string localNonce_;
    std::vector<Roll> rolls_;
    std::uint32_t nextHuman_ = 0;
    std::uint32_t nextComputer_ = 0;
};

}  // namespace tiravel
