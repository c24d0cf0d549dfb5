#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/services/EventSubscription.h"

namespace tiravel {

// A client whose board differs from another's at a turn.
struct Desync {
    int turn = 0;
    int seat = 0;      // the seat whose turn began
    int peerSeat = 0;  // the seat of the client that sent the other digest
    int mine = 0;
    int theirs = 0;
};

// Checks that every client plays the same match: at each turn's beginning it sends a digest of the board
// (every pawn's seat, index, position and pair link) and compares the digests the other clients send with
// its own for the same turn. A difference is logged with both digests, the turn and the seats, and kept.
class LockstepChecker : public Behaviour {
  public:
    // The board's digest from the seats of GameManager: 31 bits, so it travels as a plain decimal.
    static int BoardDigest();
    // The match flow calls it when the turn of `seat` begins.
    void TurnBegins(int seat);
    const std::vector<Desync>& desyncs() const { return desyncs_; }

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    struct Digest {
        int seat = 0;
        int value = 0;
    };
    void OnEvent(std::uint8_t code, const EventContent& content, int sender);
    void Compare(int turn, int seat, int mine, const Digest& theirs);
    int SeatOfSender(int sender) const;

    EventSubscription events_;
    int turn_ = 0;
    std::map<int, Digest> mine_;
    std::multimap<int, Digest> theirs_;
    std::vector<Desync> desyncs_;
};

}  // namespace tiravel
