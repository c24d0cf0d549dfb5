// What an arrival makes: captures, pairs made and split, pawns home, finishes and places, and what the
// seat does next.

#include <gtest/gtest.h>

#include <vector>

#include "Positions.h"

namespace tiravel::rules {
namespace {

using testing::OnTrack;
using testing::Pair;
using testing::Position;

// The path's positions run from 0 to N - 1, and N - 1 is home, so a pawn on N - 3 needs exactly 2
// steps.
constexpr int N = kPathLength;

// The casts are needed because brace initialisation does not accept an int for a narrower field.
MatchEvent Event(EventKind kind, int seat, int pawn, int from, int to, int other) {
    const auto narrow = [](int value) { return static_cast<std::int8_t>(value); };
    return {kind, narrow(seat), narrow(pawn), narrow(from), narrow(to), narrow(other)};
}
MatchEvent Moved(int seat, int pawn, int from, int to) {
    return Event(EventKind::Moved, seat, pawn, from, to, kNoPawn);
}
// `before` must be copied ahead of the move: the event tells the square the pawn was taken from,
// and afterwards its position is already the yard.
MatchEvent Captured(const MatchState& before, int seat, int pawn, int by) {
    return Event(EventKind::Captured, seat, pawn, before.Pawn(seat, pawn).position, kYard, by);
}
// A link has no start or end, so both positions hold kYard. With kNoPawn as `with`, the same event
// tells that the pawn's pair was undone.
MatchEvent Paired(int seat, int pawn, int with) {
    return Event(EventKind::Paired, seat, pawn, kYard, kYard, with);
}

// Copied into a vector so that a whole sequence can be compared, and printed when it differs.
std::vector<MatchEvent> EventsOf(const MoveResult& result) {
    return {result.Events().begin(), result.Events().end()};
}

// `position` counts along the given seat's own path, yet the square it names is shared, so pawns
// of other seats standing there are listed too, oldest arrival first.
std::vector<PawnId> On(const MatchState& state, int seat, int position) {
    const auto standing = state.Square(SquareAt(state, seat, position)).Standing();
    return {standing.begin(), standing.end()};
}

TEST(Capture, ASingleOpponentGoesHomeInClassicTwoOfOneSeatStaySafe) {
    // OnTrack turns a square of the common track into the other seat's own position, so both pawns
    // meet on 17: seat 0 comes from 14 with a roll of 3.
    MatchState single = Position(Mode::Classic, 2, {{0, 0, 14}, {1, 0, OnTrack(1, 17)}});
    const MoveResult captured = ApplyMove(single, 0, 3);
    EXPECT_EQ(captured.after, AfterMove::AnotherRoll);
    EXPECT_EQ(captured.captures, 1);
    EXPECT_EQ(single.Pawn(1, 0).position, kYard);
    // Capturing is what opens the way home; the second half of the test, without a capture, leaves
    // it closed.
    EXPECT_TRUE(single.Seat(0).canEnterHome);
    EXPECT_EQ(On(single, 0, 17), (std::vector<PawnId>{{0, 0}}));

    MatchState two = Position(Mode::Classic, 2, {{0, 0, 14}, {1, 0, OnTrack(1, 17)}, {1, 1, OnTrack(1, 17)}});
    const MoveResult safe = ApplyMove(two, 0, 3);
    EXPECT_EQ(safe.after, AfterMove::TurnEnds);
    EXPECT_EQ(safe.captures, 0);
    EXPECT_FALSE(two.Seat(0).canEnterHome);
    // The list is in order of arrival, so the pawn that just moved comes last.
    EXPECT_EQ(On(two, 0, 17), (std::vector<PawnId>{{1, 0}, {1, 1}, {0, 0}}));
}

TEST(Capture, APairLandingOnAPairInMasterSendsBothHomeNewestFirstWithTheirLinks) {
    MatchState state =
        Position(Mode::Master, 2, {{0, 0, 14}, {0, 1, 14}, {1, 2, OnTrack(1, 16)}, {1, 3, OnTrack(1, 16)}});
    Pair(state, 0, 0, 1);
    Pair(state, 1, 2, 3);
    // Taken after the pairs are linked and before the move, which changes `state` in place.
    const MatchState before = state;
    const MoveResult result = ApplyMove(state, 0, 4);  // pawn 0 starts: its partner sets off first
    // A pair moves half the roll: 4 takes both pawns from 14 to 16. Each capture is followed at
    // once by the event that frees the captured pawn's partner, even though that partner is
    // captured next.
    EXPECT_EQ(EventsOf(result), (std::vector<MatchEvent>{
                                    Moved(0, 1, 14, 16),
                                    Moved(0, 0, 14, 16),
                                    Captured(before, 1, 3, 0),
                                    Paired(1, 2, kNoPawn),
                                    Captured(before, 1, 2, 0),
                                    Paired(1, 3, kNoPawn),
                                }));
    EXPECT_EQ(result.captures, 2);
    EXPECT_EQ(result.after, AfterMove::AnotherRoll);
    EXPECT_EQ(On(state, 0, 16), (std::vector<PawnId>{{0, 0}, {0, 1}}))
        << "the pair takes the square in pawn order";
    EXPECT_EQ(state.Pawn(0, 0).partner, 1) << "the capturing pair stays a pair";
}

TEST(Capture, TwoPawnsOfOneSeatThatAreNoPairAreBothCapturedInMaster) {
    // A pair that landed on a single pawn of its own seat: three pawns, the oldest single.
    MatchState state =
        Position(Mode::Master, 2,
                 {{0, 0, 14}, {1, 0, OnTrack(1, 17)}, {1, 1, OnTrack(1, 17)}, {1, 2, OnTrack(1, 17)}});
    Pair(state, 1, 1, 2);
    const MatchState before = state;
    const MoveResult result = ApplyMove(state, 0, 3);
    // A single pawn takes all three, since the pair among them is not protected by standing with a
    // third pawn.
    EXPECT_EQ(result.captures, 3);
    const std::vector<MatchEvent> events = EventsOf(result);
    ASSERT_GE(events.size(), 2u);
    // Event 0 is the move itself, so the captures begin at index 1.
    EXPECT_EQ(events[1], Captured(before, 1, 2, 0)) << "the newest arrival goes first";
    EXPECT_EQ(events.back(), Captured(before, 1, 0, 0));
    EXPECT_EQ(On(state, 0, 17), (std::vector<PawnId>{{0, 0}}));
}

TEST(Pairs, TwoPawnsOfASeatPairUpInMasterOnlyAndAThirdStaysSingle) {
    MatchState master = Position(Mode::Master, 2, {{0, 0, 14}, {0, 1, 17}});
    // The roll of 3 brings pawn 0 from 14 onto pawn 1 at 17. Both directions of the link are
    // reported, the arriving pawn's first.
    EXPECT_EQ(EventsOf(ApplyMove(master, 0, 3)),
              (std::vector<MatchEvent>{Moved(0, 0, 14, 17), Paired(0, 0, 1), Paired(0, 1, 0)}));
    EXPECT_TRUE(master.Pawn(0, 0).mainInPair) << "the pawn that arrived second leads the pair";
    EXPECT_FALSE(master.Pawn(0, 1).mainInPair);

    // A pair lands on a single pawn of its own seat: a pawn in a pair never pairs again.
    MatchState third = Position(Mode::Master, 2, {{0, 0, 14}, {0, 1, 14}, {0, 2, 17}});
    Pair(third, 0, 0, 1);
    // Half of 6 takes the pair from 14 to 17, where pawn 2 stands alone and stays alone.
    EXPECT_EQ(ApplyMove(third, 0, 6).count, 2) << "two moves and nothing else";
    EXPECT_EQ(third.Pawn(0, 2).partner, kNoPawn);
    EXPECT_EQ(third.Pawn(0, 0).partner, 1);

    MatchState classic = Position(Mode::Classic, 2, {{0, 0, 14}, {0, 1, 17}});
    ApplyMove(classic, 0, 3);
    EXPECT_EQ(classic.Pawn(0, 0).partner, kNoPawn);
}

TEST(Pairs, APairLandingOnAProtectedSquareSplitsAndCapturesNothing) {
    // Track 21 is a star; seat 1 stands there alone.
    MatchState state = Position(Mode::Master, 2, {{0, 0, 19}, {0, 1, 19}, {1, 0, OnTrack(1, 21)}});
    Pair(state, 0, 0, 1);
    // Pawn 1 is the one moved, so its partner 0 sets off first, both going from 19 to 21. The
    // split is then told in the opposite order, pawn 1 before pawn 0.
    const MoveResult result = ApplyMove(state, 1, 4);
    EXPECT_EQ(EventsOf(result), (std::vector<MatchEvent>{Moved(0, 0, 19, 21), Moved(0, 1, 19, 21),
                                                         Paired(0, 1, kNoPawn), Paired(0, 0, kNoPawn)}));
    EXPECT_EQ(result.after, AfterMove::TurnEnds);
    EXPECT_EQ(On(state, 0, 21), (std::vector<PawnId>{{1, 0}, {0, 0}, {0, 1}}));
}

TEST(Home, APawnHomeRollsAgainAndTheLastOneTakesAPlace) {
    MatchState state =
        Position(Mode::Classic, 3, {{0, 0, N - 3}, {0, 1, N - 1}, {0, 2, N - 1}, {0, 3, N - 2}});
    // Set by hand to agree with the two pawns placed on N - 1; the count decides when the seat has
    // finished.
    state.Seat(0).finishedPawns = 2;
    const MoveResult third = ApplyMove(state, 3, 1);
    EXPECT_EQ(third.after, AfterMove::AnotherRoll);
    EXPECT_EQ(state.Seat(0).finishedPawns, 3);
    // N - 3 plus 2 is N - 1, the fourth pawn home. Finishing outweighs the extra roll that the
    // third pawn earned.
    const MoveResult last = ApplyMove(state, 0, 2);
    EXPECT_EQ(last.Events().back().kind, EventKind::Finished);
    // The Finished event carries the place in `other`, counted from 1.
    EXPECT_EQ(last.Events().back().other, 1);
    EXPECT_EQ(last.after, AfterMove::SeatFinished) << "two seats still play on";
    EXPECT_FALSE(state.Seat(0).playing);
    EXPECT_FALSE(state.anotherRoll);
}

TEST(Home, APairArrivingTogetherCountsTwoAndQuickEndsWithTheFirstPawn) {
    MatchState master =
        Position(Mode::Master, 2, {{0, 0, N - 5}, {0, 1, N - 5}, {0, 2, N - 1}, {0, 3, N - 1}});
    master.Seat(0).canEnterHome = true;
    master.Seat(0).finishedPawns = 2;
    Pair(master, 0, 0, 1);
    // Half of 8 moves the pair from N - 5 to N - 1, so one move raises the count from 2 to 4.
    const MoveResult pair = ApplyMove(master, 0, 8);
    EXPECT_EQ(master.Seat(0).finishedPawns, 4);
    EXPECT_EQ(pair.after, AfterMove::MatchOver) << "the other seat is the last one playing";
    // The seat left over is given the next place without finishing, which is why two places are
    // filled.
    EXPECT_EQ(std::vector<int>(master.places.begin(), master.places.begin() + master.placeCount),
              (std::vector<int>{0, 1}));

    MatchState quick = Position(Mode::Quick, 4, {{0, 0, N - 2}});
    quick.Seat(0).canEnterHome = true;
    // One pawn home is enough in Quick. With four seats, three still play, so the seat finishes
    // but the match goes on.
    EXPECT_EQ(ApplyMove(quick, 0, 1).after, AfterMove::SeatFinished);
    EXPECT_EQ(quick.placeCount, 1);
}

TEST(Turns, PassOverSeatsThatNoLongerPlay) {
    MatchState state = Position(Mode::Classic, 4);
    state.Seat(1).playing = false;
    // Seat 1 is out by its flag and seat 2 by leaving; the turn has to pass over both.
    Leave(state, 2);
    BeginTurn(state, 0);
    // NextSeat only looks ahead. Had it moved the turn to 3, PassTurn would have gone on to seat
    // 0.
    EXPECT_EQ(NextSeat(state), 3);
    PassTurn(state);
    EXPECT_EQ(state.current, 3);
    EXPECT_EQ(NextSeat(state), 0);
}

TEST(Yard, ALeaversPawnGoesBackWithItsPartnerAndEqualBoardsCompareEqual) {
    MatchState state = Position(Mode::Master, 2, {{0, 0, 14}, {0, 1, 14}});
    Pair(state, 0, 0, 1);
    // Only pawn 1 is named, yet its partner goes back with it and the links of both are cleared.
    const MoveResult removed = SendToYard(state, 0, 1);
    EXPECT_EQ(removed.count, 4);
    EXPECT_EQ(state, Position(Mode::Master, 2)) << "no trace of the pair is left on the board";
    // Both boards have the same pawns on 14, but pawn 0 came first on one and pawn 1 on the other.
    EXPECT_NE(Position(Mode::Classic, 2, {{0, 0, 14}, {0, 1, 14}}),
              Position(Mode::Classic, 2, {{0, 1, 14}, {0, 0, 14}}))
        << "the order of arrival is part of the board";
}

}  // namespace
}  // namespace tiravel::rules
