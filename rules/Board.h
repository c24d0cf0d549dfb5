#pragma once

#include <array>
#include <cstdint>

namespace tiravel::rules {

// The board every match is played on, as numbers: four places, 52 shared track squares, a home column of
// 5 squares and a home per place. Square ids: track squares 0..51 (their track index; place p starts at
// 13 p), home columns 52 + 5 p + k (k = 0..4 from the track inwards), homes 72 + p.
//
// A seat walks the path of its place: position 0 its start square, 0..50 the 51 track squares it walks,
// 51..55 its home column, 56 its home; -1 is the yard.
inline constexpr int kPlaces = 4;
inline constexpr int kPawnsPerSeat = 4;
inline constexpr int kTrackSquares = 52;
inline constexpr int kHomeColumnSquares = 5;
inline constexpr int kPathLength = 57;
inline constexpr int kHomePosition = kPathLength - 1;
inline constexpr int kYard = -1;
inline constexpr int kStartSpacing = 13;
inline constexpr int kStarAfterStart = 8;
inline constexpr int kSquareCount = kTrackSquares + kPlaces * kHomeColumnSquares + kPlaces;
inline constexpr int kFirstHomeColumnId = kTrackSquares;
inline constexpr int kFirstHomeId = kFirstHomeColumnId + kPlaces * kHomeColumnSquares;
// The home lock guards the last six positions of a path.
inline constexpr int kHomeStretch = 6;

constexpr int StartTrackIndex(int place) {
    return place * kStartSpacing;
}

// The id of the square at `position` (0..56) of the place's path.
constexpr int PathSquareId(int place, int position) {
    constexpr int kLastTrackPosition = kTrackSquares - 2;  // the square before the start is never walked on
    if (position <= kLastTrackPosition) {
        return (StartTrackIndex(place) + position) % kTrackSquares;
    }
    if (position < kHomePosition) {
        return kFirstHomeColumnId + place * kHomeColumnSquares + (position - kLastTrackPosition - 1);
    }
    return kFirstHomeId + place;
}

// Every place's path as square ids, worked out once by the compiler: the rules look squares up at every
// step they judge.
inline constexpr auto kPathSquares = [] {
    std::array<std::array<std::int8_t, kPathLength>, kPlaces> paths{};
    for (int place = 0; place < kPlaces; ++place) {
        for (int position = 0; position < kPathLength; ++position) {
            paths[static_cast<std::size_t>(place)][static_cast<std::size_t>(position)] =
                static_cast<std::int8_t>(PathSquareId(place, position));
        }
    }
    return paths;
}();

// The starts, the stars 8 squares after each start, and the homes: no capture and no pair there.
constexpr bool IsProtectedSquare(int id) {
    if (id < kTrackSquares) {
        const int offset = id % kStartSpacing;
        return offset == 0 || offset == kStarAfterStart;
    }
    return id >= kFirstHomeId;
}

}  // namespace tiravel::rules
