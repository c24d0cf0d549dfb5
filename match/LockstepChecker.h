#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/MatchEvents.h"
#include "platform/Behaviour.h"

namespace tiravel {

// A client whose board differs from another's at a turn.
struct Desync {
    int turn = 0;
    int seat = 0;      // the seat whose turn began
    int peerSeat = 0;  // the seat of the client that sent the other digest; kRefereeSeat: the server
    int mine = 0;
    int theirs = 0;      // unknown (0) when the server's refusal told it only in its detail
    std::string detail;  // the server's words, for a board the referee found different
    static constexpr int kRefereeSeat = -1;
};

// Checks that every client plays the same match: at each turn's beginning it sends a digest of the board
// (every pawn's seat, index, position and pair link) and compares the digests the other clients send with
// its own for the same turn. A difference is logged with both digests, the turn and the seats, and kept.
class LockstepChecker : public Behaviour {
  public:
    // The digest of the match the board's rules keep: 31 bits, so it travels as a plain decimal.
    static int BoardDigest();
    // The match flow calls it when the turn of `seat` begins.
    void TurnBegins(int seat);
    // A match entered while it runs: `turns` turns have begun before this client's first.
    void ResumeAfter(int turns) { turn_ = turns; }
    // Another client's digest (nothing when it did not decode), from the human seat `peerSeat` (-1: none)
    // of the room member `sender`; the match's turn events hand it over.
    void OnDigest(const std::optional<BoardDigestEvent>& event, int peerSeat, const std::string& sender);
    // The server that referees the room found this client's board of its current turn different from its
    // own (its refusal BoardDiffers, whose detail names the seat and both digests).
    void OnRefereeDiffers(const std::string& detail);
    const std::vector<Desync>& desyncs() const { return desyncs_; }
    // The turns begun so far: the number of the current turn, counted from 1 at the first.
    int turn() const { return turn_; }

  private:
    struct Digest {
        int seat = 0;
        int value = 0;
    };
    void Compare(int turn, int seat, int mine, const Digest& theirs);

    int turn_ = 0;
    std::map<int, Digest> mine_;
    std::multimap<int, Digest> theirs_;
    std::vector<Desync> desyncs_;
};

}  // namespace tiravel
