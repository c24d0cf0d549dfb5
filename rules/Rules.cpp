/*
 * Plays a match on a plain MatchState: judges which pawns a roll may move, carries the move out,
 * hands on turns and finishing places, and picks moves for computer seats. A turn goes from
 * BeginTurn to Roll, then ApplyMove with the same roll, then another Roll or PassTurn; the results
 * tell the caller which, and the caller makes the call. CanMove is the single test behind the
 * movable list, ApplyMove and Stalemate. Mover makes the changes, keeps positions and square lists
 * in step, and records events in the order they happen.
 */
#include "rules/Rules.h"

#include <algorithm>

namespace tiravel::rules {
namespace {

// The scores a computer player gives its moves, best first.
namespace Score {
// ChooseComputerMove only compares these, so their order counts and not the distances between
// them.
constexpr int Home = 1000;
constexpr int JoinOwnPawn = 700;
constexpr int QuickAfterCapture = 500;
constexpr int LandOnOpponent = 500;
constexpr int ReachProtected = 400;
constexpr int Enter = 300;
constexpr int Ordinary = 0;
// Below Ordinary, so a pawn stays on its protected square while another movable pawn scores 0 or
// more.
constexpr int LeaveProtected = -100;
}  // namespace Score

// The 32-bit FNV-1a offset basis and prime.
constexpr std::uint32_t kFnvOffset = 2166136261u;
constexpr std::uint32_t kFnvPrime = 16777619u;
// Clears the top bit, so the digest is never negative as an int.
constexpr std::uint32_t kDigestMask = 0x7fffffffu;

bool InPair(const PawnState& pawn) {
    return pawn.partner != kNoPawn;
}

// CanMove refuses odd rolls for a pair, so the halving loses nothing in a legal move: a 6 takes
// both pawns 3 squares on.
int StepsFor(const PawnState& pawn, int roll) {
    return InPair(pawn) ? roll / 2 : roll;  // a pair moves half the roll, each pawn
}

const PawnState& PawnAt(const MatchState& state, PawnId id) {
    return state.Pawn(id.seat, id.pawn);
}

// Two or more pawns of which the oldest is in a pair: nobody single passes or lands here.
bool HoldsBlockade(const MatchState& state, const SquarePawns& square) {
    return square.count >= 2 && InPair(PawnAt(state, square.pawns[0]));
}

// Appending keeps the oldest pawn at index 0, where HoldsBlockade looks. The array has room for
// all 16 pawns of a match.
void AddPawn(SquarePawns& square, PawnId pawn) {
    square.pawns[static_cast<std::size_t>(square.count++)] = pawn;
}

// Removes the pawn and keeps the others in arrival order; the freed slot is cleared so that equal boards
// compare equal.
void RemovePawn(SquarePawns& square, PawnId pawn) {
    const auto end = square.pawns.begin() + square.count;
    const auto found = std::find(square.pawns.begin(), end, pawn);
    if (found == end) {
        return;
    }
    // Of A, B, C, removing A leaves B, C, C; the last slot is then emptied.
    std::copy(found + 1, end, found);
    square.pawns[static_cast<std::size_t>(--square.count)] = PawnId{};
}

bool Stands(const SquarePawns& square, PawnId pawn) {
    const auto standing = square.Standing();
    return std::find(standing.begin(), standing.end(), pawn) != standing.end();
}

// Feeds the four bytes lowest first by shifting, so the result does not depend on the machine's
// byte order. A -1 goes in as four bytes of 255.
void Mix(std::uint32_t& hash, int value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        hash ^= (bits >> shift) & 0xffu;
        hash *= kFnvPrime;
    }
}

// The entry after the counter, wrapping round: with 100 entries, counter 0 gives entry 1 and
// counter 99 gives entry 0. The length must not be 0; both callers test that first.
int SequenceEntry(const MatchState& state) {
    return (state.computerCounter + 1) % state.computerSequenceLength;
}

// Carries out one move and its arrival on the state; the events go to the result.
class Mover {
  public:
    Mover(MatchState& state, MoveResult& result) : state_(state), result_(result) {}

