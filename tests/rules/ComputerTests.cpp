// The computer player's choice and its pre-drawn sequence, and the stalemate verdict.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Positions.h"

namespace tiravel::rules {
namespace {

using testing::OnTrack;
using testing::Pair;
using testing::Position;

// Checks what the computer player picks, how it reads its pre-drawn dice and delays, and when a
// match counts as stalled. The choice cases lay out a board with Position, list seat 0's movable
// pawns for one roll and compare both the pawn picked and the flag for a thinking pause. The
// sequence test draws rolls and pauses from one match, which share a single place in the sequence,
// so the order of the draws decides every expected entry. The stalemate cases set a blocked board
// against boards where some pawn can still move. Positions are written back from N, with N-1 being
// home.
constexpr int N = kPathLength;

// The braces of expected read {pawn, thinks}. PrintTo makes GoogleTest show the case's text
// instead of the raw bytes of the struct.
struct ChoiceCase {
    std::string what;
    MatchState position;
    int roll = 0;
    ComputerChoice expected;
    friend void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.what; }
};

class ComputerChoiceTable : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ComputerChoiceTable, TakesTheBestScoredMoveTheFirstInSeatOrderAmongEquals) {
    const ChoiceCase& c = GetParam();
    // Seat 0 is fixed here, so each case must give seat 0 the pawns to choose from; seat 1 only
    // supplies pawns to capture.
    const ComputerChoice choice = ChooseComputerMove(c.position, MovablePawns(c.position, 0, c.roll), c.roll);
    EXPECT_EQ(choice.pawn, c.expected.pawn) << c.what;
    EXPECT_EQ(choice.thinks, c.expected.thinks) << c.what;
}

MatchState QuickAfterCapture() {
    // With a three, pawn 0 would go from 30 to 33 and pawn 1 from 2 to 5, while the two yard pawns
    // need a six. The equal scores leave the choice to seat order, hence pawn 0.
    MatchState state = Position(Mode::Quick, 2, {{0, 0, 30}, {0, 1, 2}});
    state.Seat(0).canEnterHome = true;
    return state;
}
MatchState PairAlone() {
    MatchState state = Position(Mode::Master, 2, {{0, 2, 20}, {0, 3, 20}});
    // Pawn 2 is the main one, so the forced move must name pawn 3. Taking the first pawn in seat
    // order would give 2 and fail the case.
    Pair(state, 0, 3, 2);
    return state;
}

// The first six cases go down the ranking one step at a time, and in each the better move belongs
// to pawn 1 while pawn 0 can move too, so seat order alone would give the wrong pawn. In the
// capture case a three takes pawn 1 from 14 to 17, where seat 1 stands, and pawn 0 from 18 to the
// star on 21. The later cases cover ties and forced moves, where thinks is false.
INSTANTIATE_TEST_SUITE_P(
    Table, ComputerChoiceTable,
    ::testing::Values(
        ChoiceCase{"home beats a capture",
                   Position(Mode::Classic, 2, {{0, 0, 14}, {0, 1, N - 4}, {1, 0, OnTrack(1, 17)}}),
                   3,
                   {1, true}},
        ChoiceCase{"joining its own pawn beats a capture",
                   Position(Mode::Classic, 2, {{0, 0, 14}, {0, 1, 28}, {0, 2, 31}, {1, 0, OnTrack(1, 17)}}),
                   3,
                   {1, true}},
        ChoiceCase{"a capture beats reaching a star",
                   Position(Mode::Classic, 2, {{0, 0, 18}, {0, 1, 14}, {1, 0, OnTrack(1, 17)}}),
                   3,
                   {1, true}},
        ChoiceCase{"a star beats entering", Position(Mode::Classic, 2, {{0, 1, 28}}), 6, {1, true}},
        ChoiceCase{"entering beats an ordinary move", Position(Mode::Classic, 2, {{0, 0, 29}}), 6, {1, true}},
        ChoiceCase{"an ordinary move beats leaving a star",
                   Position(Mode::Classic, 2, {{0, 0, 8}, {0, 1, 15}}),
                   2,
                   {1, true}},
        ChoiceCase{"all four in the yard: the first enters after thinking",
                   Position(Mode::Classic, 2),
                   6,
                   {0, true}},
        ChoiceCase{"one movable pawn moves at once", Position(Mode::Classic, 2, {{0, 2, 30}}), 4, {2, false}},
        ChoiceCase{
            "a pair alone moves at once, by its pawn that is not the main one", PairAlone(), 4, {3, false}},
        ChoiceCase{"in Quick after a capture every pawn on the board scores alike",
                   QuickAfterCapture(),
                   3,
                   {0, true}}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return "Case" + std::to_string(info.index); });

