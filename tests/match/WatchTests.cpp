#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/MatchTracer.h"
#include "ludo/GameDiceController.h"
#include "ludo/LudoPawnController.h"
#include "match/LockstepChecker.h"
#include "tests/match/MatchDevice.h"

namespace tiravel::testing {
namespace {

// What a device's board shows of a match: every pawn's position seat by seat, and the places taken.
struct BoardView {
    std::vector<std::vector<int>> positions;
    std::vector<std::string> places;
    friend bool operator==(const BoardView&, const BoardView&) = default;
    friend void PrintTo(const BoardView& view, std::ostream* out) {
        *out << ::testing::PrintToString(view.positions) << " places "
             << ::testing::PrintToString(view.places);
    }
};

BoardView ViewOf(const GameGUIController& flow) {
    BoardView view;
    for (const auto& seat : flow.playerObjects) {
        std::vector<int>& pawns = view.positions.emplace_back();
        for (const auto& pawn : seat->pawns) {
            pawns.push_back(pawn->GetComponent<LudoPawnController>()->currentPosition);
        }
    }
    for (const auto& seat : flow.playersFinished) {
        view.places.push_back(seat->id);
    }
    return view;
}

// A player's device playing his turns with the program's autoplay; what its board showed when the results
// came up.
struct Player {
    Player(InMemoryRealtimeHub& hub, InMemoryBackendStore& store, const std::string& id)
        : device(hub, store, id, 0.02) {}

    void Frame() {
        device.Frame([this](Engine& engine) {
            const bool wasEnded = ended;
            ended = tracer.Observe(engine);
            if (ended && !wasEnded) {
                device.With([this](GameGUIController& flow) { atEnd = ViewOf(flow); });
            }
            autoplay.Tick(engine);
        });
    }

    MatchDevice device;
    std::ostringstream trace;
    MatchTracer tracer{&trace};
    Autoplay autoplay;
    bool ended = false;
    BoardView atEnd;
};

// Two players' match, watched from its middle by a third device: the watcher's board is built from the
// room's record so far and follows the live events from there, with no seat of its own, to the very board
// and places the players saw at the end.
TEST(WatchingAMatch, TheWatchersBoardFromTheRecordFollowsTheMatchToTheSameEndAndPlaysNothing) {
    GameManager::ResetInstanceForTests();
    InMemoryRealtimeHub hub;
    InMemoryBackendStore store;
    AnswerForOneRoomMatch(store);
    {
        Player a(hub, store, "A");
        Player b(hub, store, "B");
        MatchDevice watcher(hub, store, "W", 0.02);
        RoomOptions table;
        table.maxPlayers = 2;
        // What the server writes at the start of a refereed match.
        table.customProperties = {
            {"m", std::string("ClassicTwoPlayer500")}, {"sd", std::string("A;B")}, {"fp", 1}};
        a.device.CreateRoom(table);
        a.Frame();
        b.device.JoinRoom();
        for (int frame = 0; frame < 3; ++frame) {
            a.Frame();
            b.Frame();
        }
        a.device.StartMatch({{"B"}, MyGameMode::Classic, 1, {}});
        b.device.StartMatch({{"A"}, MyGameMode::Classic, 1, {}});
        // Well into the match: both seats have pawns that walked some way.
        const auto walked = [](const BoardView& view) {
            return view.positions.size() == 2 && std::ranges::all_of(view.positions, [](const auto& pawns) {
                       return std::ranges::any_of(pawns, [](int position) { return position >= 6; });
                   });
        };
        BoardView before;
        for (int frame = 0; frame < 20000 && !a.ended && !walked(before); ++frame) {
            a.Frame();
            b.Frame();
            a.device.With([&](GameGUIController& flow) { before = ViewOf(flow); });
        }
        ASSERT_TRUE(walked(before)) << ::testing::PrintToString(before.positions);
        ASSERT_FALSE(a.ended) << "the match is still running when the watcher comes";

        watcher.Watch("A");
        constexpr int kFrames = 60000;
        int frame = 0;
        for (; frame < kFrames && !(a.ended && b.ended); ++frame) {
            a.Frame();
            b.Frame();
            watcher.Frame();
        }
        ASSERT_LT(frame, kFrames) << "the match ended for both players";
        // The watcher takes what reached it last.
        for (int settle = 0; settle < 200; ++settle) {
            watcher.Frame();
        }
        ASSERT_TRUE(watcher.OnBoard());
        EXPECT_EQ(a.atEnd, b.atEnd);
        watcher.With([&](GameGUIController& flow) {
            EXPECT_EQ(ViewOf(flow), a.atEnd);
            EXPECT_TRUE(flow.gameObject().GetComponent<LockstepChecker>()->desyncs().empty());
            for (const auto& seat : flow.playerObjects) {
                EXPECT_FALSE(seat->dice->GetComponent<GameDiceController>()->isMyDice) << seat->id;
            }
            EXPECT_FALSE(flow.ChatButton->activeSelf());
        });
    }
    GameManager::ResetInstanceForTests();
    BackendManager::BackendId.clear();
}

}  // namespace
}  // namespace tiravel::testing
