#include <gtest/gtest.h>

#include <vector>

#include "platform/MainThreadDispatcher.h"
#include "tests/support/InMemoryRealtimeHub.h"

namespace tiravel::testing {
namespace {

// The double must behave like the service the game expects, since later tests stand on it.
struct Device : IRealtimeCallbacks {
    Device(InMemoryRealtimeHub& hub, const std::string& id) : client(hub, dispatcher) {
        client.AddCallbackTarget(*this);
        client.AddEventHandler([this](std::uint8_t code, const EventContent& content, int sender) {
            events.push_back(std::to_string(code) + ":" + std::get<std::string>(content) + "@" +
                             std::to_string(sender));
        });
        client.ConnectUsingSettings({id, {{"username", id}, {"Token", "t"}}}, "", "1.4");
    }
    void OnJoinedRoom() override { calls.push_back("joined"); }
    void OnCreatedRoom() override { calls.push_back("created"); }
    void OnJoinRandomFailed(int code, const std::string&) override {
        calls.push_back("random failed " + std::to_string(code));
    }
    void OnCreateRoomFailed(int code, const std::string&) override {
        calls.push_back("create failed " + std::to_string(code));
    }
    void OnJoinRoomFailed(int code, const std::string&) override {
        calls.push_back("join failed " + std::to_string(code));
    }
    void OnMasterClientSwitched(const RealtimePlayer& master) override {
        calls.push_back("master " + master.name);
    }
    void OnPlayerLeftRoom(const RealtimePlayer& player) override { calls.push_back("left " + player.name); }

    MainThreadDispatcher dispatcher;
    InMemoryRealtimeClient client;
    std::vector<std::string> calls;
    std::vector<std::string> events;
};

void DrainAll(std::vector<Device*> devices) {
    for (Device* device : devices) {
        device->dispatcher.Drain();
    }
}

TEST(InMemoryRealtimeHub, PlayersWithTheSameFilterMeetAndOthersDoNot) {
    InMemoryRealtimeHub hub;
    Device a(hub, "A"), b(hub, "B"), c(hub, "C");
    RoomOptions options;
    options.maxPlayers = 2;
    options.customProperties = {{"m", std::string("Classic_2_100")}};

    a.client.JoinRandomRoom({{"m", std::string("Classic_2_100")}});
    a.client.CreateRoom("", options);
    b.client.JoinRandomRoom({{"m", std::string("Classic_2_100")}});
    c.client.JoinRandomRoom({{"m", std::string("Classic_2_500")}});
    DrainAll({&a, &b, &c});

    EXPECT_EQ(a.calls, (std::vector<std::string>{"random failed 32760", "created", "joined"}));
    EXPECT_EQ(b.calls, std::vector<std::string>{"joined"});
    EXPECT_EQ(c.calls, std::vector<std::string>{"random failed 32760"});
    EXPECT_EQ(a.client.RoomName(), b.client.RoomName());
}

TEST(InMemoryRealtimeHub, NamedRoomsRefuseATakenNameAMissingRoomAFullOneAndAClosedOne) {
    InMemoryRealtimeHub hub;
    Device a(hub, "A"), b(hub, "B"), c(hub, "C"), d(hub, "D");
    RoomOptions two;
    two.maxPlayers = 2;
    a.client.CreateRoom("12345678", two);
    b.client.CreateRoom("12345678", two);
    b.client.JoinRoom("87654321");
    b.client.JoinRoom("12345678");
    c.client.JoinRoom("12345678");
    a.client.CloseAndHideRoom();
    DrainAll({&a, &b, &c});
    b.client.LeaveRoom();
    d.client.JoinRoom("12345678");
    DrainAll({&b, &d});

    EXPECT_EQ(b.calls, (std::vector<std::string>{"create failed 32766", "join failed 32758", "joined"}));
    EXPECT_EQ(c.calls, std::vector<std::string>{"join failed 32765"});
    EXPECT_EQ(d.calls, std::vector<std::string>{"join failed 32764"});
}

TEST(InMemoryRealtimeHub, EventsReachOnlyTheOthersInOrderWithTheSenderAndTheMasterPassesOn) {
    InMemoryRealtimeHub hub;
    Device a(hub, "A"), b(hub, "B"), c(hub, "C");
    a.client.CreateRoom("room", {});
    b.client.JoinRoom("room");
    c.client.JoinRoom("room");
    DrainAll({&a, &b, &c});

    a.client.RaiseEvent(50, std::string("6;0"));
    a.client.RaiseEvent(51, std::string("1;0;6"));
    DrainAll({&a, &b, &c});
    EXPECT_TRUE(a.events.empty());
    EXPECT_EQ(b.events, (std::vector<std::string>{"50:6;0@1", "51:1;0;6@1"}));
    EXPECT_EQ(c.events, b.events);

    a.client.LeaveRoom();
    DrainAll({&a, &b, &c});
    EXPECT_TRUE(b.client.IsMasterClient());
    EXPECT_EQ(c.calls.back(), "master B");
    EXPECT_EQ(c.calls[c.calls.size() - 2], "left A");
}

}  // namespace
}  // namespace tiravel::testing