    // The order is position, then square list, then Arrive: SquareOf reads the new position, and
    // MeetOthers judges a square the mover already stands on. The move is not tested here;
    // ApplyMove has asked CanMove before.
    void Move(int seat, int pawn, int roll) {
        PawnState& self = state_.Pawn(seat, pawn);
        if (self.position == kYard) {
            Walk(seat, pawn, 0);
            AddPawn(SquareOf(seat, pawn), Id(seat, pawn));
            Arrive(seat, pawn, kNoPawn);
            return;
        }
        const int steps = StepsFor(self, roll);
        if (!InPair(self)) {
            Walk(seat, pawn, self.position + steps);
            AddPawn(SquareOf(seat, pawn), Id(seat, pawn));
            Arrive(seat, pawn, kNoPawn);
            return;
        }
        // The partner sets off first; the two take the square together in pawn order.
        const int partner = self.partner;
        Walk(seat, partner, self.position + steps);
        Walk(seat, pawn, self.position + steps);
        SquarePawns& square = SquareOf(seat, pawn);
        AddPawn(square, Id(seat, std::min(pawn, partner)));
        AddPawn(square, Id(seat, std::max(pawn, partner)));
        // Read before Arrive, which may split the pair and clear the flag. The main pawn is the
        // one that arrives, whichever of the two was chosen to move.
        const bool main = self.mainInPair;
        Arrive(seat, main ? pawn : partner, main ? partner : pawn);
    }

    // Back to the yard, with the partner; `by` the capturing seat or kNoPawn.
    void ToYard(int seat, int pawn, int by) {
        PawnState& self = state_.Pawn(seat, pawn);
        // Must come before the position changes, because SquareOf finds the square through it.
        RemovePawn(SquareOf(seat, pawn), Id(seat, pawn));
        const int from = self.position;
        self.position = kYard;
        Add({EventKind::Captured, Narrow(seat), Narrow(pawn), Narrow(from), kYard, Narrow(by)});
        result_.captures += by != kNoPawn ? 1 : 0;
        if (self.partner != kNoPawn) {
            const int partner = self.partner;
            // The partner's link is cut before the recursive call, so that call does not come back
            // to this pawn. A captured pair counts as two captures.
            Link(seat, partner, kNoPawn, false);
            ToYard(seat, partner, by);
        }
        Link(seat, pawn, kNoPawn, false);
    }

  private:
    static PawnId Id(int seat, int pawn) { return {Narrow(seat), Narrow(pawn)}; }
    static std::int8_t Narrow(int value) { return static_cast<std::int8_t>(value); }

    // Only for a pawn on its path: in the yard SquareAt gives -1, which is no index into the
    // squares.
    SquarePawns& SquareOf(int seat, int pawn) {
        return state_.Square(SquareAt(state_, seat, state_.Pawn(seat, pawn).position));
    }

    void Add(const MatchEvent& event) { result_.events[static_cast<std::size_t>(result_.count++)] = event; }

    // Leaves the square it stands on (none from the yard) for the target.
    void Walk(int seat, int pawn, int target) {
        PawnState& self = state_.Pawn(seat, pawn);
        const int from = self.position;
        if (from != kYard) {
            RemovePawn(SquareOf(seat, pawn), Id(seat, pawn));
        }
        self.position = Narrow(target);
        Add({EventKind::Moved, Narrow(seat), Narrow(pawn), Narrow(from), Narrow(target), kNoPawn});
    }

    // Sets one side only, so callers link or unlink both pawns. An event is recorded only when the
    // partner changes, which keeps repeated unlinking silent.
    void Link(int seat, int pawn, int partner, bool main) {
        PawnState& self = state_.Pawn(seat, pawn);
        const bool changed = self.partner != partner;
        self.partner = Narrow(partner);
        self.mainInPair = main;
        if (changed) {
            Add({EventKind::Paired, Narrow(seat), Narrow(pawn), kYard, kYard, Narrow(partner)});
        }
    }

