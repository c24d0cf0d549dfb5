#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/Autoplay.h"
#include "app/MatchTracer.h"
#include "ludo/LudoGameController.h"
#include "tests/match/MatchDevice.h"
#include "tests/match/MatchFixture.h"

namespace tiravel::testing {
namespace {

// A trace's lines but the local coins of its end line, the one thing the devices differ in.
std::vector<nlohmann::json> SharedLines(const std::string& trace) {
    std::vector<nlohmann::json> lines;
    std::istringstream input(trace);
    for (std::string text; std::getline(input, text);) {
        nlohmann::json line = nlohmann::json::parse(text);
        if (line["ev"] == "end") {
            line.erase("coins");
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// A player's device as the player uses it: it plays his turns with the autoplay, leaves from the results
// and traces what it shows.
struct Player {
    Player(InMemoryRealtimeHub& hub, InMemoryBackendStore& store, const std::string& id, double step)
        : device(hub, store, id, step) {}

    void Frame() {
        device.Frame([this](Engine& engine) {
            ended = tracer.Observe(engine);
            autoplay.Tick(engine);
        });
    }

    MatchDevice device;
    std::ostringstream trace;
    MatchTracer tracer{&trace};
    Autoplay autoplay;
    // The results were shown.
    bool ended = false;
};

struct SpeedCase {
    const char* name;
    MyGameMode mode;
    int firstSeat;
    // Steps of the fast device (0.02 s each) for each step of the slow one (0.05 s).
    int fastStepsPerSlowStep;
};

class SlowAndFastDevices : public ::testing::TestWithParam<SpeedCase> {};

// Two humans and two computer players, one device many times slower than the other (a window under a
// sanitizer, a phone on a loaded network): the fast one is always ahead, its turns come to the slow one in
// bunches, and it leaves the room as soon as its results are shown. Both must play the same match, turn for
// turn and line for line.
TEST_P(SlowAndFastDevices, PlayTheSameMatch) {
    const SpeedCase& c = GetParam();
    GameManager::ResetInstanceForTests();
    InMemoryRealtimeHub hub;
    InMemoryBackendStore store;
    AnswerForOneRoomMatch(store);
    {
        Player fast(hub, store, "A", 0.02);
        Player slow(hub, store, "B", 0.05);
        fast.device.CreateRoom();
        fast.Frame();
        slow.device.JoinRoom();
        for (int frame = 0; frame < 3; ++frame) {
            fast.Frame();
            slow.Frame();
        }
        const std::string sequence = DrawSequence();
        fast.device.StartMatch({{"B", "_BOT1", "_BOT2"}, c.mode, c.firstSeat, sequence});
        slow.device.StartMatch({{"A", "_BOT1", "_BOT2"}, c.mode, c.firstSeat, sequence});

        constexpr int kSlowFrames = 40000;  // over half an hour of the slow device's play
        int frame = 0;
        for (; frame < kSlowFrames && !(fast.ended && slow.ended); ++frame) {
            for (int step = 0; step < c.fastStepsPerSlowStep; ++step) {
                fast.Frame();
            }
            slow.Frame();
        }
        ASSERT_LT(frame, kSlowFrames) << "the match ended on both devices";
        EXPECT_EQ(fast.tracer.tally().desyncs, 0);
        EXPECT_EQ(slow.tracer.tally().desyncs, 0);
        EXPECT_EQ(SharedLines(slow.trace.str()), SharedLines(fast.trace.str()));
    }
    GameManager::ResetInstanceForTests();
    BackendManager::BackendId.clear();
}

INSTANTIATE_TEST_SUITE_P(Cases, SlowAndFastDevices,
                         ::testing::Values(SpeedCase{"QuickTenTimesSlower", MyGameMode::Quick, 2, 25},
                                           SpeedCase{"MasterTenTimesSlower", MyGameMode::Master, 0, 25},
                                           SpeedCase{"QuickSlowFirst", MyGameMode::Quick, 1, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- pairs

// The local player of a Master match against a computer, in his turn, with pawns 0 and 1 standing `gap`
// squares apart on squares that are not protected.
class Pairs : public MatchFixture {
  protected:
    static constexpr int kFrom = 2;
    static constexpr int kGap = 2;
    // Long enough for a walk of a few squares, short of the computer's turn.
    static constexpr double kWalksEnd = 0.5;

    void SetUp() override {
        StartMatch("K1", {"K2_BOT"}, MyGameMode::Master, 0);
        driver.Advance(0.15);
        ASSERT_EQ(Flow().currentPlayerIndex, 0);
        ASSERT_FALSE(Pawn(0).path[kFrom + kGap]->isProtectedPlace);
        ASSERT_FALSE(Pawn(0).path[kFrom + 2 * kGap]->isProtectedPlace);
        Put(Seat(0), 0, kFrom + kGap);
        Put(Seat(0), 1, kFrom);
    }

    LudoPawnController& Pawn(int index) {
        return *Seat(0).pawns[static_cast<std::size_t>(index)]->GetComponent<LudoPawnController>();
    }
    // Starts a replayed move of the pawn by `roll` (a pair moves half of it, each pawn).
    void Move(int index, int roll) {
        Pawn(index).ludoController->steps = roll;
        Pawn(index).MakeMovePC();
    }
    // The pawns on the square at `position` of seat 0's path, oldest first.
    std::vector<int> Standing(int position) {
        std::vector<int> pawns;
        for (const auto& pawn : Pawn(0).path[static_cast<std::size_t>(position)]->pawns) {
            pawns.push_back(pawn->index);
        }
        return pawns;
    }
};

// The trace writes a pair the moment the rules make it, behind its move, before any walk ends: a client
// that takes a bunch of events in one frame writes them in the order they happened.
TEST_F(Pairs, APairLineIsWrittenTheMomentTheRulesMakeIt) {
    std::ostringstream trace;
    MatchTracer tracer(&trace);
    tracer.Observe(engine);
    const std::size_t before = SharedLines(trace.str()).size();

    Move(1, kGap);

    const auto lines = SharedLines(trace.str());
    ASSERT_EQ(lines.size(), before + 3) << trace.str();
    EXPECT_EQ(lines[before]["ev"], "move");
    EXPECT_EQ(lines[before + 1], (nlohmann::json{{"ev", "pair"}, {"seat", 0}, {"pawn", 1}, {"with", 0}}));
    EXPECT_EQ(lines[before + 2], (nlohmann::json{{"ev", "pair"}, {"seat", 0}, {"pawn", 0}, {"with", 1}}));
}

class PairWalks : public Pairs, public ::testing::WithParamInterface<int> {};

// A pair takes its square in pawn order as the rules move it, whichever of its pawns was moved and before
// its walks end: its capture (newest first) reads alike on every client.
TEST_P(PairWalks, APairTakesItsSquareInPawnOrderWhicheverPawnMoves) {
    Move(1, kGap);
    driver.Advance(kWalksEnd);
    ASSERT_TRUE(Pawn(1).InPair());

    Move(GetParam(), 2 * kGap);
    const int square = Pawn(0).path[kFrom + 2 * kGap]->squareId;
    std::vector<int> ruled;
    for (const rules::PawnId pawn : Pawn(0).ludoController->Match().Square(square).Standing()) {
        ruled.push_back(pawn.pawn);
    }
    EXPECT_EQ(ruled, (std::vector<int>{0, 1})) << "as the rules move it";
    driver.Advance(kWalksEnd);
    EXPECT_EQ(Standing(kFrom + 2 * kGap), (std::vector<int>{0, 1})) << "on the screen once the walks end";
}

INSTANTIATE_TEST_SUITE_P(EitherPawn, PairWalks, ::testing::Values(0, 1));

// ---------------------------------------------------------------- turns and places

// K1 on this device against K2 and K3 on theirs (seats 0, 1, 2), traced from before the first turn, which
// is K2's.
class TurnLines : public MatchFixture {
  protected:
    void SetUp() override {
        OpenRoom("K1", {"K2", "K3"});
        GameManager::Instance().readyPlayersCount = 3;
        StartMatch("K1", {"K2", "K3"}, MyGameMode::Classic, 1);
        tracer.Observe(engine);
        driver.Advance(0.15);
        tracer.Observe(engine);
        ASSERT_EQ(Flow().currentPlayerIndex, 1);
    }

    // The trace's lines of one kind.
    std::vector<nlohmann::json> Lines(const std::string& ev) const {
        std::vector<nlohmann::json> lines;
        for (const nlohmann::json& line : SharedLines(trace.str())) {
            if (line["ev"] == ev) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    static nlohmann::json Turn(int seat) { return {{"ev", "turn"}, {"seat", seat}}; }

    std::ostringstream trace;
    MatchTracer tracer{&trace};
};

// K3 left while K2 played: on this client K3's turn begins and ends in the step that takes K2's turn end,
// while a client that waited in K3's turn when he left saw it begin steps earlier. Both write it.
TEST_F(TurnLines, ATurnThatBeginsAndEndsInOneStepIsWritten) {
    PeerLeaves(1);
    tracer.Observe(engine);
    SendFrom(0, MatchEventCode::NextPlayerTurn, NextPlayerTurnEvent{1}.Encode());
    tracer.Observe(engine);

    ASSERT_FALSE(Panel(2).Active) << "K3's seat went as its turn began";
    EXPECT_EQ(Lines("turn"), (std::vector<nlohmann::json>{Turn(1), Turn(2), Turn(0)}));
    EXPECT_EQ(tracer.tally().turns, 3);
}

// A place is written as it is taken, before the turn it passes on, with no look at the match in between.
TEST_F(TurnLines, APlaceIsWrittenTheMomentItIsTakenAndBeforeTheTurnItPassesOn) {
    SendFrom(0, MatchEventCode::FinishedGame, FinishedGameEvent{"K2"}.Encode());
    SendFrom(0, MatchEventCode::NextPlayerTurn, NextPlayerTurnEvent{1}.Encode());

    const auto lines = SharedLines(trace.str());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], (nlohmann::json{{"ev", "finish"}, {"seat", 1}, {"place", 1}}));
    EXPECT_EQ(lines.back(), Turn(2));
    EXPECT_EQ(tracer.tally().places, (std::vector<int>{1}));
}

}  // namespace
}  // namespace tiravel::testing
