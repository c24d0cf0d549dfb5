/*
 * Detects clients whose boards have drifted apart by comparing one digest per turn. TurnBegins
 * records this client's digest, settles the peers' digests that came early and sends its own to
 * the room. OnDigest compares at once when the turn is already known here, or holds the digest
 * until it begins. Differences are only logged and collected; the match goes on.
 */
#include "match/LockstepChecker.h"

#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "ludo/LudoGameController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "rules/Rules.h"

namespace tiravel {
namespace {

// Turns kept for a digest that has not been matched yet: clients are never that far apart.
constexpr int kTurnsKept = 64;

}  // namespace

int LockstepChecker::BoardDigest() {
    const auto& seats = GameManager::Instance().playerObjects;
    const LudoGameController* board = seats.empty() ? nullptr : LudoGameController::Of(*seats.front());
    return board != nullptr ? rules::BoardDigest(board->Match()) : 0;
}

void LockstepChecker::TurnBegins(int seat) {
    ++turn_;
    const int digest = BoardDigest();
    mine_[turn_] = {seat, digest};
    // Drops turns more than kTurnsKept back: at turn 100, turns 36 to 100 stay.
    mine_.erase(mine_.begin(), mine_.lower_bound(turn_ - kTurnsKept));
    // Peers that reached this turn first may have left several digests, hence the multimap.
    const auto [first, last] = theirs_.equal_range(turn_);
    for (auto it = first; it != last; ++it) {
        Compare(turn_, seat, digest, it->second);
    }
    theirs_.erase(first, last);
    if (IRealtimeClient* realtime = engine().services().realtime; realtime != nullptr && realtime->InRoom()) {
        realtime->RaiseEvent(kBoardDigestCode, BoardDigestEvent{turn_, seat, digest}.Encode());
    }
}

void LockstepChecker::OnDigest(const std::optional<BoardDigestEvent>& event, int peerSeat,
                               const std::string& sender) {
    if (!event || peerSeat < 0) {
        Log::Warn("Dropped a board digest from {}", sender);
        return;
    }
    const Digest theirs{peerSeat, event->digest};
    // At turn 10, digests for turns 11 to 74 are held; one further ahead, or for a past turn no
    // longer kept, is ignored, which bounds the map.
    if (const auto own = mine_.find(event->turn); own != mine_.end()) {
        Compare(event->turn, own->second.seat, own->second.value, theirs);
    } else if (event->turn > turn_ && event->turn <= turn_ + kTurnsKept) {
        theirs_.emplace(event->turn, theirs);
    }
}

void LockstepChecker::OnRefereeDiffers(const std::string& detail) {
    const auto own = mine_.find(turn_);
    // Before the first turn there is no own digest, so seat and value are recorded as 0.
    const Digest mine = own == mine_.end() ? Digest{} : own->second;
    Log::Error("Desync at turn {}: the server's board differs from mine ({}): {}", turn_, mine.value, detail);
    desyncs_.push_back({turn_, mine.seat, Desync::kRefereeSeat, mine.value, 0, detail});
}

void LockstepChecker::Compare(int turn, int seat, int mine, const Digest& theirs) {
    if (mine == theirs.value) {
        return;
    }
    Log::Error("Desync at turn {} (seat {}'s turn): my board digest {}, seat {}'s {}", turn, seat, mine,
               theirs.seat, theirs.value);
    desyncs_.push_back({turn, seat, theirs.seat, mine, theirs.value, {}});
}

}  // namespace tiravel