TEST(ComputerSequence, ARollWaitsOneEntryAndTakesTheNextValueAndTheSequenceWraps) {
    std::vector<int> dice(kComputerSequenceCapacity);
    std::vector<float> delays(kComputerSequenceCapacity);
    for (std::size_t entry = 0; entry < dice.size(); ++entry) {
        // The dice repeat 1 to 6, so entry 2 holds a three and its neighbours a two and a four.
        dice[entry] = static_cast<int>(entry % kDiceFaces) + 1;
        // Each entry has a delay of its own, 2.001 for entry 1 and 2.002 for entry 2, so a delay
        // read back shows which entry it came from.
        delays[entry] = 2.0f + static_cast<float>(entry) / 1000.0f;
    }
    const std::array<int, 2> places{0, 2};
    const std::array<bool, 2> computers{false, true};
    MatchState state = NewMatch({Mode::Classic, places, computers, 1, dice, delays});
    ASSERT_EQ(state.seatCount, 2);

    ComputerRoll roll;
    ASSERT_TRUE(DrawComputerRoll(state, roll));
    EXPECT_FLOAT_EQ(static_cast<float>(roll.delay), delays[1]);
    EXPECT_EQ(roll.value, dice[2]);
    double thinking = 0;
    ASSERT_TRUE(DrawThinkingDelay(state, thinking));
    // The pause comes from entry 2, the same entry that gave the die value: a roll moves the
    // sequence on by one entry, not two.
    EXPECT_FLOAT_EQ(static_cast<float>(thinking), delays[2]);
    // The roll and the first pause used two entries, and this loop uses the other capacity minus
    // two. The next roll therefore has to meet entry 1 again.
    for (int entry = 2; entry < kComputerSequenceCapacity; ++entry) {
        DrawThinkingDelay(state, thinking);
    }
    ASSERT_TRUE(DrawComputerRoll(state, roll));
    EXPECT_FLOAT_EQ(static_cast<float>(roll.delay), delays[1])
        << "after 100 entries the sequence begins again";
    EXPECT_EQ(roll.value, dice[2]);

    MatchState none = NewMatch({Mode::Classic, places, computers, 1, {}, {}});
    EXPECT_FALSE(DrawComputerRoll(none, roll)) << "no sequence: the computer cannot play";
    // A refused match shows itself by a seat count of zero, which a caller has to check before
    // using the state.
    EXPECT_EQ(NewMatch({Mode::Classic, places, computers, 1, dice, std::span<const float>(delays).first(99)})
                  .seatCount,
              0)
        << "dice and delays of different lengths are refused";
}

struct StalemateCase {
    std::string what;
    MatchState position;
    bool stalemate = false;
    friend void PrintTo(const StalemateCase& c, std::ostream* out) { *out << c.what; }
};

class StalemateTable : public ::testing::TestWithParam<StalemateCase> {};

TEST_P(StalemateTable, HoldsWhenNoPawnOfASeatStillPlayingCanMoveWithAnyRoll) {
    EXPECT_EQ(Stalemate(GetParam().position), GetParam().stalemate) << GetParam().what;
}

// Both seats of a two-seat Quick match with all four pawns at N-7 and the home lock closed.
MatchState LockedOut(bool captured, bool secondSeatPlays) {
    MatchState state = Position(Mode::Quick, 2);
    for (int seat = 0; seat < 2; ++seat) {
        for (int pawn = 0; pawn < kPawnsPerSeat; ++pawn) {
            // From N-7 the rolls one to six lead to N-6 up to N-1, all behind the closed lock.
            // Without the lock each of them would be a legal move, so the lock alone blocks this
            // board.
            state.Pawn(seat, pawn).position = N - 7;
            SquarePawns& square = state.Square(SquareAt(state, seat, N - 7));
            // The square's list is filled by hand along with the position, because the two must
            // agree for the board to be valid.
            square.pawns[static_cast<std::size_t>(square.count++)] = {static_cast<std::int8_t>(seat),
                                                                      static_cast<std::int8_t>(pawn)};
        }
    }
    state.Seat(1).canEnterHome = captured;
    // A seat that no longer plays keeps its pawns on the board, so this flag alone must exclude
    // them from the verdict.
    state.Seat(1).playing = secondSeatPlays;
    return state;
}
MatchState OneYardPawn() {
    MatchState state = LockedOut(false, true);
    SendToYard(state, 1, 3);
    return state;
}

INSTANTIATE_TEST_SUITE_P(
    Table, StalemateTable,
    ::testing::Values(StalemateCase{"every pawn locked out of home", LockedOut(false, true), true},
                      StalemateCase{"one seat has captured", LockedOut(true, true), false},
                      StalemateCase{"a seat that captured has left", LockedOut(true, false), true},
                      StalemateCase{"a pawn in the yard enters with a six", OneYardPawn(), false},
                      StalemateCase{"the start of a match", Position(Mode::Master, 4), false}),
    [](const ::testing::TestParamInfo<StalemateCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace tiravel::rules
