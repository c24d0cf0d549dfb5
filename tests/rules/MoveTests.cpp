// Which pawn may move with a roll, on positions built on the rules alone.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "Positions.h"

namespace tiravel::rules {
namespace {

using testing::OnTrack;
using testing::Pair;
using testing::Position;

// Checks which pawns may move with a roll, and what a roll does to the turn. Each table case
// builds a small board and asks CanMove about one pawn of seat 0, covering entry, the exact count
// home, the home lock and blockades by pairs. The later tests go one level up: MovablePawns
// gathers the pawns that may move, ForcedMove reduces that list to one pawn when there is no
// choice, and Roll turns it into an outcome while counting sixes in the match state. Those counts
// carry over from roll to roll, so the order of calls after BeginTurn matters.
constexpr int N = kPathLength;
// A track square of seat 0's and seat 1's paths that is neither a start nor a star: seat 1's position 3.
constexpr int kOpenSquare = 16;

struct MoveCase {
    std::string what;
    // A builder rather than a finished board: cases that need a pair or an open lock can change
    // the state after placing the pawns.
    std::function<MatchState()> position;
    int pawn = 0;  // of seat 0
    int roll = 0;
    bool movable = false;
    friend void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.what; }
};

class MoveRule : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveRule, AdmitsExactlyWhatTheRulesAllow) {
    const MoveCase& c = GetParam();
    EXPECT_EQ(CanMove(c.position(), 0, c.pawn, c.roll), c.movable) << c.what;
}

MatchState Master(std::initializer_list<testing::Placed> placed) {
    return Position(Mode::Master, 2, placed);
}
MatchState Classic(std::initializer_list<testing::Placed> placed) {
    return Position(Mode::Classic, 2, placed);
}
// Seat 1's pair on the open square, and seat 0's single pawn 0 or pair 0+1 some squares before it.
MatchState OpponentPairAhead(int behind, bool ownPair) {
    // Seat 0's path starts at track square 0, so its positions here equal track squares, while
    // seat 1 needs OnTrack to reach the same square.
    MatchState state = Master({{0, 0, kOpenSquare - behind},
                               {0, 1, ownPair ? kOpenSquare - behind : kYard},
                               {1, 0, OnTrack(1, kOpenSquare)},
                               {1, 1, OnTrack(1, kOpenSquare)}});
    // Standing together is not enough for a blockade; the partner link makes these two a pair.
    Pair(state, 1, 0, 1);
    if (ownPair) {
        Pair(state, 0, 0, 1);
    }
    return state;
}

// A pair goes half the roll. In the cases with an own pair two squares behind, it stands on 14: a
// four brings it to 16, onto the other pair, and a six to 17, past it. A single pawn goes the full
// roll, from 13 to 16 with a three and to 18 with a five.
INSTANTIATE_TEST_SUITE_P(
    Table, MoveRule,
    ::testing::Values(
        MoveCase{"a six enters from the yard", [] { return Classic({}); }, 0, 6, true},
        MoveCase{"any other roll leaves a yard pawn there", [] { return Classic({}); }, 0, 5, false},
        MoveCase{"three from N-4 reaches home exactly",
                 [] {
                     // N-4 plus three is N-1, the last position of the path.
                     return Classic({{0, 0, N - 4}});
                 },
                 0, 3, true},
        MoveCase{"four from N-4 overshoots home",
                 [] {
                     // N-4 plus four is N, one past the end, and a pawn neither stops short nor
                     // bounces back.
                     return Classic({{0, 0, N - 4}});
                 },
                 0, 4, false},
        MoveCase{"a pawn at home stays",
                 [] {
                     return Classic({{0, 0, N - 1}});
                 },
                 0, 1, false},
        MoveCase{"the home lock lets a pawn reach N-7",
                 [] {
                     return Master({{0, 0, N - 8}});
                 },
                 0, 1, true},
        MoveCase{"the home lock keeps it out of N-6",
                 [] {
                     // One square further than the case before: N-8 plus two is N-6, the first
                     // position behind the lock.
                     return Master({{0, 0, N - 8}});
                 },
                 0, 2, false},
        MoveCase{"a capture opens the home lock",
                 [] {
                     MatchState state = Master({{0, 0, N - 8}});
                     // Only this flag differs from the refused case above, so the flag alone
                     // decides the result.
                     state.Seat(0).canEnterHome = true;
                     return state;
                 },
                 0, 2, true},
        MoveCase{"Classic has no home lock",
                 [] {
                     return Classic({{0, 0, N - 8}});
                 },
                 0, 2, true},
        MoveCase{"a single pawn may not land on a pair", [] { return OpponentPairAhead(3, false); }, 0, 3,
                 false},
        MoveCase{"nor pass one", [] { return OpponentPairAhead(3, false); }, 0, 5, false},
        MoveCase{"a single pawn may not land on its own pair",
                 [] {
                     MatchState state = Master({{0, 0, 15}, {0, 1, 18}, {0, 2, 18}});
                     Pair(state, 0, 1, 2);
                     return state;
                 },
                 0, 3, false},
        MoveCase{"a pair may land on another seat's pair", [] { return OpponentPairAhead(2, true); }, 0, 4,
                 true},
        MoveCase{"but not pass it", [] { return OpponentPairAhead(2, true); }, 0, 6, false},
        MoveCase{"a pair may not land on its own pair",
                 [] {
                     // The pair on 14 would go two squares with a four and meet its own pair on
                     // 16. The same move onto another seat's pair is allowed.
                     MatchState state = Master({{0, 0, 14}, {0, 1, 14}, {0, 2, 16}, {0, 3, 16}});
                     Pair(state, 0, 0, 1);
                     Pair(state, 0, 2, 3);
                     return state;
                 },
                 0, 4, false},
        MoveCase{"a pair moves with even rolls only", [] { return OpponentPairAhead(5, true); }, 1, 3, false},
        MoveCase{
            "three pawns whose oldest is single are no blockade",
            [] {
                // The order of placing is the order of arrival, so seat 1's pawn 0 is the oldest
                // on square 17 and the linked pawns 1 and 2 came after it. Placing the pair first
                // would make a different case.
                MatchState state = Master(
                    {{0, 0, 14}, {1, 0, OnTrack(1, 17)}, {1, 1, OnTrack(1, 17)}, {1, 2, OnTrack(1, 17)}});
                Pair(state, 1, 1, 2);
                return state;
            },
            0, 3, true},
        MoveCase{"two pawns without a pair are no blockade",
                 [] {
                     return Classic({{0, 0, 14}, {1, 0, OnTrack(1, 17)}, {1, 1, OnTrack(1, 17)}});
                 },
                 0, 3, true}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return "Case" + std::to_string(info.index); });

