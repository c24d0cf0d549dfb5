#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "rules/MatchState.h"

namespace tiravel::rules {

inline constexpr int kDiceFaces = 6;
inline constexpr int kEnteringRoll = 6;
inline constexpr int kSixesForfeiting = 3;

// The square a seat's pawn stands on at `position` of its path, or -1 off the path (the yard).
int SquareAt(const MatchState& state, int seat, int position);

// ---- moves

// Whether the seat's pawn may move with the roll: a six enters from the yard, a pair moves half an even
// roll, a blockade stops what may not land on or pass it, home is reached exactly, and the home lock
// keeps a seat that has not captured out of the home stretch.
bool CanMove(const MatchState& state, int seat, int pawn, int roll);

// The pawns of a seat that may move, in seat order.
struct Movable {
    std::array<std::int8_t, kPawnsPerSeat> pawns{};
    std::int8_t count = 0;

    std::span<const std::int8_t> List() const { return {pawns.data(), static_cast<std::size_t>(count)}; }
    bool Empty() const { return count == 0; }
};
Movable MovablePawns(const MatchState& state, int seat, int roll);

// The pawn that moves without a choice: the one movable pawn, or the pawn of a pair that is not the main
// one when the two movable pawns are that pair. kNoPawn when there is a choice (or nothing to move).
int ForcedMove(const MatchState& state, int seat, const Movable& movable);

// ---- a roll

enum class RollOutcome : std::uint8_t {
    Choose,     // `movable` holds the pawns; the seat moves one of them
    NoMove,     // nothing can move: the turn ends
    Forfeited,  // the third six of the turn: the turn ends without a move
};
struct RollResult {
    RollOutcome outcome = RollOutcome::NoMove;
    Movable movable;
};
// The current seat rolled: the rule of sixes, then the pawns the roll lets move.
RollResult Roll(MatchState& state, int roll);

// ---- a move

enum class EventKind : std::uint8_t {
    Moved,     // pawn from -> to (a pair gives one for each pawn, the partner of the starting pawn first)
    Captured,  // pawn back to its yard, `other` the capturing seat
    Paired,    // pawn's pair link changed, `other` its partner or kNoPawn when single again; no from, to
    Home,      // pawn reached home
    Finished,  // seat took place `other`
};
struct MatchEvent {
    EventKind kind = EventKind::Moved;
    std::int8_t seat = 0;
    std::int8_t pawn = kNoPawn;
    std::int8_t from = kYard;
    std::int8_t to = kYard;
    std::int8_t other = kNoPawn;
    bool operator==(const MatchEvent&) const = default;
};

enum class AfterMove : std::uint8_t {
    Refused,      // the rules do not admit the move; nothing changed
    AnotherRoll,  // a six, a capture or a pawn home: the seat rolls again
    TurnEnds,
    SeatFinished,  // the seat took its place; the turn ends
    MatchOver,     // the finish left at most one seat playing, which took the last place
};
// What one move made, in the order it happened.
struct MoveResult {
    // Two moved pawns, and at most every other pawn captured with its pair links, a pair made or split,
    // two pawns home and two places.
    static constexpr int kCapacity = 2 + 3 * (kSquareCapacity - 1) + 2 + 2 + 2;
    std::array<MatchEvent, kCapacity> events{};
    std::int8_t count = 0;
    AfterMove after = AfterMove::Refused;
    // Pawns sent back to their yards by the move.
    int captures = 0;

    std::span<const MatchEvent> Events() const { return {events.data(), static_cast<std::size_t>(count)}; }
};
// The current seat moves `pawn` (with its partner when in a pair) by the roll, and the arrival captures,
// pairs, splits or brings home; the turn's continuation is in `after`.
MoveResult ApplyMove(MatchState& state, int pawn, int roll);

// Sends the seat's pawn, and its partner, back to the yard (a leaver's pawns); events as for a capture
// with `other` kNoPawn.
MoveResult SendToYard(MatchState& state, int seat, int pawn);

// ---- turns and places

// The seat's turn begins: no sixes rolled yet.
void BeginTurn(MatchState& state, int seat);
// The next seat after the current one that still plays (the current one when no other does).
int NextSeat(const MatchState& state);
// The current seat's turn ends and the next seat's begins.
void PassTurn(MatchState& state);
int SeatsPlaying(const MatchState& state);
// The seat stops playing without a place (it left); a seat that already took its place keeps it.
void Leave(MatchState& state, int seat);
// A seat still playing stops and takes the next place (1 for the first); 0 for a seat no longer playing.
int TakePlace(MatchState& state, int seat);
// When exactly one seat still plays (the others finished or left), it takes the next place and the match
// is over; returns that seat, else kNoPawn.
int PlaceLastSeat(MatchState& state);

// No pawn of a seat still playing can move with any roll: nothing can change the board any more. The
// match ends there: the places already taken stand and the seats still playing take none.
bool Stalemate(const MatchState& state);

// The digest of every pawn's seat, index, position and pair link (31 bits: it travels as a decimal).
int BoardDigest(const MatchState& state);

// ---- the computer player

// What a computer player thinks of moving its pawn with the roll; the highest wins.
int MoveScore(const MatchState& state, int seat, int pawn, int roll);

struct ComputerRoll {
    double delay = 0;
    int value = 0;
};
// A computer seat's roll: the roll waits one delay of the pre-drawn sequence, and its value is the next
// entry of the dice. Consumes one entry. False without a usable sequence.
bool DrawComputerRoll(MatchState& state, ComputerRoll& roll);

struct ComputerChoice {
    int pawn = kNoPawn;
    // A real choice waits one thinking delay (consuming an entry); a forced move does not.
    bool thinks = false;
};
// The forced move, else the highest scored pawn, the first in seat order among equals.
ComputerChoice ChooseComputerMove(const MatchState& state, const Movable& movable, int roll);
// The thinking delay before a computer seat's chosen move; consumes one entry. False without a sequence.
bool DrawThinkingDelay(MatchState& state, double& seconds);

}  // namespace tiravel::rules
