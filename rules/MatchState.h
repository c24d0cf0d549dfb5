#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "rules/Board.h"

namespace tiravel::rules {

enum class Mode : std::uint8_t { Classic, Master, Quick };

inline constexpr int kMaxSeats = kPlaces;
// A protected square may hold every pawn of the match.
inline constexpr int kSquareCapacity = kMaxSeats * kPawnsPerSeat;
inline constexpr int kComputerSequenceCapacity = 100;
inline constexpr int kNoPawn = -1;

struct PawnId {
    std::int8_t seat = kNoPawn;
    std::int8_t pawn = kNoPawn;
    bool operator==(const PawnId&) const = default;
};

// The pawns standing on one square, oldest first.
struct SquarePawns {
    std::array<PawnId, kSquareCapacity> pawns{};
    std::int8_t count = 0;

    std::span<const PawnId> Standing() const { return {pawns.data(), static_cast<std::size_t>(count)}; }
    bool operator==(const SquarePawns&) const = default;
};

struct PawnState {
    std::int8_t position = kYard;
    // The pawn of the same seat it forms a pair with, or kNoPawn.
    std::int8_t partner = kNoPawn;
    // The pawn of a pair that arrived second: the pair's arrival is its own.
    bool mainInPair = false;
    bool operator==(const PawnState&) const = default;
};

struct SeatState {
    // The board place whose path the seat walks.
    std::int8_t place = 0;
    bool computer = false;
    // Neither finished nor gone.
    bool playing = true;
    // The home lock is open for this seat (it has captured).
    bool canEnterHome = false;
    std::int8_t finishedPawns = 0;
    std::array<PawnState, kPawnsPerSeat> pawns{};
    bool operator==(const SeatState&) const = default;
};

// Everything that decides a match, and nothing that draws it: a plain value without heap memory, copied
// with one memcpy, equal to another exactly when the two matches stand alike.
struct MatchState {
    Mode mode = Mode::Classic;
    // Entering the home stretch needs a capture first (Master and Quick).
    bool homeLock = false;
    std::int8_t seatCount = 0;
    std::array<SeatState, kMaxSeats> seats{};
    std::array<SquarePawns, kSquareCount> squares{};
    // Whose turn it is, the sixes rolled in a row in that turn, and whether the seat rolls again after its
    // move (a six, a capture, a pawn home).
    std::int8_t current = 0;
    std::int8_t sixes = 0;
    bool anotherRoll = false;
    // The seats in the order they took their places.
    std::array<std::int8_t, kMaxSeats> places{};
    std::int8_t placeCount = 0;
    // The computer seats' pre-drawn dice and thinking delays, shared by every client, and the position in
    // them.
    std::array<std::int8_t, kComputerSequenceCapacity> computerDice{};
    std::array<float, kComputerSequenceCapacity> computerDelays{};
    std::int8_t computerSequenceLength = 0;
    int computerCounter = 0;

    bool operator==(const MatchState&) const = default;

    const SeatState& Seat(int seat) const { return seats[static_cast<std::size_t>(seat)]; }
    SeatState& Seat(int seat) { return seats[static_cast<std::size_t>(seat)]; }
    const PawnState& Pawn(int seat, int pawn) const {
        return Seat(seat).pawns[static_cast<std::size_t>(pawn)];
    }
    PawnState& Pawn(int seat, int pawn) { return Seat(seat).pawns[static_cast<std::size_t>(pawn)]; }
    const SquarePawns& Square(int id) const { return squares[static_cast<std::size_t>(id)]; }
    SquarePawns& Square(int id) { return squares[static_cast<std::size_t>(id)]; }
};

// How a match begins: the seats (in seat order) with their board places and whether a computer plays
// them, and the seat of the first turn.
struct MatchSetup {
    Mode mode = Mode::Classic;
    std::span<const int> places;
    std::span<const bool> computers;
    int firstSeat = 0;
    // The pre-drawn sequence; both as long, at most kComputerSequenceCapacity entries.
    std::span<const int> computerDice;
    std::span<const float> computerDelays;
};

// Every pawn in its yard, the home lock closed where the mode has one. Seats beyond kMaxSeats, places
// outside the board or a sequence that does not fit leave the state empty (seatCount 0).
MatchState NewMatch(const MatchSetup& setup);

}  // namespace tiravel::rules
