/*
 * Checks the in-memory realtime hub that stands in for a server. Several clients share one hub,
 * but each has its own dispatcher, so what happens in a room reaches a device only when that
 * device drains. The first tests record callbacks and events as text and compare them. The last
 * one runs the shared behaviour table through a probe that turns the callbacks of each request
 * into a single result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/MainThreadDispatcher.h"
#include "tests/support/InMemoryRealtimeHub.h"
#include "tests/support/RealtimeBehaviourTable.h"

namespace tiravel::testing {
namespace {

// The double must behave like the service the game expects, since later tests stand on it.
struct Device : IRealtimeCallbacks {
    Device(InMemoryRealtimeHub& hub, const std::string& id) : client(hub, dispatcher) {
        client.AddCallbackTarget(*this);
        // Writes an event as code:content@sender, for example "50:6;0@1". std::get throws if the
        // content is not a string, so these tests send only strings.
        client.AddEventHandler([this](std::uint8_t code, const EventContent& content, int sender) {
            events.push_back(std::to_string(code) + ":" + std::get<std::string>(content) + "@" +
                             std::to_string(sender));
        });
        client.ConnectUsingSettings({id, {{"username", id}, {"Token", "t"}}}, "", "1.4");
    }
    void OnJoinedRoom() override { calls.push_back("joined"); }
    void OnCreatedRoom() override { calls.push_back("created"); }
    void OnMasterClientSwitched(const RealtimePlayer& master) override {
        calls.push_back("master " + master.name);
    }
    void OnPlayerLeftRoom(const RealtimePlayer& player) override { calls.push_back("left " + player.name); }

    // Declared before the client, whose constructor is given a reference to it.
    MainThreadDispatcher dispatcher;
    InMemoryRealtimeClient client;
    std::vector<std::string> calls;
    std::vector<std::string> events;
};

// Drains each device once, in the order given. Work that a later device posts to an earlier one
// waits for the next call.
void DrainAll(std::vector<Device*> devices) {
    for (Device* device : devices) {
        device->dispatcher.Drain();
    }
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
    // The sender does not receive its own events.
    EXPECT_TRUE(a.events.empty());
    EXPECT_EQ(b.events, (std::vector<std::string>{"50:6;0@1", "51:1;0;6@1"}));
    EXPECT_EQ(c.events, b.events);

    a.client.LeaveRoom();
    DrainAll({&a, &b, &c});
    EXPECT_TRUE(b.client.IsMasterClient());
    EXPECT_EQ(c.calls.back(), "master B");
    // The departure is reported before the new master, so it is the last call but one.
    EXPECT_EQ(c.calls[c.calls.size() - 2], "left A");
}

// As with the real client: what the room sent before this device left it does not reach its game after.
TEST(InMemoryRealtimeHub, NothingOfARoomReachesTheGameOnceItLeft) {
    InMemoryRealtimeHub hub;
    Device a(hub, "A"), b(hub, "B");
    a.client.CreateRoom("room", {});
    b.client.JoinRoom("room");
    DrainAll({&a, &b});

    a.client.RaiseEvent(172, std::string("0"));
    // B has not drained since the event was sent, so the event and the news of A's departure are
    // still waiting when B leaves. Neither may be delivered by the drain that follows, which
    // leaves "joined" as B's only call.
    a.client.LeaveRoom();
    b.client.LeaveRoom();
    DrainAll({&a, &b});
    EXPECT_TRUE(b.events.empty());
    EXPECT_EQ(b.calls, (std::vector<std::string>{"joined"}));
}

namespace table = realtime_table;

// A device on the in-memory hub, answering the behaviour table the server answers too.
class HubProbe final : public table::Probe, IRealtimeCallbacks {
  public:
    HubProbe(InMemoryRealtimeHub& hub, const std::string& id) : client(hub, dispatcher) {
        client.AddCallbackTarget(*this);
        client.ConnectUsingSettings({id, {{"username", id}, {"Token", "t"}}}, "", "1.4");
        // Delivers the callbacks of the connection now, so that they are not mixed into the result
        // of the first request.
        dispatcher.Drain();
    }

    table::Entry Create(const table::Room& room) override {
        RoomOptions options;
        options.maxPlayers = room.maxPlayers;
        options.isVisible = room.isVisible;
        options.isOpen = room.isOpen;
        options.customProperties = Converted(room.properties);
        client.CreateRoom(room.name, options);
        return Outcome();
    }
    table::Entry Join(const std::string& name) override {
        client.JoinRoom(name);
        return Outcome();
    }
    table::Entry JoinRandom(const table::Properties& expected) override {
        client.JoinRandomRoom(Converted(expected));
        return Outcome();
    }
    void Leave() override {
        client.LeaveRoom();
        // Without this drain, callbacks from leaving would still be queued when the next request
        // collects its result.
        dispatcher.Drain();
    }
    void CloseAndHide() override {
        client.CloseAndHideRoom();
        dispatcher.Drain();
    }

  private:
    static RoomProperties Converted(const table::Properties& properties) {
        RoomProperties converted;
        for (const auto& [key, value] : properties) {
            // Copies whichever type the variant holds into the room's own property type. The key
            // is captured through an initializer because C++17 does not let a lambda capture a
            // structured binding directly.
            std::visit([&, &key = key](const auto& held) { converted[key] = held; }, value);
        }
        return converted;
    }
    // Called after the request has been made. Clearing the entry at that point works because the
    // callbacks wait in the dispatcher: the drain then fills the entry with the outcome of this
    // request alone.
    table::Entry Outcome() {
        entry = {};
        dispatcher.Drain();
        // An error of 0 means that no failure callback came. The room name is read from the client
        // because a random join does not know it beforehand.
        if (entry.error == 0) {
            entry.room = client.RoomName();
        }
        return entry;
    }

    void OnCreatedRoom() override { entry.created = true; }
    void OnJoinRandomFailed(int code, const std::string&) override { entry.error = code; }
    void OnCreateRoomFailed(int code, const std::string&) override { entry.error = code; }
    void OnJoinRoomFailed(int code, const std::string&) override { entry.error = code; }

    MainThreadDispatcher dispatcher;
    InMemoryRealtimeClient client;
    table::Entry entry;
};

TEST(InMemoryRealtimeHub, PassesTheBehaviourTableTheServerPasses) {
    for (const table::Case& test : table::Cases()) {
        // A new hub for each case, so that rooms left by one case cannot be found by the next. All
        // probes of a case share it.
        InMemoryRealtimeHub hub;
        table::Run(test, [&](const std::string& id) { return std::make_unique<HubProbe>(hub, id); });
    }
}

}  // namespace
}  // namespace tiravel::testing
