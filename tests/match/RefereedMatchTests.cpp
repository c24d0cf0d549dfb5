#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ludo/GameDiceController.h"
#include "ludo/GamePowerPlay.h"
#include "ludo/LudoGameController.h"
#include "match/GameFinishWindowController.h"
#include "match/LockstepChecker.h"
#include "match/RefereedMatch.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "rules/DiceProof.h"
#include "tests/match/MatchFixture.h"

namespace tiravel::testing {
namespace {

constexpr const char* kMatchId = "m-refereed-1";

// This device (A0, seat 0, the first turn) and the client of C2 in a room the server referees: the
// server's part is played by the test, which announces its events and pushes in the room.
class RefereedRoom : public MatchFixture {
  protected:
    void SetUp() override { Begin({"C2"}, {"C2"}, "A0;C2"); }

    // A room of this device and the clients of `peers`, with `opponents` seated (ids with "_BOT" are
    // computer seats) in the seat order `seats`.
    void Begin(const std::vector<std::string>& peers, const std::vector<std::string>& opponents,
               const std::string& seats) {
        for (std::size_t i = 0; i < seed_.size(); ++i) {
            seed_[i] = static_cast<std::uint8_t>(7 * i + 1);
        }
        RoomOptions options;
        options.customProperties = {{"m", std::string("ClassicTwoPlayer500")},
                                    {"mi", std::string(kMatchId)},
                                    {"dc", rules::HexText(rules::DiceCommitment(kMatchId, seed_))},
                                    {"sd", seats}};
        OpenRoom("A0", peers, options);
        GameManager::Instance().readyPlayersCount = static_cast<int>(peers.size()) + 1;
        StartMatch("A0", opponents, MyGameMode::Classic, 0);
        driver.Advance(0.15);
        ASSERT_EQ(Flow().currentPlayerIndex, 0);
    }

    std::string SentNonce() {
        for (const auto& [code, content] : ReceivedBy(0)) {
            if (code == kDiceNonceCode) {
                return std::get<std::string>(content);
            }
        }
        return {};
    }
    int Drawn(std::uint32_t index) {
        const std::vector<rules::DiceNonce> nonces = {{0, *rules::ParseHex(SentNonce())}};
        return rules::DiceValue(kMatchId, seed_, nonces, rules::DiceStream::Human, index);
    }
    GameDiceController& LocalDice() { return *Seat(0).dice->GetComponent<GameDiceController>(); }

    void Announce(std::uint8_t code, const EventContent& content, int stampedActor) {
        Hub().AnnounceInRoom("room", code, content, stampedActor);
        Settle();
    }
    void AnnounceLocalRoll(int value) {
        Announce(Code(EnumGame::DiceRoll), DiceRollEvent{value, 0}.Encode(),
                 LocalClient()->LocalActorNumber());
    }
    void AnnounceResult(std::vector<std::uint32_t> superDice = {}) {
        MatchResultNews result{kMatchId, {"A0", "C2"}, false, rules::HexText(seed_), {{0, SentNonce()}}, {}};
        result.superDice = std::move(superDice);
        Hub().PushInRoom("room", [result](IRealtimeCallbacks& target) { target.OnMatchResult(result); });
        Settle();
    }
    std::string ResultsNotice() {
        const auto* window = Flow().GameFinishWindow->GetComponent<GameFinishWindowController>();
        const Text* label = window->notice ? window->notice->GetComponent<Text>() : nullptr;
        return window->notice && window->notice->activeSelf() && label != nullptr ? label->text
                                                                                  : std::string();
    }

