#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/GameManager.h"
#include "platform/MainThreadDispatcher.h"
#include "tests/ludo/LudoTable.h"
#include "tests/match/MatchDevice.h"
#include "tests/support/InMemoryRealtimeHub.h"

namespace tiravel::testing {
namespace {

// One simulated device: its own engine, board and state, and its connection to the shared room.
struct Device {
    Device(InMemoryRealtimeHub& hub, const std::string& id) : client(hub, queue) {
        client.ConnectUsingSettings({id, {{"username", id}, {"Token", "t"}}}, "", "1.4");
    }
    void Open(const TableOptions& options) {
        table = std::make_unique<LudoTable>(options, &client);
        GameManager::SwapInstanceForTests(state);  // put this device's state aside
    }
    // One frame of this device, with its state in place: the room's events, the player's presses, a step.
    void Frame() {
        GameManager::SwapInstanceForTests(state);
        queue.Drain();
        table->AutoPlayLocalHuman();
        table->driver.StepOnce();
        GameManager::SwapInstanceForTests(state);
    }
    void Close() {
        GameManager::SwapInstanceForTests(state);
        table.reset();
    }

    MainThreadDispatcher queue;
    InMemoryRealtimeClient client;
    std::unique_ptr<GameManager> state;
    std::unique_ptr<LudoTable> table;
};

class TwoDevices : public ::testing::TestWithParam<MyGameMode> {};

// Two humans and two computer seats, each human on his own device: both devices hold the same sequence
// and see the same human rolls and moves, so they must play the computer seats alike, turn by turn.
TEST_P(TwoDevices, PlayTheComputerSeatsAlikeFromTheSameSequenceAndEvents) {
    InMemoryRealtimeHub hub;
    Device first(hub, "A");
    Device second(hub, "B");
    first.client.CreateRoom("room", RoomOptions{});
    first.queue.Drain();
    second.client.JoinRoom("room");
    second.queue.Drain();
    first.queue.Drain();

    TableOptions options = TableOptions::Of({"A", "B", "C_BOT", "D_BOT"}, "A", GetParam(), DrawSequence());
    first.Open(options);
    options.me = "B";
    options.seed = 99;
    second.Open(options);

    for (Device* device : {&first, &second}) {
        GameManager::SwapInstanceForTests(device->state);
        device->table->GiveTurnTo(0);
        GameManager::SwapInstanceForTests(device->state);
    }
    constexpr int kFrames = 24000;  // four minutes of play
    for (int frame = 0; frame < kFrames; ++frame) {
        first.Frame();
        second.Frame();
    }

    const auto& turnsOfFirst = first.table->flow->turnLog;
    const auto& turnsOfSecond = second.table->flow->turnLog;
    ASSERT_GT(turnsOfFirst.size(), 40u) << "the match went on";
    const std::size_t common = std::min(turnsOfFirst.size(), turnsOfSecond.size());
    EXPECT_LE(std::max(turnsOfFirst.size(), turnsOfSecond.size()) - common, 1u);
    for (std::size_t turn = 0; turn < common; ++turn) {
        ASSERT_EQ(turnsOfFirst[turn], turnsOfSecond[turn]) << "turn " << turn;
    }
    EXPECT_NE(turnsOfFirst.front(), turnsOfFirst.back()) << "pawns moved";

    second.Close();
    first.Close();
}

INSTANTIATE_TEST_SUITE_P(Modes, TwoDevices, ::testing::Values(MyGameMode::Classic, MyGameMode::Master));

}  // namespace
}  // namespace tiravel::testing
