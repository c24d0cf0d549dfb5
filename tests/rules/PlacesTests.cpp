// Who takes which place: a finish takes the next one, a leaver none, and the last seat playing, however
// the others went, the next one after them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Positions.h"

namespace tiravel::rules {
namespace {

using testing::Position;

enum class Step { Finish, Leave };

struct Turn {
    Step step;
    int seat;
};

struct PlacesCase {
    std::string what;
    int seats;
    std::vector<Turn> turns;
    std::vector<int> places;
    bool over;
    friend void PrintTo(const PlacesCase& c, std::ostream* out) { *out << c.what; }
};

// A Quick match where every seat's first pawn stands one square before home with the lock open: a roll of
// one finishes the seat.
MatchState OneStepFromHome(int seats) {
    MatchState state = Position(Mode::Quick, seats);
    for (int seat = 0; seat < seats; ++seat) {
        testing::Put(state, seat, 0, kHomePosition - 1);
        state.Seat(seat).canEnterHome = true;
    }
    return state;
}

// A finish is played as a move; a leaver is handled as the match flow and the referee handle it.
void Play(MatchState& state, const Turn& turn) {
    if (turn.step == Step::Finish) {
        BeginTurn(state, turn.seat);
        ApplyMove(state, 0, 1);
        return;
    }
    Leave(state, turn.seat);
    PlaceLastSeat(state);
}

class PlacesTable : public ::testing::TestWithParam<PlacesCase> {};

TEST_P(PlacesTable, FollowTheOrderOfFinishesAndTheLastSeatPlaying) {
    const PlacesCase& c = GetParam();
    MatchState state = OneStepFromHome(c.seats);
    for (const Turn& turn : c.turns) {
        Play(state, turn);
    }
    EXPECT_EQ(std::vector<int>(state.places.begin(), state.places.begin() + state.placeCount), c.places)
        << c.what;
    EXPECT_EQ(SeatsPlaying(state) == 0, c.over) << c.what;
}

constexpr auto F = Step::Finish;
constexpr auto L = Step::Leave;

INSTANTIATE_TEST_SUITE_P(
    Table, PlacesTable,
    ::testing::Values(
        PlacesCase{"a finish takes the first place, two seats play on", 3, {{F, 1}}, {1}, false},
        PlacesCase{"a finish leaving one seat places it last", 2, {{F, 1}}, {1, 0}, true},
        PlacesCase{"a leaver takes no place", 3, {{L, 0}}, {}, false},
        PlacesCase{"the opponent left: the last seat takes the first place", 2, {{L, 0}}, {1}, true},
        PlacesCase{"after a finish and two leavers the last seat is second",
                   4,
                   {{F, 2}, {L, 0}, {L, 3}},
                   {2, 1},
                   true},
        PlacesCase{"a leaver after two finishes leaves the third place to the last seat",
                   4,
                   {{F, 3}, {F, 1}, {L, 0}},
                   {3, 1, 2},
                   true},
        PlacesCase{"a leaver then a finish: the last seat is second", 3, {{L, 1}, {F, 0}}, {0, 2}, true},
        PlacesCase{"a finished seat that leaves keeps its place", 3, {{F, 0}, {L, 0}}, {0}, false},
        PlacesCase{"every seat finishes in turn", 4, {{F, 0}, {F, 2}, {F, 1}}, {0, 2, 1, 3}, true}),
    [](const ::testing::TestParamInfo<PlacesCase>& info) { return "Case" + std::to_string(info.index); });

TEST(Places, TheLastSeatIsPlacedOnceAndAFinishedSeatNoMore) {
    MatchState state = OneStepFromHome(3);
    EXPECT_EQ(PlaceLastSeat(state), kNoPawn) << "three seats still play";
    EXPECT_EQ(TakePlace(state, 1), 1);
    EXPECT_EQ(TakePlace(state, 1), 0) << "a seat takes one place";
    Leave(state, 0);
    EXPECT_EQ(PlaceLastSeat(state), 2);
    EXPECT_EQ(PlaceLastSeat(state), kNoPawn) << "nobody is left to place";
    EXPECT_EQ(state.placeCount, 2);
}

}  // namespace
}  // namespace tiravel::rules
