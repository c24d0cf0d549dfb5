#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/MatchTracer.h"
#include "ludo/GameDiceController.h"
#include "ludo/LudoPawnController.h"
#include "match/LockstepChecker.h"
#include "match/PlayerAvatarController.h"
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

// Two players' refereed match in the in-memory room service, each on a device of his own.
class RunningMatch : public ::testing::Test {
  protected:
    RunningMatch() {
        GameManager::ResetInstanceForTests();
        AnswerForOneRoomMatch(store_);
    }
    ~RunningMatch() override {
        a_.reset();
        b_.reset();
        GameManager::ResetInstanceForTests();
        BackendManager::BackendId.clear();
    }

    // A room that keeps no record is one whose seats are not kept either (a relayed room's).
    void StartMatch(bool recorded = true) {
        RoomOptions table;
        table.maxPlayers = 2;
        a_->device.CreateRoom(table);
        a_->Frame();
        // What the room plays and its start, as a refereed match's record has them.
        if (recorded) {
            hub_.RecordStart(
                "room", {{"m", std::string("ClassicTwoPlayer500")}, {"sd", std::string("A;B")}, {"fp", 1}});
        }
        b_->device.JoinRoom();
        for (int frame = 0; frame < 3; ++frame) {
            a_->Frame();
            b_->Frame();
        }
        a_->device.StartMatch({{"B"}, MyGameMode::Classic, 1, {}});
        b_->device.StartMatch({{"A"}, MyGameMode::Classic, 1, {}});
    }

    // Until both seats have pawns that walked some way.
    void PlayAWhile() {
        const auto walked = [](const BoardView& view) {
            return view.positions.size() == 2 && std::ranges::all_of(view.positions, [](const auto& pawns) {
                       return std::ranges::any_of(pawns, [](int position) { return position >= 6; });
                   });
        };
        BoardView now;
        for (int frame = 0; frame < 20000 && !a_->ended && !walked(now); ++frame) {
            PlayBoth();
            a_->device.With([&](GameGUIController& flow) { now = ViewOf(flow); });
        }
        ASSERT_TRUE(walked(now)) << ::testing::PrintToString(now.positions);
        ASSERT_FALSE(a_->ended) << "the match is still running";
    }

    void PlayBoth() {
        a_->Frame();
        b_->Frame();
    }

    // Plays on (with `alsoEachFrame`) until both players saw the results.
    void PlayToTheEnd(const std::function<void()>& alsoEachFrame = {}) {
        constexpr int kFrames = 60000;
        int frame = 0;
        for (; frame < kFrames && !(a_->ended && b_->ended); ++frame) {
            PlayBoth();
            if (alsoEachFrame) {
                alsoEachFrame();
            }
        }
        ASSERT_LT(frame, kFrames) << "the match ended for both players";
        EXPECT_EQ(a_->atEnd, b_->atEnd);
        EXPECT_EQ(a_->tracer.tally().desyncs, 0);
        EXPECT_EQ(b_->tracer.tally().desyncs, 0);
    }

    InMemoryRealtimeHub hub_;
    InMemoryBackendStore store_;
    std::unique_ptr<Player> a_ = std::make_unique<Player>(hub_, store_, "A");
    std::unique_ptr<Player> b_ = std::make_unique<Player>(hub_, store_, "B");
};

// Watched from its middle by a third device: the watcher's board is built from the room's record so far
// and follows the live events from there, with no seat of its own, to the very board and places the
// players saw at the end.
TEST_F(RunningMatch, TheWatchersBoardFromTheRecordFollowsTheMatchToTheSameEndAndPlaysNothing) {
    MatchDevice watcher(hub_, store_, "W", 0.02);
    StartMatch();
    PlayAWhile();
    watcher.Watch("A");
    PlayToTheEnd([&] { watcher.Frame(); });
    // The watcher takes what reached it last.
    for (int settle = 0; settle < 200; ++settle) {
        watcher.Frame();
    }
    ASSERT_TRUE(watcher.OnBoard());
    watcher.With([&](GameGUIController& flow) {
        EXPECT_EQ(ViewOf(flow), a_->atEnd);
        EXPECT_TRUE(flow.gameObject().GetComponent<LockstepChecker>()->desyncs().empty());
        for (const auto& seat : flow.playerObjects) {
            EXPECT_FALSE(seat->dice->GetComponent<GameDiceController>()->isMyDice) << seat->id;
        }
        EXPECT_FALSE(flow.ChatButton->activeSelf());
    });
}

// B's connection drops mid-match: A's board shows his seat waiting, B's game reconnects by itself, takes
// its seat again with the record of what it missed, and both boards play the match out alike.
TEST_F(RunningMatch, APlayerWhoseConnectionDroppedComesBackToHisSeatAndBothBoardsEndAlike) {
    StartMatch();
    b_->device.KeepConnected();
    PlayAWhile();
    const auto bShownAway = [&] {
        bool away = false;
        a_->device.With([&](GameGUIController& flow) {
            away = flow.AvatarOf(*flow.playerObjects[1])->awayObject->activeSelf();
        });
        return away;
    };
    b_->device.LoseConnection();
    for (int frame = 0; frame < 10 && !bShownAway(); ++frame) {
        PlayBoth();
    }
    ASSERT_TRUE(bShownAway());
    // Away for a while: A plays on up to B's turn, which waits for him.
    for (int frame = 0; frame < 100; ++frame) {
        a_->Frame();
    }
    ASSERT_FALSE(b_->device.InRoom());
    for (int frame = 0; frame < 2000 && !(b_->device.InRoom() && b_->device.OnBoard()); ++frame) {
        PlayBoth();
    }
    ASSERT_TRUE(b_->device.InRoom()) << "B's game took its seat again";
    PlayBoth();
    EXPECT_FALSE(bShownAway());
    PlayToTheEnd();
}

// When the connection comes back and the service names no match to go back to, the board has nothing left
// to play for this player: it gives way to the menu at once rather than waiting on a room that is gone.
TEST_F(RunningMatch, AConnectionBackWithoutTheMatchLeavesTheBoardForTheMenu) {
    StartMatch(false);
    b_->device.KeepConnected();
    PlayAWhile();
    b_->device.LoseConnection();
    for (int frame = 0; frame < 2000 && b_->device.OnBoard(); ++frame) {
        b_->Frame();
    }
    EXPECT_FALSE(b_->device.OnBoard()) << "B's game left the board";
    EXPECT_FALSE(b_->device.InRoom());
}

}  // namespace
}  // namespace tiravel::testing
