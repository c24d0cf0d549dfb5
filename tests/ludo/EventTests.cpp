/*
 * Runs this device's table in an in-memory room and checks what it does with the other members'
 * events and what it sends itself. A peer raises an event, draining the queues delivers it to the
 * table's flow, and the flow decodes it, finds the sender's seat and replays it on the board. An
 * event whose sender, turn or content does not fit must leave the board as it was.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/MatchEvents.h"
#include "ludo/GameDiceController.h"
#include "ludo/LudoGameController.h"
#include "ludo/LudoPathObjectController.h"
#include "ludo/LudoPawnController.h"
#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/MainThreadDispatcher.h"
#include "tests/ludo/LudoTable.h"
#include "tests/support/InMemoryRealtimeHub.h"

namespace tiravel::testing {
namespace {

// A room of three members: this device (A, the local human of seat 0), the other human B (seat 1) and C,
// who sits at no seat. The peers' events reach this device when its queue is drained.
class RoomEvents : public ::testing::Test {
  protected:
    // The room is created and the queues drained before the others join it. The table is built
    // last, so its flow subscribes to a client that is already in the room.
    RoomEvents() {
        Connect(local, "A");
        Connect(peerB, "B");
        Connect(peerC, "C");
        local.CreateRoom("room", RoomOptions{});
        Drain();
        peerB.JoinRoom("room");
        peerC.JoinRoom("room");
        Drain();
        peerB.AddEventHandler([this](std::uint8_t code, const EventContent& content, int) {
            sentByA.push_back(std::to_string(code) + ":" + std::get<std::string>(content));
        });
        table = std::make_unique<LudoTable>(TableOptions::Of({"A", "B", "C_BOT"}, "A"), &local);
        table->flow->passTurns = false;
    }

    // The flow recognises a sender by comparing his member name with the seat ids, so these ids
    // have to match those given to the table.
    static void Connect(InMemoryRealtimeClient& client, const std::string& id) {
        client.ConnectUsingSettings({id, {{"username", id}, {"Token", "t"}}}, "", "1.4");
    }
    void Drain() {
        for (MainThreadDispatcher* queue : {&localQueue, &peerQueue, &otherQueue}) {
            queue->Drain();
        }
    }
    void FromB(EnumGame code, std::string content) { Send(peerB, code, std::move(content)); }
    // Draining right away means the table has handled the event when this returns; the walk it
    // starts still needs the clock.
    void Send(InMemoryRealtimeClient& peer, EnumGame code, std::string content) {
        peer.RaiseEvent(Code(code), content);
        Drain();
    }
    bool Rolling(int seat) const { return table->Dice(seat).diceAnim->activeSelf(); }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // table with its subscription goes before the clients, and the clients go before the queues
    // and the hub they refer to.
    InMemoryRealtimeHub hub;
    MainThreadDispatcher localQueue;
    MainThreadDispatcher peerQueue;
    MainThreadDispatcher otherQueue;
    InMemoryRealtimeClient local{hub, localQueue};
    InMemoryRealtimeClient peerB{hub, peerQueue};
    InMemoryRealtimeClient peerC{hub, otherQueue};
    std::vector<std::string> sentByA;
    std::unique_ptr<LudoTable> table;
};

TEST_F(RoomEvents, ARollOfThePlayerWhoseTurnItIsAnimatesHisDiceAndMovesNothingUntilHisMove) {
    table->GiveTurnTo(1);
    table->Put(1, 3, 10);
    // A roll is written as value;seat, and below a move as pawn;seat;steps.
    FromB(EnumGame::DiceRoll, "6;1");
    EXPECT_TRUE(Rolling(1));
    EXPECT_EQ(table->board.controller->steps, 6);
    table->driver.Advance(1.0);
    EXPECT_EQ(table->Dice(1).diceValueObject->GetComponent<Image>()->sprite.name, "dice_6");
    EXPECT_EQ(table->Pawn(1, 3).currentPosition, 10) << "nothing moves before the pawn event";
    EXPECT_FALSE(table->Pawn(1, 3).highlight->activeSelf()) << "another human's pawns are not offered here";

    FromB(EnumGame::PawnMove, "3;1;6");
    EXPECT_EQ(table->Pawn(1, 3).currentPosition, 16);
}

TEST_F(RoomEvents, AReplayedPairMoveWalksHalfTheRollEach) {
    GameManager::Instance().mode = MyGameMode::Master;
    table->GiveTurnTo(1);
    table->PutPair(1, 2, 3, 10);
    // The event names one pawn and the full roll. Its partner goes along and each walks 4 / 2
    // squares, from 10 to 12.
    FromB(EnumGame::PawnMove, "3;1;4");
    EXPECT_EQ(table->Pawn(1, 2).currentPosition, 12);
    EXPECT_EQ(table->Pawn(1, 3).currentPosition, 12);
    table->driver.Advance(0.3);
    EXPECT_TRUE(table->Pawn(1, 3).InPair());
    EXPECT_EQ(table->flow->finishTurnCalls, 0) << "the mover's client ends the turn, not this one";
}

TEST_F(RoomEvents, EventsArrivingInABurstDoNotOvertakeTheMoveBeforeThem) {
    table->GiveTurnTo(1);
    table->Put(1, 0, 10);
    // No time passes after this move, whose walk would take 6 x 0.13 = 0.78 s, so the roll that
    // follows arrives before the walk has run.
    FromB(EnumGame::PawnMove, "0;1;6");
    FromB(EnumGame::DiceRoll, "3;1");
    // The rules' board is asked, not the picture: the next move must start from 16 to end on 19.
    EXPECT_EQ(table->board.controller->Match().Pawn(1, 0).position, 16)
        << "the first move has landed before the next roll";
    FromB(EnumGame::PawnMove, "0;1;3");
    table->driver.Advance(2.0);
    EXPECT_EQ(table->Pawn(1, 0).currentPosition, 19);
    EXPECT_EQ(table->SquareOf(1, 16).PawnCount(), 0);
    EXPECT_EQ(table->SquareOf(1, 19).PawnCount(), 1) << "standing there once";
    EXPECT_EQ(table->Pawn(1, 0).transform().anchoredPosition,
              table->SquareOf(1, 19).transform().anchoredPosition);
}

TEST_F(RoomEvents, AReplayedMoveLandingAfterTheTurnPassedToAComputerSeatDoesNotPlayForIt) {
    table->GiveTurnTo(1);
    table->Put(1, 0, BoardLayout::kPathLength - 2);
    // One step from the last square but one, so this walk ends at home, which would earn the mover
    // another roll.
    FromB(EnumGame::PawnMove, "0;1;1");
    table->GiveTurnTo(2);  // the turn end overtook the walk
    // Read after the turn was given, so that whatever the turn's own start does to the counter is
    // not taken for an effect of the late arrival.
    const int counterAtTurnStart = table->board.controller->botCounter();
    table->driver.Advance(0.5);
    EXPECT_TRUE(table->Pawn(1, 0).IsHome());
    EXPECT_EQ(GameManager::Instance().playerObjects[2]->finishedPawns, 0);
    EXPECT_EQ(GameManager::Instance().playerObjects[1]->finishedPawns, 0) << "the mover's client counts it";
    EXPECT_EQ(table->board.controller->botCounter(), counterAtTurnStart) << "no extra roll for the computer";
}

struct DroppedCase {
    const char* name;
    int turn;  // the current seat
    EnumGame code;
    const char* content;
};

class DroppedEvents : public RoomEvents, public ::testing::WithParamInterface<DroppedCase> {};

TEST_P(DroppedEvents, ChangeNothing) {
    const DroppedCase& c = GetParam();
    table->GiveTurnTo(c.turn);
    table->Put(0, 0, 10);
    table->Put(1, 0, 10);
    const std::string before = table->Positions();
    FromB(c.code, c.content);
    table->driver.Advance(1.0);
    EXPECT_EQ(table->Positions(), before);
    EXPECT_FALSE(Rolling(0));
    EXPECT_FALSE(Rolling(1));
    EXPECT_FALSE(Rolling(2));
}

// Some contents are sound but come from the wrong player or at the wrong time: 4;0 is good only
// from A. Others name what is not there: with three seats the last is 2, and with four pawns the
// last is 3. In 1;1;4 the pawn is still in the yard, and a 4 does not bring it out.
INSTANTIATE_TEST_SUITE_P(Cases, DroppedEvents,
                         ::testing::Values(DroppedCase{"RollForAnotherSeat", 0, EnumGame::DiceRoll, "4;0"},
                                           DroppedCase{"RollForAComputerSeat", 2, EnumGame::DiceRoll, "4;2"},
                                           DroppedCase{"RollOutOfTurn", 0, EnumGame::DiceRoll, "4;1"},
                                           DroppedCase{"MoveForAnotherSeat", 0, EnumGame::PawnMove, "0;0;4"},
                                           DroppedCase{"MoveOutOfTurn", 0, EnumGame::PawnMove, "0;1;4"},
                                           DroppedCase{"MoveTheRulesForbid", 1, EnumGame::PawnMove, "1;1;4"},
                                           DroppedCase{"MovePastHome", 1, EnumGame::PawnMove, "0;1;7"},
                                           DroppedCase{"RemoveAnotherSeatsPawn", 1, EnumGame::PawnRemove,
                                                       "0;0"},
                                           DroppedCase{"Unparsable", 1, EnumGame::DiceRoll, "x;1"},
                                           DroppedCase{"NoSuchSeat", 1, EnumGame::DiceRoll, "4;3"},
                                           DroppedCase{"NoSuchPawn", 1, EnumGame::PawnMove, "4;1;4"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoomEvents, APlayerAtNoSeatCannotRollForTheCurrentSeat) {
    table->GiveTurnTo(1);
    // From B this content would fit the turn, so the refusal rests on the sender alone: C has no
    // seat and SeatOfSender gives -1.
    Send(peerC, EnumGame::DiceRoll, "4;1");
    EXPECT_FALSE(Rolling(1));
}

TEST_F(RoomEvents, APlayerMaySendHisOwnPawnBackToTheYard) {
    table->GiveTurnTo(0);
    table->Put(1, 2, 10);
    // A removal is written seat;pawn, the other way round from a move, and is accepted although it
    // is seat 0's turn.
    FromB(EnumGame::PawnRemove, "1;2");
    EXPECT_EQ(table->Pawn(1, 2).currentPosition, -1);
    EXPECT_EQ(table->SquareOf(1, 10).PawnCount(), 0) << "and it no longer stands on its square";
    const rules::MatchState& match = table->board.controller->Match();
    EXPECT_EQ(match.Pawn(1, 2).position, rules::kYard) << "the rules' board has it in the yard too";
    EXPECT_EQ(match.Square(table->SquareOf(1, 10).squareId).count, 0);
}

// A pair goes back with both pawns, single again, on the screen and on the rules' board alike.
TEST_F(RoomEvents, ARemovedPawnOfAPairTakesItsPartnerToTheYard) {
    table->GiveTurnTo(0);
    table->PutPair(1, 0, 3, 10);
    FromB(EnumGame::PawnRemove, "1;3");
    const rules::MatchState& match = table->board.controller->Match();
    for (const int pawn : {0, 3}) {
        EXPECT_EQ(table->Pawn(1, pawn).currentPosition, -1) << "pawn " << pawn;
        EXPECT_FALSE(table->Pawn(1, pawn).InPair()) << "pawn " << pawn;
        EXPECT_EQ(match.Pawn(1, pawn).position, rules::kYard) << "pawn " << pawn;
        EXPECT_EQ(match.Pawn(1, pawn).partner, rules::kNoPawn) << "pawn " << pawn;
    }
}

TEST_F(RoomEvents, TheLocalHumanSendsHisRollAndThenHisMove) {
    table->Put(0, 1, 10);
    table->GiveTurnTo(0);
    table->RollAsLocalHuman(3);  // a single movable pawn moves by itself
    Drain();
    // Each entry is code:content. The 50 goes with the roll, value 3 by seat 0, and the 51 with
    // the move, pawn 1 of seat 0 by 3.
    EXPECT_EQ(sentByA, (std::vector<std::string>{"50:3;0", "51:1;0;3"}));
}

TEST_F(RoomEvents, AComputerSeatSendsNothing) {
    table->Put(2, 1, 10);
    const std::string before = table->Positions();
    table->GiveTurnTo(2);
    table->driver.Advance(10.0);
    Drain();
    EXPECT_TRUE(sentByA.empty());
    // Without this check the empty list would also pass if the computer had never moved.
    EXPECT_NE(table->Positions(), before) << "it did play";
}

}  // namespace
}  // namespace tiravel::testing