TEST(MovablePawns, AreListedInSeatOrderAndTheForcedMoveIsFound) {
    MatchState state = Position(Mode::Master, 2, {{0, 1, 20}, {0, 2, 20}, {0, 3, 30}});
    // Pawn 2 becomes the main one, which leaves pawn 1 to start the pair's move.
    Pair(state, 0, 1, 2);
    // A six: the yard pawn, the pair and the single pawn may move: a choice.
    Movable six = MovablePawns(state, 0, 6);
    EXPECT_EQ(std::vector<std::int8_t>(six.List().begin(), six.List().end()),
              (std::vector<std::int8_t>{0, 1, 2, 3}));
    // kNoPawn here means there is a real choice. The same value comes back further down when
    // nothing can move, so a caller must look at the list to tell the two apart.
    EXPECT_EQ(ForcedMove(state, 0, six), kNoPawn);
    // A three: only the single pawn.
    EXPECT_EQ(ForcedMove(state, 0, MovablePawns(state, 0, 3)), 3);
    // A four with the single pawn blocked: the pair alone, started by its pawn that is not the main one.
    state = Position(Mode::Master, 2, {{0, 1, 20}, {0, 2, 20}, {0, 3, N - 1}});
    Pair(state, 0, 1, 2);
    const Movable four = MovablePawns(state, 0, 4);
    ASSERT_EQ(four.count, 2);
    // Two pawns are listed but they move as one, so this still counts as forced.
    EXPECT_EQ(ForcedMove(state, 0, four), 1);
    // Five is odd, which stops the pair; pawn 0 needs a six and pawn 3 is home.
    EXPECT_EQ(ForcedMove(state, 0, MovablePawns(state, 0, 5)), kNoPawn);
}

TEST(RuleOfSixes, TheThirdSixForfeitsAndAnyOtherRollStartsCountingAgain) {
    MatchState state = Position(Mode::Classic, 2, {{0, 0, 10}});
    BeginTurn(state, 0);
    // No move is applied between the rolls, so the board stays the same and only the count of
    // sixes can change the outcome.
    EXPECT_EQ(Roll(state, 6).outcome, RollOutcome::Choose);
    EXPECT_TRUE(state.anotherRoll);
    EXPECT_EQ(Roll(state, 6).outcome, RollOutcome::Choose);
    const RollResult third = Roll(state, 6);
    EXPECT_EQ(third.outcome, RollOutcome::Forfeited);
    // A forfeited roll offers no pawn, although the same six could be played twice before.
    EXPECT_TRUE(third.movable.Empty());
    EXPECT_FALSE(state.anotherRoll);

    BeginTurn(state, 0);
    Roll(state, 6);
    Roll(state, 6);
    // Only the pawn on 10 can use a four, yet the outcome is still Choose: it covers a single
    // possible move as well.
    EXPECT_EQ(Roll(state, 4).outcome, RollOutcome::Choose);
    EXPECT_FALSE(state.anotherRoll);
    EXPECT_EQ(state.sixes, 0);
    Roll(state, 6);
    // Without the reset by the four, this would be the fourth six of the turn and would be
    // forfeited.
    EXPECT_EQ(Roll(state, 6).outcome, RollOutcome::Choose) << "the four started the count again";
}

TEST(RuleOfSixes, ASixWithNothingToMoveEndsTheTurn) {
    // The pawns are put home directly instead of being moved there, so the seat has taken no place
    // and still has the turn.
    MatchState state =
        Position(Mode::Classic, 2, {{0, 0, N - 1}, {0, 1, N - 1}, {0, 2, N - 1}, {0, 3, N - 1}});
    BeginTurn(state, 0);
    EXPECT_EQ(Roll(state, 6).outcome, RollOutcome::NoMove);
    EXPECT_EQ(Roll(state, 5).outcome, RollOutcome::NoMove);
}

}  // namespace
}  // namespace tiravel::rules