    // The pawn's arrival, for its partner too when the two walked together (kNoPawn: alone).
    void Arrive(int seat, int pawn, int partnerWalking) {
        const PawnState& self = state_.Pawn(seat, pawn);
        const int squareId = SquareAt(state_, seat, self.position);
        if (IsProtectedSquare(squareId)) {
            if (InPair(self)) {
                // Copied first, since self is a reference and the next line clears its partner.
                const int partner = self.partner;
                Link(seat, pawn, kNoPawn, false);
                Link(seat, partner, kNoPawn, false);
            }
        } else {
            MeetOthers(seat, pawn, state_.Square(squareId));
        }
        // Homes are protected squares, so a pair has been split by now; partnerWalking is what
        // still tells that two pawns arrived.
        if (self.position == kHomePosition) {
            ReachHome(seat, pawn, partnerWalking);
            return;
        }
        // The flag is set either by Roll for the entering roll or by a capture in MeetOthers just
        // above.
        result_.after = state_.anotherRoll ? AfterMove::AnotherRoll : AfterMove::TurnEnds;
    }

    // From the most recent arrival to the oldest; the arriving pawn is the last one and is skipped.
    void MeetOthers(int seat, int pawn, SquarePawns& square) {
        const bool pairs = state_.mode == Mode::Master;
        // A copy to walk through, because ToYard takes pawns off the live square during the loop.
        const SquarePawns before = square;
        for (int i = before.count - 1; i >= 0; --i) {
            const PawnId other = before.pawns[static_cast<std::size_t>(i)];
            // Capturing one pawn of a pair removes its partner too; the copy still lists that
            // partner, so the live square is asked.
            if (other == Id(seat, pawn) || !Stands(square, other)) {
                continue;
            }
            if (other.seat == seat) {
                // A pawn already in a pair is never paired again: a third pawn of the seat stays single.
                if (pairs && !InPair(state_.Pawn(seat, pawn)) && !InPair(PawnAt(state_, other))) {
                    Link(seat, pawn, other.pawn, true);
                    Link(seat, other.pawn, pawn, false);
                }
                continue;
            }
            const auto standing = square.Standing();
            // Outside Master, two pawns of one seat shield each other. If seat 0 lands on two
            // pawns of seat 1 and one of seat 2, only the pawn of seat 2 goes to its yard.
            const auto ofThatSeat = std::count_if(standing.begin(), standing.end(),
                                                  [&](PawnId p) { return p.seat == other.seat; });
            if (ofThatSeat == 1 || pairs) {
                state_.anotherRoll = true;  // a capture rolls again
                // Opens the home lock for this seat; no later rule closes it again.
                state_.Seat(seat).canEnterHome = true;
                ToYard(other.seat, other.pawn, seat);
            }
        }
    }

    void ReachHome(int seat, int pawn, int partnerWalking) {
        int arriving = 0;
        // A pawn arriving alone gives -1 and itself, and the -1 is skipped. Pawns 3 and 1 together
        // are announced as 1, then 3.
        for (const int home : {std::min(pawn, partnerWalking), std::max(pawn, partnerWalking)}) {
            if (home != kNoPawn) {
                Add({EventKind::Home, Narrow(seat), Narrow(home), kHomePosition, kHomePosition, kNoPawn});
                ++arriving;
            }
        }
        SeatState& mover = state_.Seat(seat);
        mover.finishedPawns = Narrow(mover.finishedPawns + arriving);
        // Quick ends for a seat with its first pawn home, the other modes with all four.
        const int needed = state_.mode == Mode::Quick ? 1 : kPawnsPerSeat;
        if (mover.finishedPawns < needed) {
            state_.anotherRoll = true;  // reaching home rolls again
            result_.after = AfterMove::AnotherRoll;
            return;
        }
        // A finished seat does not roll again, even if a six brought the pawn home.
        state_.anotherRoll = false;
        AnnouncePlace(seat, TakePlace(state_, seat));
        result_.after = AfterMove::SeatFinished;
        // Once one seat is left it takes the next place without playing on. With none left, as in
        // a match of one seat, PlaceLastSeat gives kNoPawn and the match is over all the same.
        if (SeatsPlaying(state_) <= 1) {
            if (const int last = PlaceLastSeat(state_); last != kNoPawn) {
                AnnouncePlace(last, state_.placeCount);
            }
            result_.after = AfterMove::MatchOver;
        }
    }

