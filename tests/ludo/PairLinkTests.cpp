#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "ludo/LudoPathObjectController.h"
#include "ludo/LudoPawnController.h"
#include "platform/Button.h"
#include "tests/ludo/LudoTable.h"

namespace tiravel::testing {
namespace {

// An unprotected square of seat 0's path where the pawns meet.
constexpr int kMeeting = 10;
constexpr double kWalkAndSettle = 1.5;

// Master pairs, seen through real arrivals: the local human (seat 0) walks its pawns onto one square in a
// given order. A pawn already in a pair is never paired again, so every link on the board stays mutual.
class PairLinks : public ::testing::Test {
  protected:
    void SetUp() override {
        table = std::make_unique<LudoTable>(TableOptions::Of({"A", "B_BOT"}, "A", MyGameMode::Master));
        table->flow->passTurns = false;
    }

    LudoPawnController& Pawn(int pawn) const { return table->Pawn(0, pawn); }

    // The human rolls and walks `pawn` (with its partner, when it is in a pair), tapping it when the
    // choice is his.
    void Walk(int pawn, int roll) {
        const int before = Pawn(pawn).currentPosition;
        table->GiveTurnTo(0);
        table->RollAsLocalHuman(roll);
        if (Pawn(pawn).currentPosition == before) {
            auto* button = Pawn(pawn).gameObject().GetComponent<Button>();
            ASSERT_TRUE(button->CanPress()) << "pawn " << pawn << " may not move by " << roll;
            button->Press();
        }
        table->driver.Advance(kWalkAndSettle);
    }

    // Every pawn in a pair points at a partner of its seat on its own square that points back, and a pair
    // has exactly one pawn that leads it.
    void ExpectMutualLinks() const {
        for (int pawn = 0; pawn < 4; ++pawn) {
            const LudoPawnController& self = Pawn(pawn);
            const LudoPawnController* partner = self.pawnInJoint.Get();
            if (partner == nullptr) {
                EXPECT_FALSE(self.mainInJoint) << "pawn " << pawn;
                continue;
            }
            EXPECT_EQ(partner->pawnInJoint.Get(), &self) << "pawn " << pawn << "'s partner points elsewhere";
            EXPECT_EQ(partner->currentPosition, self.currentPosition) << "pawn " << pawn;
            EXPECT_NE(partner->mainInJoint, self.mainInJoint) << "pawn " << pawn;
        }
    }

    bool Paired(int a, int b) const { return Pawn(a).pawnInJoint.Get() == &Pawn(b); }

    std::unique_ptr<LudoTable> table;
};

// The order in which pawns 0, 1 and 2 take the roles of the arrivals below.
using ArrivalOrder = std::array<int, 3>;

class PairLinksByOrder : public PairLinks, public ::testing::WithParamInterface<ArrivalOrder> {};

// A single pawn is on the square first; then a pair arrives. The pair stays as it was and the single one
// stays single; then the pair leaves and the single one stays behind, alone and unpaired.
TEST_P(PairLinksByOrder, APairArrivingOnASinglePawnStaysAPairAndLeavesItSingle) {
    const auto [single, first, second] = GetParam();
    table->Put(0, single, kMeeting - 1);
    table->PutPair(0, first, second, kMeeting - 2);
    Walk(single, 1);
    Walk(first, 4);  // the pair moves two squares each

    ASSERT_EQ(table->SquareOf(0, kMeeting).PawnCount(), 3);
    EXPECT_FALSE(Pawn(single).InPair()) << "a pawn already in a pair is never paired again";
    EXPECT_TRUE(Paired(first, second));
    ExpectMutualLinks();
    EXPECT_FALSE(table->SquareOf(0, kMeeting).HoldsBlockade()) << "the oldest pawn there is single";

    Walk(second, 2);  // the pair leaves, one square each
    EXPECT_EQ(Pawn(first).currentPosition, kMeeting + 1);
    EXPECT_EQ(Pawn(second).currentPosition, kMeeting + 1);
    EXPECT_TRUE(Paired(first, second));
    EXPECT_EQ(Pawn(single).currentPosition, kMeeting);
    EXPECT_FALSE(Pawn(single).InPair());
    EXPECT_EQ(table->SquareOf(0, kMeeting).PawnCount(), 1);
    ExpectMutualLinks();
}

// Two single pawns form a pair; a third may then neither land on it nor walk past it.
TEST_P(PairLinksByOrder, AThirdPawnCannotJoinAPairOfTwoSingles) {
    const auto [first, second, third] = GetParam();
    table->Put(0, first, kMeeting - 2);
    table->Put(0, second, kMeeting - 1);
    table->Put(0, third, kMeeting - 4);
    Walk(first, 2);
    Walk(second, 1);
    ASSERT_TRUE(Paired(second, first));
    EXPECT_TRUE(Pawn(second).mainInJoint) << "the pawn that arrived second leads";

    EXPECT_FALSE(Pawn(third).CanMove(4)) << "a single pawn never lands on a pair";
    EXPECT_FALSE(Pawn(third).CanMove(5)) << "nor walks past it";
    ExpectMutualLinks();
}

// The pair leaves the single behind; a pawn arriving afterwards pairs with the single one, never with a
// pawn of the pair.
TEST_P(PairLinksByOrder, ALaterPawnPairsWithTheSinglePawnNotWithThePair) {
    const auto [single, first, second] = GetParam();
    const int later = 3;
    table->Put(0, single, kMeeting - 1);
    table->PutPair(0, first, second, kMeeting - 2);
    table->Put(0, later, kMeeting - 5);
    Walk(single, 1);
    Walk(first, 4);
    Walk(later, 5);

    ASSERT_EQ(table->SquareOf(0, kMeeting).PawnCount(), 4);
    EXPECT_TRUE(Paired(first, second)) << "the pair is untouched";
    EXPECT_TRUE(Paired(later, single)) << "the newcomer pairs with the one single pawn";
    ExpectMutualLinks();

    Walk(first, 2);  // the first pair leaves; the second stays
    EXPECT_TRUE(Paired(later, single));
    EXPECT_EQ(Pawn(later).currentPosition, kMeeting);
    ExpectMutualLinks();
}

INSTANTIATE_TEST_SUITE_P(EveryOrder, PairLinksByOrder,
                         ::testing::Values(ArrivalOrder{0, 1, 2}, ArrivalOrder{0, 2, 1},
                                           ArrivalOrder{1, 0, 2}, ArrivalOrder{1, 2, 0},
                                           ArrivalOrder{2, 0, 1}, ArrivalOrder{2, 1, 0}));

// Three pawns of one seat on one square still count as three of that seat: in Classic an opponent landing
// there captures none of them.
TEST(PairLinksCount, ThreePawnsOfASeatAreSafeInClassic) {
    LudoTable table(TableOptions::Of({"A", "B_BOT"}, "A", MyGameMode::Classic));
    table.flow->passTurns = false;
    const int square = table.PositionOf(1, table.SquareOf(0, kMeeting).squareId);
    for (int pawn = 0; pawn < 3; ++pawn) {
        table.Put(1, pawn, square);
    }
    table.Put(0, 0, kMeeting - 2);
    table.GiveTurnTo(0);
    table.RollAsLocalHuman(2);
    table.driver.Advance(kWalkAndSettle);
    for (int pawn = 0; pawn < 3; ++pawn) {
        EXPECT_EQ(table.Pawn(1, pawn).currentPosition, square);
    }
    EXPECT_EQ(table.SquareOf(0, kMeeting).PawnCount(), 4);
}

}  // namespace
}  // namespace tiravel::testing