    rules::DiceSeed seed_{};
};

TEST_F(RefereedRoom, TheNonceGoesBeforeTheReadyEventAndTheDicePressAsksTheServerForTheRoll) {
    const auto& sent = ReceivedBy(0);
    const auto nonce =
        std::find_if(sent.begin(), sent.end(), [](const auto& e) { return e.first == kDiceNonceCode; });
    const auto ready = std::find_if(
        sent.begin(), sent.end(), [](const auto& e) { return e.first == Code(MatchEventCode::ReadyToPlay); });
    ASSERT_NE(nonce, sent.end());
    EXPECT_LT(nonce - sent.begin(), ready - sent.begin());
    EXPECT_EQ(std::get<std::string>(nonce->second).size(), 32U);

    LocalDice().RollDice();
    Settle();
    ASSERT_FALSE(ReceivedBy(0).empty());
    EXPECT_EQ(ReceivedBy(0).back().first, kRollRequestCode);
    EXPECT_EQ(std::get<std::int32_t>(ReceivedBy(0).back().second), 1) << "the first turn's roll";
    EXPECT_EQ(LocalDice().steps, 0) << "no roll of its own";

    // Only the server's roll stamped with this client's actor is the local roll; one the server stamps as
    // its own is a computer seat's, and this seat is human.
    Announce(Code(EnumGame::DiceRoll), DiceRollEvent{Drawn(0), 0}.Encode(), RefereedMatch::kServerActor);
    EXPECT_EQ(LocalDice().steps, 0);
    AnnounceLocalRoll(Drawn(0));
    EXPECT_EQ(LocalDice().steps, Drawn(0));
}

TEST_F(RefereedRoom, RollsThatFollowTheRevealedSeedPassTheirCheckSilently) {
    LocalDice().RollDice();
    AnnounceLocalRoll(Drawn(0));
    LogCapture log;
    AnnounceResult();
    EXPECT_EQ(ResultsNotice(), "");
    EXPECT_TRUE(log.Contains("rolls of match m-refereed-1 follow its revealed seed"));
}

TEST_F(RefereedRoom, ARollTheSeedDoesNotGiveFailsTheCheckInThePlayersResults) {
    LocalDice().RollDice();
    LogCapture log;
    AnnounceLocalRoll(Drawn(0) % 6 + 1);
    AnnounceResult();
    EXPECT_EQ(ResultsNotice(), GameFinishWindowController::kDiceCheckFailedText);
    EXPECT_TRUE(log.Contains("failed their check: roll 1 (human 0): announced"));
}

// A super dice is the player's choice: the server spends it as it announces the value, which takes no roll
// index, so the next roll is still the stream's first.
TEST_F(RefereedRoom, ASuperDiceIsSentWithItsValueAndSpentByTheServer) {
    MyPlayerData& record = GameManager::Instance().myPlayerData;
    record.ApplyServerValues({{"SuperSix", "2"}});
    GamePowerPlay* panel = GamePowerPlay::Instance();
    ASSERT_NE(panel, nullptr);
    panel->SuperDiceValue(6);
    LocalDice().RollDice();
    Settle();
    EXPECT_EQ(ReceivedBy(0).back().first, Code(EnumGame::DiceRoll));
    EXPECT_EQ(std::get<std::string>(ReceivedBy(0).back().second), "6;0");
    EXPECT_TRUE(WalletCalls("usePowerUp SuperSix").empty()) << "the server spends it";

    AnnounceLocalRoll(6);
    EXPECT_EQ(LocalDice().steps, 6);
    EXPECT_EQ(record.GetSuperSix(), 1);
    EXPECT_EQ(Flow().Referee()->dice().rolls().size(), 1U);
    EXPECT_TRUE(Flow().Referee()->dice().rolls().front().superDice);
}

// C2's first roll, on his turn, is not the seed's first human roll: only a super dice may be that.
class RefereedRoomWithAnOddRoll : public RefereedRoom {
  protected:
    void SetUp() override {
        RefereedRoom::SetUp();
        Announce(Code(MatchEventCode::NextPlayerTurn), NextPlayerTurnEvent{0, 1}.Encode(),
                 RefereedMatch::kServerActor);
        ASSERT_EQ(Flow().currentPlayerIndex, 1);
        Announce(Code(EnumGame::DiceRoll), DiceRollEvent{Drawn(0) % 6 + 1, 1}.Encode(), PeerActor(0));
        ASSERT_EQ(Flow().Referee()->dice().rolls().size(), 1U);
    }
};

TEST_F(RefereedRoomWithAnOddRoll, ARollTheResultDoesNotListAsASuperDiceFailsTheCheck) {
    LogCapture log;
    AnnounceResult();
    EXPECT_EQ(ResultsNotice(), GameFinishWindowController::kDiceCheckFailedText);
    EXPECT_TRUE(log.Contains("failed their check: roll 1 (human 0): announced " +
                             std::to_string(Drawn(0) % 6 + 1) + ", the seed gives " +
                             std::to_string(Drawn(0))));
}

TEST_F(RefereedRoomWithAnOddRoll, ARollTheResultListsAsASuperDicePassesTheCheck) {
    LogCapture log;
    AnnounceResult({1});
    EXPECT_EQ(ResultsNotice(), "");
    EXPECT_TRUE(log.Contains("rolls of match m-refereed-1 follow its revealed seed"));
}

TEST_F(RefereedRoom, ABoardTheServerFoundDifferentIsADesyncAndTheMatchGoesOn) {
    const EventRefusal refusal{kBoardDigestCode, "BoardDiffers", "seat 0: 12345, the server's 678"};
    Hub().PushInRoom("room", [refusal](IRealtimeCallbacks& target) { target.OnEventRefused(refusal); });
    Settle();
    const auto& desyncs = Flow().gameObject().GetComponent<LockstepChecker>()->desyncs();
    ASSERT_EQ(desyncs.size(), 1U);
    EXPECT_EQ(desyncs[0].turn, 1);
    EXPECT_EQ(desyncs[0].peerSeat, Desync::kRefereeSeat);
    EXPECT_EQ(desyncs[0].detail, refusal.detail);
    LocalDice().RollDice();
    Settle();
    EXPECT_EQ(ReceivedBy(0).back().first, kRollRequestCode);
}

// The server ends the turns it decides (a computer's, a stalled client's) with its own 172; a turn end for
// an earlier turn cannot end a later one.
TEST_F(RefereedRoom, TheServersTurnEndTakesOnlyTheTurnItNames) {
    const auto serverEnds = [&](int seat, int turn) {
        Announce(Code(MatchEventCode::NextPlayerTurn), NextPlayerTurnEvent{seat, turn}.Encode(),
                 RefereedMatch::kServerActor);
    };
    serverEnds(0, 1);
    EXPECT_EQ(Flow().currentPlayerIndex, 1);
    EXPECT_EQ(Flow().TurnNumber(), 2);
    serverEnds(0, 1);
    EXPECT_EQ(Flow().currentPlayerIndex, 1) << "stale turn ends are dropped";
    serverEnds(1, 1);
    EXPECT_EQ(Flow().currentPlayerIndex, 1) << "stale turn ends are dropped";
    serverEnds(1, 2);
    EXPECT_EQ(Flow().currentPlayerIndex, 0) << "C2's client stalled: the server ended its turn";
    EXPECT_EQ(Flow().TurnNumber(), 3);
}

// This device against a computer seat, which the server plays.
class RefereedRoomWithAComputer : public RefereedRoom {
  protected:
    void SetUp() override { Begin({}, {"_BOT0"}, "A0;_BOT0"); }
};

// The local player passed his turn on himself (his clock, his finish) before the server's turn end for it
// came: that late turn end is dropped, and the computer's roll behind it is played.
TEST_F(RefereedRoomWithAComputer, AStaleTurnEndDoesNotHoldUpTheComputersRollBehindIt) {
    Flow().SendFinishTurn();
    ASSERT_EQ(Flow().currentPlayerIndex, 1);
    LogCapture log;
    Announce(Code(MatchEventCode::NextPlayerTurn), NextPlayerTurnEvent{0, 1}.Encode(),
             RefereedMatch::kServerActor);
    Announce(Code(EnumGame::DiceRoll), DiceRollEvent{3, 1}.Encode(), RefereedMatch::kServerActor);
    EXPECT_EQ(Seat(1).dice->GetComponent<GameDiceController>()->steps, 3);
    EXPECT_TRUE(log.Contains("Dropped the end of turn 1"));
    EXPECT_EQ(Flow().currentPlayerIndex, 1) << "the computer's turn goes on until the server ends it";
}

// The computer's move ends its turn with the server's 172, which can come before this client's own delay
// after the walk has run out. That delay must not then end the local player's turn.
TEST_F(RefereedRoomWithAComputer, TheComputersTurnEndLeavesTheNextTurnAloneWhenTheServersCameFirst) {
    Put(Seat(1), 0, 10);
    Flow().SendFinishTurn();
    ASSERT_EQ(Flow().currentPlayerIndex, 1);
    Announce(Code(EnumGame::DiceRoll), DiceRollEvent{3, 1}.Encode(), RefereedMatch::kServerActor);
    Announce(Code(EnumGame::PawnMove), PawnMoveEvent{0, 1, 3}.Encode(), RefereedMatch::kServerActor);
    AdvanceUntil([&] { return false; }, 0.9 * LudoGameController::kFinishTurnDelay);  // the walk, nearly
    Announce(Code(MatchEventCode::NextPlayerTurn), NextPlayerTurnEvent{1, 2}.Encode(),
             RefereedMatch::kServerActor);
    ASSERT_EQ(Flow().currentPlayerIndex, 0);
    driver.Advance(2 * LudoGameController::kFinishTurnDelay);
    Settle();
    EXPECT_EQ(Flow().currentPlayerIndex, 0) << "the local player's turn goes on";
    EXPECT_EQ(Flow().TurnNumber(), 3);
}

// A computer's finish is the server's news during the computer's own turn: it is taken at once (no walk
// home of this screen releases it any more).
TEST_F(RefereedRoomWithAComputer, AComputersFinishIsTakenInItsOwnTurn) {
    Flow().SendFinishTurn();
    ASSERT_EQ(Flow().currentPlayerIndex, 1);
    Announce(Code(MatchEventCode::FinishedGame), FinishedGameEvent{"_BOT0"}.Encode(), RefereedMatch::kServerActor);
    ASSERT_FALSE(Flow().playersFinished.empty());
    EXPECT_EQ(Flow().playersFinished.front()->id, "_BOT0") << "first place";
}

// This device and the clients of C2 and C3, three seats.
class RefereedRoomOfThree : public RefereedRoom {
  protected:
    void SetUp() override { Begin({"C2", "C3"}, {"C2", "C3"}, "A0;C2;C3"); }
};

// The server takes a leaver's seat off at once and counts no turn for it: so does the client, or its turn
// numbers would run ahead of the server's and every later roll request and turn end would be refused.
TEST_F(RefereedRoomOfThree, ALeaverTakesNoTurnSoTheTurnNumbersStayTheServers) {
    PeerLeaves(1);  // C3, whose turn is not the current one
    Settle();
    const auto serverEnds = [&](int seat, int turn) {
        Announce(Code(MatchEventCode::NextPlayerTurn), NextPlayerTurnEvent{seat, turn}.Encode(),
                 RefereedMatch::kServerActor);
    };
    serverEnds(0, 1);
    ASSERT_EQ(Flow().currentPlayerIndex, 1);
    serverEnds(1, 2);
    EXPECT_EQ(Flow().currentPlayerIndex, 0) << "C3's seat is passed by";
    EXPECT_EQ(Flow().TurnNumber(), 3);
}

// The server tells of the local player's finish as soon as it judged his move, and the turn passes on; his
// pawn's walk home ends later on his screen, in another seat's turn. He takes one place, and the seat whose
// turn it is takes none.
TEST_F(RefereedRoomOfThree, TheLocalPlayersFinishIsTakenOnceWhenTheServersNewsComesBeforeHisWalkEnds) {
    Announce(Code(MatchEventCode::FinishedGame), FinishedGameEvent{"A0"}.Encode(), RefereedMatch::kServerActor);
    ASSERT_EQ(Flow().playersFinished.size(), 1u);
    ASSERT_EQ(Flow().currentPlayerIndex, 1) << "the finished seat's turn passed on";
    Flow().FinishedGame();  // the walk home ends, in C2's turn now
    EXPECT_EQ(Flow().playersFinished.size(), 1u) << "C2 took no place for A0's pawn";
}

}  // namespace
}  // namespace tiravel::testing