    void AnnouncePlace(int seat, int place) {
        Add({EventKind::Finished, Narrow(seat), kNoPawn, kYard, kYard, Narrow(place)});
    }

    MatchState& state_;
    MoveResult& result_;
};

}  // namespace

// Gives -1 for the yard and for positions past the home. Callers test the position before using
// the result as a square index.
int SquareAt(const MatchState& state, int seat, int position) {
    if (position < 0 || position >= kPathLength) {
        return -1;
    }
    return kPathSquares[static_cast<std::size_t>(state.Seat(seat).place)][static_cast<std::size_t>(position)];
}

// Looks at the board and the roll only, not at whose turn it is or whether the seat still plays.
bool CanMove(const MatchState& state, int seat, int pawn, int roll) {
    const PawnState& self = state.Pawn(seat, pawn);
    if (roll < 1) {
        return false;
    }
    // The start square needs no blockade test: it is protected, and Arrive splits pairs there.
    if (self.position == kYard) {
        return roll == kEnteringRoll;
    }
    if (InPair(self) && roll % 2 != 0) {
        return false;
    }
    const int target = self.position + StepsFor(self, roll);
    if (target < kPathLength) {
        const SquarePawns& square = state.Square(SquareAt(state, seat, target));
        if (square.count == 2 && HoldsBlockade(state, square)) {
            // Only a pair may land on a pair, and only on another seat's.
            return InPair(self) && square.pawns[0].seat != seat;
        }
    }
    // Starts one square ahead, so a pair is not stopped by the blockade it forms itself. The bound
    // on p keeps SquareAt from giving -1 when the roll overshoots.
    for (int p = self.position + 1; p <= target && p < kPathLength; ++p) {
        if (HoldsBlockade(state, state.Square(SquareAt(state, seat, p)))) {
            return false;
        }
    }
    // Home needs an exact roll: from 54 a lone pawn may move 2 to reach 56, but a 3 would make 57
    // and is refused.
    if (self.position == kHomePosition || target > kHomePosition) {
        return false;
    }
    // The limit is 56 - 6 = 50, the last track square. From 48 a 2 is open to a lone pawn, while a
    // 3 enters the home column and needs an open lock.
    if (target <= kHomePosition - kHomeStretch) {
        return true;
    }
    return !state.homeLock || state.Seat(seat).canEnterHome;
}

Movable MovablePawns(const MatchState& state, int seat, int roll) {
    Movable movable;
    for (int pawn = 0; pawn < kPawnsPerSeat; ++pawn) {
        if (CanMove(state, seat, pawn, roll)) {
            movable.pawns[static_cast<std::size_t>(movable.count++)] = static_cast<std::int8_t>(pawn);
        }
    }
    return movable;
}

// Gives the pawn when there is nothing to choose: a single movable pawn, or two that form one
// pair. Otherwise, and for an empty list, it gives kNoPawn.
int ForcedMove(const MatchState& state, int seat, const Movable& movable) {
    if (movable.count == 1) {
        return movable.pawns[0];
    }
    if (movable.count != 2) {
        return kNoPawn;
    }
    const int last = movable.pawns[1];
    const PawnState& lastPawn = state.Pawn(seat, last);
    if (lastPawn.partner != movable.pawns[0]) {
        return kNoPawn;
    }
    // The pair can only move together: the pawn that is not the main one starts the move.
    return lastPawn.mainInPair ? lastPawn.partner : last;
}

