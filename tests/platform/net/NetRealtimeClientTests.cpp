/*
 * Runs the realtime client against a server process and checks what the game hears of rooms,
 * events, lost connections, rejoining and watching. A Device signs a guest in through the backend,
 * fetches a token and connects; its Recorder stores the callbacks. The tests then follow one
 * pattern: ask for something, pump a MainThread until the Recorder or the client shows the answer,
 * and compare. Callbacks wait in the dispatcher until a test drains it, so checks made without a
 * wait see only what earlier drains delivered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "platform/net/NetGameBackend.h"
#include "platform/net/NetRealtimeClient.h"
#include "platform/services/EventSubscription.h"
#include "tests/platform/net/NetTestSupport.h"
#include "wire/WireNames.h"

namespace tiravel::net::testing {
namespace {

using namespace std::chrono_literals;

// Everything the room service reported to one client, in order.
struct Recorder : IRealtimeCallbacks {
    // Plain strings, with details joined by colons: a player "P1" away for 60 seconds becomes
    // "away:P1:60". The tests spell these strings out, so a change of format here has to be made
    // there too.
    std::vector<std::string> calls;
    // Holds the latest listing only, as each update replaces the one before. A wait on its size
    // therefore counts rooms, not updates.
    std::vector<RoomInfo> rooms;
    // Kept apart from calls so that tests can count the reports, and so that clearing calls before
    // a reconnection leaves this list alone.
    std::vector<std::string> disconnections;
    // User ids in order of arrival. Nobody is taken out on leaving, so the size counts arrivals,
    // not the players present.
    std::vector<std::string> entered;
    // The last update alone, not a merged state; the tests read the room's properties from the
    // client itself.
    RoomProperties changed;
    // 0 stands for no failure yet, which is what the tests wait on. Creating, joining and random
    // joining share the field, so a test that provokes a second refusal sets it back to 0 first;
    // otherwise its wait would end at once on the old code.
    int failedCode = 0;

    void OnConnectedToMaster() override { calls.push_back("connectedToMaster"); }
    void OnJoinedLobby() override { calls.push_back("joinedLobby"); }
    void OnRoomListUpdate(const std::vector<RoomInfo>& listed) override { rooms = listed; }
    void OnCreatedRoom() override { calls.push_back("createdRoom"); }
    void OnJoinedRoom() override { calls.push_back("joinedRoom"); }
    void OnLeftRoom() override { calls.push_back("leftRoom"); }
    void OnCreateRoomFailed(int code, const std::string&) override { failedCode = code; }
    void OnJoinRoomFailed(int code, const std::string&) override { failedCode = code; }
    void OnJoinRandomFailed(int code, const std::string&) override { failedCode = code; }
    void OnPlayerEnteredRoom(const RealtimePlayer& player) override { entered.push_back(player.userId); }
    void OnPlayerLeftRoom(const RealtimePlayer& player) override { calls.push_back("left:" + player.userId); }
    void OnMasterClientSwitched(const RealtimePlayer& master) override {
        calls.push_back("master:" + master.userId);
    }
    void OnRoomPropertiesUpdate(const RoomProperties& properties) override { changed = properties; }
    void OnDisconnected(const std::string& cause) override { disconnections.push_back(cause); }
    // The parameter hides the member vector of the same name. The match record goes to the
    // optional below, where has_value() tells that the entry was reported.
    void OnMatchEntered(const MatchRecord& entered) override { record = entered; }
    void OnMatchEntryFailed(const std::string& error) override { calls.push_back("entryFailed:" + error); }
    void OnPlayerAway(const RealtimePlayer& player, int seconds) override {
        calls.push_back("away:" + player.userId + ":" + std::to_string(seconds));
    }
    void OnPlayerReturned(const RealtimePlayer& player) override {
        calls.push_back("returned:" + player.userId);
    }
    std::optional<MatchRecord> record;

    // Compares whole entries and tells whether the call came at least once since calls was last
    // cleared, not how often. It stays true afterwards, so waiting for a repeated call needs a
    // clear() first.
    bool Saw(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
};

// One device: a signed-in backend player and its realtime client.
struct Device {
    // Comes back once the device is connected or a wait has run out. The token is asked for inside
    // the login's callback, after playerId is set, so one wait for the token covers both. EXPECT
    // is used because ASSERT returns from its function and does not compile in a constructor.
    Device(NetworkThread& network, MainThread& main, std::uint16_t port, const std::string& guest)
        : backend(network, main.dispatcher, LoopbackSettings(port)),
          realtime(network, main.dispatcher, LoopbackSettings(port)) {
        // Registered before connecting, so that no report of the connection is missed.
        realtime.AddCallbackTarget(recorder);
        std::string token;
        backend.LoginWithCustomId(
            kTitleId, guest, true,
            [&](const LoginResult& login) {
                playerId = login.playerId;
                backend.GetRealtimeToken(
                    kRealtimeAppId, [&](const std::string& issued) { token = issued; }, nullptr);
            },
            nullptr);
        // No failure callback is given, so a refused login or token shows only here, as a token
        // still empty when the wait runs out.
        EXPECT_TRUE(main.RunUntil([&] { return !token.empty(); }));
        realtime.ConnectUsingSettings({playerId, {{"username", playerId}, {"Token", token}}}, kRealtimeAppId,
                                      "1.4");
        EXPECT_TRUE(main.RunUntil([&] { return recorder.Saw("connectedToMaster"); }));
    }

    NetGameBackend backend;
    NetRealtimeClient realtime;
    Recorder recorder;
    std::string playerId;
};

// A fresh token and a new connection of the device's realtime client, as the game's reconnecting does.
void ConnectAgain(Device& device, MainThread& main) {
    std::string token;
    device.backend.GetRealtimeToken(
        kRealtimeAppId, [&](const std::string& issued) { token = issued; }, nullptr);
    // A failed ASSERT leaves this helper only; the calling test goes on with its next line.
    ASSERT_TRUE(main.RunUntil([&] { return !token.empty(); }));
    // The first connection left its "connectedToMaster" in calls. Without the clear the wait below
    // would be satisfied at once, before the new connection stands.
    device.recorder.calls.clear();
    device.realtime.ConnectUsingSettings({device.playerId, {{"username", device.playerId}, {"Token", token}}},
                                         kRealtimeAppId, "1.4");
    ASSERT_TRUE(main.RunUntil([&] { return device.recorder.Saw("connectedToMaster"); }));
}

// Members are built from top to bottom and destroyed in reverse, and the order is needed: the
// server writes into the folder, and the network thread is given main's dispatcher. At the end the
// network thread goes first, and the server is killed before its folder is deleted.
class NetRealtimeClientTest : public ::testing::Test {
  protected:
    ScratchFolder folder;
    ServerProcess server{folder.Path()};
    MainThread main;
    NetworkThread network{main.dispatcher};
};

// Two devices at one public table: the server takes the stakes when it starts the match, so a device's
// own stake for a room that has not started is refused and takes nothing.
TEST_F(NetRealtimeClientTest, ADevicesOwnStakeForARoomTheServerHasNotStartedTakesNothing) {
    // Both ids are new to the test's empty database, so the players hold the starting values
    // compared at the end: 2000 coins and no games played.
    Device host(network, main, server.Port(), "staking-host");
    Device guest(network, main, server.Port(), "staking-guest");
    RoomOptions options;
    options.maxPlayers = 2;
    options.customProperties = {{"m", std::string("QuickTwoPlayer500")}};
    options.lobbyProperties = {"m"};
    host.realtime.CreateRoom("", options);
    ASSERT_TRUE(main.RunUntil([&] { return host.recorder.Saw("joinedRoom"); }));
    guest.realtime.JoinRoom(host.realtime.RoomName());
    ASSERT_TRUE(main.RunUntil([&] { return guest.recorder.Saw("joinedRoom"); }));

    // Both answers land in one list in whichever order they arrive. The comparison can still be
    // exact because the two expected entries are the same; a stake that went through would add
    // "staked" instead.
    std::vector<std::string> answers;
    // A braced list copies its elements, so it holds pointers to the two devices.
    for (Device* device : {&host, &guest}) {
        device->backend.StakeRoom(
            device->realtime.RoomName(), [&](const WalletReply&) { answers.push_back("staked"); },
            [&](const BackendError& error) { answers.push_back(error.errorName); });
    }
    ASSERT_TRUE(main.RunUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers, (std::vector<std::string>{"NotInMatch", "NotInMatch"}));
    for (Device* device : {&host, &guest}) {
        // Declared inside the loop, so each wait starts with an empty value and cannot pass on the
        // data of the device before.
        std::optional<UserDataMap> record;
        device->backend.GetUserData(
            device->playerId, [&](const UserDataMap& data) { record = data; }, nullptr);
        ASSERT_TRUE(main.RunUntil([&] { return record.has_value(); }));
        EXPECT_EQ(record->at("Coins").value, "2000");
        EXPECT_EQ(record->at("GamesPlayed").value, "0");
    }
}

// Follows one room from its creation to the change of its master. The guest enters the lobby
// before the room exists, so the listing it waits for has to come from the host's creation.
TEST_F(NetRealtimeClientTest, TwoDevicesMeetInARoomAndTradeEventsAndProperties) {
    Device host(network, main, server.Port(), "host-device");
    Device guest(network, main, server.Port(), "guest-device");
    guest.realtime.JoinLobby();
    ASSERT_TRUE(main.RunUntil([&] { return guest.realtime.InLobby(); }));

    RoomOptions options;
    options.maxPlayers = 2;
    options.customProperties = {{"m", std::string("ClassicTwoPlayer500")}, {"pc", 500}};
    // Names the custom property that the guest looks for in the lobby's listing. "pc" is not
    // named, and the test reads it only from the room's own properties.
    options.lobbyProperties = {"m"};
    host.realtime.CreateRoom("", options);
    ASSERT_TRUE(main.RunUntil([&] { return host.recorder.Saw("joinedRoom"); }));
    EXPECT_TRUE(host.recorder.Saw("createdRoom"));
    EXPECT_TRUE(host.realtime.IsMasterClient());
    EXPECT_EQ(host.realtime.RoomCustomProperties().at("pc"), PropertyValue(500));
    // The host's "joinedRoom" says nothing about what has reached the guest, so the listing needs
    // a wait of its own.
    ASSERT_TRUE(main.RunUntil([&] { return guest.recorder.rooms.size() == 1; }));
    EXPECT_EQ(guest.recorder.rooms[0].lobbyProperties.at("m"),
              PropertyValue(std::string("ClassicTwoPlayer500")));

    // No room name is given: the filter on "m" has to find the host's room, which the comparison
    // of the two RoomName() values confirms.
    guest.realtime.JoinRandomRoom({{"m", std::string("ClassicTwoPlayer500")}});
    ASSERT_TRUE(main.RunUntil([&] { return guest.recorder.Saw("joinedRoom"); }));
    EXPECT_FALSE(guest.realtime.InLobby());
    EXPECT_EQ(guest.realtime.RoomName(), host.realtime.RoomName());
    ASSERT_TRUE(main.RunUntil([&] { return host.recorder.entered.size() == 1; }));
    EXPECT_EQ(host.recorder.entered[0], guest.playerId);
    EXPECT_EQ(host.realtime.RoomPlayerCount(), 2);
    const auto players = guest.realtime.PlayerList();
    // ASSERT, because the indexing below needs the entries to be there.
    ASSERT_EQ(players.size(), 2u);
    EXPECT_TRUE(players[0].isMaster);
    EXPECT_EQ(players[0].name, host.playerId);

    // One tuple per event: code, content and sender. The first is compared in full, the other two
    // by their content.
    std::vector<std::tuple<int, EventContent, int>> received;
    const EventHandlerId handler =
        guest.realtime.AddEventHandler([&](std::uint8_t code, const EventContent& content, int sender) {
            received.emplace_back(code, content, sender);
        });
    // Codes a game room relays unread (its turn events and start are the server's to judge and send).
    host.realtime.RaiseEvent(177, std::int32_t{6});
    host.realtime.RaiseEvent(175, std::string("1;2;3"));
    host.realtime.RaiseEvent(198, std::monostate{});
    ASSERT_TRUE(main.RunUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received[0],
              std::make_tuple(177, EventContent(std::int32_t{6}), host.realtime.LocalActorNumber()));
    EXPECT_EQ(std::get<1>(received[1]), EventContent(std::string("1;2;3")));
    EXPECT_EQ(std::get<1>(received[2]), EventContent(std::monostate{}));
    // The handler writes to received by reference. Locals are destroyed in reverse order, so
    // received goes before guest, and the handler has to be removed while both still exist.
    guest.realtime.RemoveEventHandler(handler);

    host.realtime.SetRoomProperties({{"note", std::string("abc")}});
    ASSERT_TRUE(main.RunUntil([&] { return guest.recorder.changed.contains("note"); }));
    EXPECT_EQ(guest.realtime.RoomCustomProperties().at("note"), PropertyValue(std::string("abc")));

    host.realtime.LeaveRoom();
    // The host's leaving brings the guest two reports. The wait is for the new master, and "left"
    // is then checked without another wait, so it must come no later than in the same drain.
    ASSERT_TRUE(main.RunUntil([&] { return guest.recorder.Saw("master:" + guest.playerId); }));
    EXPECT_TRUE(guest.recorder.Saw("left:" + host.playerId));
    EXPECT_TRUE(guest.realtime.IsMasterClient());
    ASSERT_TRUE(main.RunUntil([&] { return host.recorder.Saw("leftRoom"); }));
    EXPECT_FALSE(host.realtime.InRoom());
}

// The owner of a room leaves and sends its last event just before the guest leaves too. The guest's client
// hears of them only after its own leave was asked: the room is over for the guest's game by then.
TEST_F(NetRealtimeClientTest, NothingOfARoomReachesTheGameOnceItAskedToLeave) {
    // A dispatcher of the guest's own: while the test pumps main, the guest's callbacks stay
    // queued. It is declared before guest so that it outlives the clients that use it.
    MainThread guestThread;
    Device host(network, main, server.Port(), "leaving-host");
    Device guest(network, guestThread, server.Port(), "leaving-guest");
    host.realtime.CreateRoom("31337000", {});
    ASSERT_TRUE(main.RunUntil([&] { return host.recorder.Saw("joinedRoom"); }));
    guest.realtime.JoinRoom("31337000");
    ASSERT_TRUE(guestThread.RunUntil([&] { return guest.recorder.Saw("joinedRoom"); }));
    ASSERT_TRUE(main.RunUntil([&] { return host.recorder.entered.size() == 1; }));
    int events = 0;
    const EventSubscription subscription(guest.realtime,
                                         [&](std::uint8_t, const EventContent&, int) { ++events; });

    host.realtime.RaiseEvent(172, std::monostate{});
    host.realtime.LeaveRoom();
    // Pumps main only. The host's leave is completed while no callback of the guest has run since
    // its "joinedRoom".
    ASSERT_TRUE(main.RunUntil([&] { return host.recorder.Saw("leftRoom"); }));
    guest.realtime.LeaveRoom();
    EXPECT_TRUE(guest.realtime.InRoom()) << "until the service has taken the leave";
    ASSERT_TRUE(guestThread.RunUntil([&] { return guest.recorder.Saw("leftRoom"); }));

    // guestThread has been drained by now, so these checks show that the reports were withheld,
    // not merely still queued.
    EXPECT_FALSE(guest.recorder.Saw("left:" + host.playerId));
    EXPECT_FALSE(guest.recorder.Saw("master:" + guest.playerId));
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(guest.realtime.InRoom());
}

// Sends twice wire::kEventBurst events in a tight loop and expects each value at its own index, so
// a lost, doubled or swapped event shows. With a burst of 20, for example, the values 0 to 39
// would have to arrive.
TEST_F(NetRealtimeClientTest, AFlurryOfEventsBeyondTheServersAllowanceArrivesWholeAndInOrder) {
    Device host(network, main, server.Port(), "host-device");
    Device guest(network, main, server.Port(), "guest-device");
    host.realtime.CreateRoom("flurry", {});
    ASSERT_TRUE(main.RunUntil([&] { return host.recorder.Saw("joinedRoom"); }));
    guest.realtime.JoinRoom("flurry");
    // Waits on the sender's side: the loop starts only once the host has been told that the guest
    // is in the room.
    ASSERT_TRUE(main.RunUntil([&] { return host.recorder.entered.size() == 1; }));
    std::vector<std::int32_t> received;
    const EventSubscription subscription(guest.realtime, [&](std::uint8_t, const EventContent& content, int) {
        // std::get throws std::bad_variant_access if the content is not a 32-bit integer, so a
        // changed type cannot pass unnoticed.
        received.push_back(std::get<std::int32_t>(content));
    });
    constexpr int kEvents = 2 * static_cast<int>(wire::kEventBurst);
    for (std::int32_t value = 0; value < kEvents; ++value) {
        host.realtime.RaiseEvent(50, value);
    }
    ASSERT_TRUE(main.RunUntil([&] { return received.size() == kEvents; })) << received.size() << " arrived";
    for (std::int32_t value = 0; value < kEvents; ++value) {
        EXPECT_EQ(received[value], value);
    }
}

// Provokes two refusals: a room name nobody created and a filter no room fits. Both end in
// failedCode, so the code alone tells them apart.
TEST_F(NetRealtimeClientTest, RefusedRoomEntriesReportTheServiceCodes) {
    Device host(network, main, server.Port(), "host-device");
    host.realtime.JoinRoom("12345678");
    ASSERT_TRUE(main.RunUntil([&] { return host.recorder.failedCode != 0; }));
    EXPECT_EQ(host.recorder.failedCode, wire::RoomErrors::kRoomMissing.code);
    host.recorder.failedCode = 0;
    host.realtime.JoinRandomRoom({{"m", std::string("nothing")}});
    ASSERT_TRUE(main.RunUntil([&] { return host.recorder.failedCode != 0; }));
    EXPECT_EQ(host.recorder.failedCode, wire::RoomErrors::kNoMatchFound.code);
}

TEST_F(NetRealtimeClientTest, AWrongTokenIsRefusedAndReportedAsADisconnection) {
    // Built without Device, whose constructor fetches a valid token and expects the connection to
    // succeed.
    NetRealtimeClient client(network, main.dispatcher, LoopbackSettings(server.Port()));
    Recorder recorder;
    client.AddCallbackTarget(recorder);
    client.ConnectUsingSettings({"0000000000000000", {{"username", "0000000000000000"}, {"Token", "forged"}}},
                                kRealtimeAppId, "1.4");
    ASSERT_TRUE(main.RunUntil([&] { return !recorder.disconnections.empty(); }));
    EXPECT_EQ(recorder.disconnections[0], wire::RoomErrors::kInvalidAuthentication.name);
    // Keeps draining after the first report, since a second one would show only if its callback
    // got the chance to run.
    main.RunFor(300ms);
    EXPECT_EQ(recorder.disconnections.size(), 1u);
}

TEST_F(NetRealtimeClientTest, AServerThatGoesAwayIsReportedOnceAsALostConnection) {
    Device host(network, main, server.Port(), "host-device");
    host.realtime.CreateRoom("", {});
    ASSERT_TRUE(main.RunUntil([&] { return host.recorder.Saw("joinedRoom"); }));
    // SIGKILL leaves the server no time to say goodbye, so the client has to notice the loss
    // itself.
    server.Kill();
    ASSERT_TRUE(main.RunUntil([&] { return !host.recorder.disconnections.empty(); }));
    EXPECT_EQ(host.recorder.disconnections[0], "ConnectionLost");
    // Read right after the report: when the game is told, the client must already show neither a
    // connection nor a room.
    EXPECT_FALSE(host.realtime.IsConnected());
    EXPECT_FALSE(host.realtime.InRoom());
    main.RunFor(300ms);
    EXPECT_EQ(host.recorder.disconnections.size(), 1u);
}

// The matchmaking screen asks for 0.2 s while it waits for a table; a minimised window keeps its seat all
// the same, and the short timeout is back once it returns.
TEST_F(NetRealtimeClientTest, APausedWindowKeepsItsConnectionBeyondTheShortBackgroundTimeout) {
    Device host(network, main, server.Port(), "minimised-device");
    host.realtime.CreateRoom("", {});
    ASSERT_TRUE(main.RunUntil([&] { return host.recorder.Saw("joinedRoom"); }));
    // The 1500 ms of pause are more than seven times this timeout of 200 ms, so a seat still bound
    // by it would be lost before the checks.
    host.realtime.SetBackgroundTimeout(0.2f);
    host.realtime.SetPaused(true);
    main.RunFor(1500ms);
    EXPECT_TRUE(host.recorder.disconnections.empty());
    EXPECT_TRUE(host.realtime.InRoom());
    host.realtime.SetPaused(false);
    // 300 ms is longer than the 200 ms timeout, so the returned client is watched for more than
    // one full span of it.
    main.RunFor(300ms);
    EXPECT_TRUE(host.realtime.IsConnected());

    // Three switches with no pumping between them, ending in paused. The 1000 ms that follow are
    // five times the short timeout.
    host.realtime.SetPaused(true);
    host.realtime.SetPaused(false);
    host.realtime.SetPaused(true);  // the last word counts
    main.RunFor(1000ms);
    EXPECT_TRUE(host.recorder.disconnections.empty());
}

TEST_F(NetRealtimeClientTest, ADeliberateDisconnectionIsReportedAsTheClientsOwn) {
    Device host(network, main, server.Port(), "host-device");
    host.realtime.Disconnect();
    ASSERT_TRUE(main.RunUntil([&] { return !host.recorder.disconnections.empty(); }));
    // Compares the whole list, so the cause and the number of reports so far are checked together.
    EXPECT_EQ(host.recorder.disconnections, std::vector<std::string>{"DisconnectByClientLogic"});
}

// Two players at a public table the server referees; the guest's connection drops once the match runs. The
// host hears his seat is away, the guest's new connection is told of the running match and takes the seat
// again with its record, and a friend of the host watches the same match from its record on.
TEST_F(NetRealtimeClientTest, ADroppedPlayerRejoinsHisRunningMatchWithItsRecordAndAFriendWatchesIt) {
    Device host(network, main, server.Port(), "rejoin-host");
    Device guest(network, main, server.Port(), "rejoin-guest");
    RoomOptions table;
    table.maxPlayers = 2;
    table.customProperties = {{"m", std::string("ClassicTwoPlayer500")}};
    table.lobbyProperties = {"m"};
    // The same "m" serves as filter and as property of the new table. The server is fresh and has
    // no table to join, so the host opens one.
    host.realtime.JoinOrCreateRoom({{"m", std::string("ClassicTwoPlayer500")}}, table);
    ASSERT_TRUE(main.RunUntil([&] { return host.recorder.Saw("joinedRoom"); }));
    guest.realtime.JoinRoom(host.realtime.RoomName());
    ASSERT_TRUE(main.RunUntil([&] { return guest.recorder.Saw("joinedRoom"); }));
    std::vector<int> started;
    // started is declared first so that it outlives the subscription that writes to it. Code 174
    // counts as the start only when it comes from sender 0, the server.
    const EventSubscription starts(host.realtime, [&](std::uint8_t code, const EventContent&, int sender) {
        if (code == 174 && sender == 0) {
            started.push_back(code);
        }
    });
    // Given 15 seconds in place of the default bound, because the server decides when the match
    // starts.
    ASSERT_TRUE(main.RunUntil([&] { return !started.empty(); }, std::chrono::seconds(15)))
        << "the server starts";
    // Saved while the guest is still seated, to compare with the number it holds after rejoining.
    const int guestActor = guest.realtime.LocalActorNumber();

    guest.realtime.Disconnect();  // the socket closes without a leave: a drop, as in a tunnel
    ASSERT_TRUE(main.RunUntil([&] { return host.recorder.Saw("away:" + guest.playerId + ":60"); }));
    ConnectAgain(guest, main);
    // Read without a further wait: the running match has to be known by the time
    // "connectedToMaster" is reported.
    const std::optional<RunningMatch> running = guest.realtime.MatchToRejoin();
    ASSERT_TRUE(running.has_value()) << "connect names the running match";
    EXPECT_EQ(running->room, host.realtime.RoomName());
    guest.realtime.RejoinMatch(running->matchId);
    ASSERT_TRUE(main.RunUntil([&] { return guest.recorder.record.has_value(); }));
    EXPECT_TRUE(guest.realtime.InRoom());
    EXPECT_FALSE(guest.realtime.Watching());
    EXPECT_EQ(guest.realtime.LocalActorNumber(), guestActor) << "the same seat";
    // Refers into the guest's recorder. The watcher has a recorder of its own, so this record is
    // still there for the comparison of sizes at the end.
    const MatchRecord& record = *guest.recorder.record;
    ASSERT_FALSE(record.events.empty());
    EXPECT_TRUE(std::ranges::any_of(record.events, [](const RecordedEvent& event) {
        return event.code == 174 && event.senderActor == 0;
    })) << "the start is in the record";
    EXPECT_TRUE(record.properties.contains("sd"));
    EXPECT_FALSE(record.properties.contains("seed"));
    ASSERT_TRUE(main.RunUntil([&] { return host.recorder.Saw("returned:" + guest.playerId); }));
    // With the seat taken again, there must be no match left to offer for rejoining.
    EXPECT_FALSE(guest.realtime.MatchToRejoin().has_value());

    // Connects only now, with the match under way. The host has to be added as a friend before the
    // friends list can show him as watchable.
    Device watcher(network, main, server.Port(), "rejoin-watcher");
    bool added = false;
    watcher.backend.AddFriend(
        host.playerId, [&] { added = true; }, nullptr);
    ASSERT_TRUE(main.RunUntil([&] { return added; }));
    // The optional tells a list that has not come yet from one that came empty.
    std::optional<std::vector<FriendInfo>> friends;
    watcher.backend.GetFriendsList(
        false, [&](const std::vector<FriendInfo>& listed) { friends = listed; }, nullptr);
    ASSERT_TRUE(main.RunUntil([&] { return friends.has_value(); }));
    ASSERT_EQ(friends->size(), 1U);
    EXPECT_TRUE(friends->front().watchable);
    watcher.realtime.WatchMatch(host.playerId);
    ASSERT_TRUE(main.RunUntil([&] { return watcher.recorder.record.has_value(); }));
    EXPECT_TRUE(watcher.realtime.Watching());
    // A watcher holds no seat, which shows as actor number 0 and in its not being the master.
    EXPECT_EQ(watcher.realtime.LocalActorNumber(), 0);
    EXPECT_FALSE(watcher.realtime.IsMasterClient());
    // The watcher's record is taken later than the guest's, so it holds at least as many events;
    // the match may have added some in between.
    EXPECT_GE(watcher.recorder.record->events.size(), record.events.size());
    watcher.realtime.LeaveRoom();
    ASSERT_TRUE(main.RunUntil([&] { return watcher.recorder.Saw("leftRoom"); }));
}

}  // namespace
}  // namespace tiravel::net::testing