// Judges the roll for the current seat and moves nothing. It overwrites anotherRoll, so an extra
// roll earned by the previous move is used up here.
RollResult Roll(MatchState& state, int roll) {
    RollResult result;
    if (roll == kEnteringRoll) {
        state.anotherRoll = true;
        if (++state.sixes == kSixesForfeiting) {
            // The movable list is not worked out in this case. The count of sixes stays until
            // BeginTurn clears it, so the caller must pass the turn.
            state.anotherRoll = false;  // the third six of a turn is forfeited with the turn
            result.outcome = RollOutcome::Forfeited;
            return result;
        }
    } else {
        state.sixes = 0;
        state.anotherRoll = false;
    }
    result.movable = MovablePawns(state, state.current, roll);
    result.outcome = result.movable.Empty() ? RollOutcome::NoMove : RollOutcome::Choose;
    return result;
}

// Plays for the current seat. A refused move leaves the state untouched and returns the result as
// it was created. The roll is not stored in the state, so the caller must hand over the one given
// to Roll.
MoveResult ApplyMove(MatchState& state, int pawn, int roll) {
    MoveResult result;
    const int seat = state.current;
    if (pawn < 0 || pawn >= kPawnsPerSeat || !CanMove(state, seat, pawn, roll)) {
        return result;
    }
    Mover(state, result).Move(seat, pawn, roll);
    return result;
}

MoveResult SendToYard(MatchState& state, int seat, int pawn) {
    MoveResult result;
    result.after = AfterMove::TurnEnds;
    // A pawn already in its yard stands on no square, so ToYard could not look one up. With
    // kNoPawn as the capturing seat no capture is counted.
    if (state.Pawn(seat, pawn).position != kYard) {
        Mover(state, result).ToYard(seat, pawn, kNoPawn);
    }
    return result;
}

void BeginTurn(MatchState& state, int seat) {
    state.current = static_cast<std::int8_t>(seat);
    state.sixes = 0;
    state.anotherRoll = false;
}

// With four seats and seat 2 to move it looks at 3, 0, 1, then 2 itself, so a lone remaining seat
// follows itself. The current seat also comes back when nobody plays or there are no seats.
int NextSeat(const MatchState& state) {
    for (int scanned = 1; scanned <= state.seatCount; ++scanned) {
        const int seat = (state.current + scanned) % state.seatCount;
        if (state.Seat(seat).playing) {
            return seat;
        }
    }
    return state.current;
}

void PassTurn(MatchState& state) {
    BeginTurn(state, NextSeat(state));
}

int SeatsPlaying(const MatchState& state) {
    int playing = 0;
    for (int seat = 0; seat < state.seatCount; ++seat) {
        playing += state.Seat(seat).playing ? 1 : 0;
    }
    return playing;
}

// Gives no place, so places can end up shorter than seatCount. Passing the turn and ending the
// match are left to the caller.
void Leave(MatchState& state, int seat) {
    state.Seat(seat).playing = false;
}

// Returns the place counted from 1, or 0 for a seat that no longer plays; that test also keeps a
// seat from being listed twice.
int TakePlace(MatchState& state, int seat) {
    SeatState& placed = state.Seat(seat);
    if (!placed.playing) {
        return 0;
    }
    placed.playing = false;
    state.places[static_cast<std::size_t>(state.placeCount++)] = static_cast<std::int8_t>(seat);
    return state.placeCount;
}

// Returns the seat and not its place; the place is then state.placeCount.
int PlaceLastSeat(MatchState& state) {
    if (SeatsPlaying(state) != 1) {
        return kNoPawn;
    }
    const int last = NextSeat(state);
    TakePlace(state, last);
    return last;
}

// True when no playing seat could move a pawn with any roll from 1 to kDiceFaces. A match in which
// nobody plays is not a stalemate.
bool Stalemate(const MatchState& state) {
    bool anyPlaying = false;
    for (int seat = 0; seat < state.seatCount; ++seat) {
        if (!state.Seat(seat).playing) {
            continue;
        }
        anyPlaying = true;
        for (int pawn = 0; pawn < kPawnsPerSeat; ++pawn) {
            for (int roll = 1; roll <= kDiceFaces; ++roll) {
                if (CanMove(state, seat, pawn, roll)) {
                    return false;
                }
            }
        }
    }
    return anyPlaying;
}

// Covers pawn positions and partners only: states that differ in turn, dice or mainInPair alone
// give the same number. The order of the Mix calls is part of the result.
int BoardDigest(const MatchState& state) {
    std::uint32_t hash = kFnvOffset;
    for (int seat = 0; seat < state.seatCount; ++seat) {
        for (int pawn = 0; pawn < kPawnsPerSeat; ++pawn) {
            const PawnState& self = state.Pawn(seat, pawn);
            Mix(hash, seat);
            Mix(hash, pawn);
            Mix(hash, self.position);
            Mix(hash, self.partner);
        }
    }
    return static_cast<int>(hash & kDigestMask);
}

int MoveScore(const MatchState& state, int seat, int pawn, int roll) {
    const PawnState& self = state.Pawn(seat, pawn);
    if (self.position == kYard) {
        return roll == kEnteringRoll ? Score::Enter : Score::Ordinary;
    }
    // One flat score for all pawns on the path, so the first of them in pawn order is chosen,
    // ahead of one entering from the yard.
    if (state.mode == Mode::Quick && state.Seat(state.current).canEnterHome) {
        return Score::QuickAfterCapture;
    }
    const int target = self.position + StepsFor(self, roll);
    if (target == kHomePosition) {
        return Score::Home;
    }
    if (target >= kPathLength) {
        return Score::Ordinary;
    }
    const int from = SquareAt(state, seat, self.position);
    const int to = SquareAt(state, seat, target);
    // Tested before looking at who stands there: reaching a protected square from an open one
    // scores 400 even if the seat's own pawn is on it.
    if (!IsProtectedSquare(from) && IsProtectedSquare(to)) {
        return Score::ReachProtected;
    }
    const auto standing = state.Square(to).Standing();
    const auto standsThere = [&](auto ofSeat) {
        return std::any_of(standing.begin(), standing.end(), [&](PawnId p) { return ofSeat(p.seat); });
    };
    if (standsThere([&](int other) { return other == seat; })) {
        return Score::JoinOwnPawn;
    }
    if (standsThere([&](int other) { return other != seat; })) {
        return Score::LandOnOpponent;
    }
    // Reached only for an empty target, so joining a pawn outweighs the cost of leaving a
    // protected square.
    return IsProtectedSquare(from) ? Score::LeaveProtected : Score::Ordinary;
}

bool DrawComputerRoll(MatchState& state, ComputerRoll& roll) {
    if (state.computerSequenceLength == 0) {
        return false;
    }
    // The delay is read before the counter moves and the die after it: from counter 0 with 100
    // entries, the delay is entry 1 and the die entry 2. Clients sharing a sequence stay in step
    // only if they draw in the same order.
    roll.delay = state.computerDelays[static_cast<std::size_t>(SequenceEntry(state))];
    ++state.computerCounter;
    roll.value = state.computerDice[static_cast<std::size_t>(SequenceEntry(state))];
    return true;
}

// The second value is true only when scores decided the move. Moves that ForcedMove settles skip
// the scoring, and an empty list gives the default choice.
ComputerChoice ChooseComputerMove(const MatchState& state, const Movable& movable, int roll) {
    const int seat = state.current;
    if (const int forced = ForcedMove(state, seat, movable); forced != kNoPawn) {
        return {forced, false};
    }
    if (movable.Empty()) {
        return {};
    }
    int best = movable.pawns[0];
    int bestScore = MoveScore(state, seat, best, roll);
    for (const int pawn : movable.List()) {
        const int score = MoveScore(state, seat, pawn, roll);
        if (score > bestScore) {  // the first in seat order wins among equals
            best = pawn;
            bestScore = score;
        }
    }
    return {best, true};
}

// Uses up one step of the same counter as DrawComputerRoll, so a call here also shifts the dice
// drawn later. Without a sequence it returns false and leaves seconds unchanged.
bool DrawThinkingDelay(MatchState& state, double& seconds) {
    if (state.computerSequenceLength == 0) {
        return false;
    }
    seconds = state.computerDelays[static_cast<std::size_t>(SequenceEntry(state))];
    ++state.computerCounter;
    return true;
}

}  // namespace tiravel::rules
