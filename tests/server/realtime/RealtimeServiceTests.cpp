/*
 * Runs WebSocket clients against a live test server and checks both the replies they get and the
 * pushes that other players' actions cause. Each test starts with a fresh server, so room names,
 * accounts and connections never carry over. Most tests sign their players in first, then build up
 * room state through requests whose replies are awaited, which fixes the order in which the server
 * sees them. Where requests are sent without waiting, a later ping marks the point by which the
 * server has handled them. A second fixture adds an endpoint with small limits, so that caps,
 * rates and timeouts are reached quickly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "server/realtime/RealtimeService.h"
#include "tests/server/realtime/ServiceTestServer.h"

namespace tiravel::server {
namespace {

using nlohmann::json;
using testing::ServiceTestServer;
using testing::WebSocketTestClient;
using namespace std::chrono_literals;

// How long a test listens for a push that must not come. Such a check passes only after the whole
// wait, so each use adds this much to the run.
constexpr auto kQuiet = 300ms;

// Searches in these tests match on "m" alone; "bt" and "fp" are there to show that other
// properties travel with the room. "v" is listed for the lobby without being set, so a lobby key
// with no value has to be accepted.
json TableRoom(const std::string& filter, int maxPlayers) {
    return {{"maxPlayers", maxPlayers},
            {"customProperties", {{"m", filter}, {"bt", "1,2,3;0.5,0.7,0.9"}, {"fp", 1}}},
            {"lobbyProperties", {"m", "v"}}};
}

// at() throws when the reply has no error, so a request that wrongly succeeds fails the test here
// instead of yielding some number.
int ErrorCodeOf(const json& reply) {
    return reply.at("error").at("code").get<int>();
}

// Builds the text for SendText, for events whose sender does not wait for a reply.
std::string EventRaise(int code, const json& content) {
    return json{{"id", 0}, {"op", "raiseEvent"}, {"args", {{"code", code}, {"content", content}}}}.dump();
}

class RealtimeServiceTest : public ::testing::Test {
  protected:
    // The client comes back already signed in, unlike a WebSocketTestClient built directly on the
    // port. It is held by pointer so that a test can drop the connection by resetting it.
    std::unique_ptr<WebSocketTestClient> Player(const std::string& id) { return server.ConnectRealtime(id); }

    // Creates a room called `name` (no name: the server picks one) and returns its name.
    std::string Create(WebSocketTestClient& client, const std::string& name,
                       json options = {{"maxPlayers", 4}}) {
        // The options are the function's own copy, so adding the name does not change the caller's
        // JSON.
        if (!name.empty()) {
            options["name"] = name;
        }
        const json result = client.Ok("createRoom", options);
        EXPECT_TRUE(result.value("created", false));
        return result["room"].value("name", "");
    }

    ServiceTestServer server;
};

TEST_F(RealtimeServiceTest, PlayersWithTheSameFilterMeetAndOtherStakesNever) {
    auto ann = Player("ann");
    auto bob = Player("bob");
    auto cat = Player("cat");
    const json classic500 = {{"expectedProperties", {{"m", "ClassicTwoPlayer500"}}}};
    const json classic2000 = {{"expectedProperties", {{"m", "ClassicTwoPlayer2000"}}}};

    // No room exists yet, so 32760 is the answer to a search that finds nothing.
    EXPECT_EQ(ErrorCodeOf(ann->Call("joinRandomRoom", classic500)), 32760);
    const std::string room = Create(*ann, "", TableRoom("ClassicTwoPlayer500", 2));
    EXPECT_FALSE(room.empty());

    // At this moment the room for 500 still has a free place, so the refusal can only come from
    // the differing filter.
    EXPECT_EQ(ErrorCodeOf(cat->Call("joinRandomRoom", classic2000)), 32760);
    // The search names only "m", and the room is found although it holds further properties, which
    // the reply then shows.
    const json joined = bob->Ok("joinRandomRoom", classic500);
    EXPECT_EQ(joined["room"]["name"], room);
    EXPECT_FALSE(joined["created"].get<bool>());
    EXPECT_EQ(joined["room"]["customProperties"]["fp"], 1);
    EXPECT_EQ(joined["room"]["players"].size(), 2u);
    EXPECT_EQ(ann->NextPush("playerEntered")->at("data")["player"]["name"], "bob");

    // Full now: the same filter finds nothing more.
    EXPECT_EQ(ErrorCodeOf(cat->Call("joinRandomRoom", classic500)), 32760);
}

json JoinOrCreate(const std::string& filter, int maxPlayers) {
    json args = TableRoom(filter, maxPlayers);
    // The searched value and the new room's own "m" are the same, so a room opened by this request
    // is one that the same request would find.
    args["expectedProperties"] = {{"m", filter}};
    return args;
}

TEST_F(RealtimeServiceTest, JoinOrCreateJoinsAMatchingRoomOrOpensOneThatTheNextSearchFinds) {
    auto ann = Player("ann");
    auto bob = Player("bob");
    auto cat = Player("cat");
    const json opened = ann->Ok("joinOrCreateRoom", JoinOrCreate("MasterTwoPlayer500", 2));
    EXPECT_TRUE(opened["created"].get<bool>());
    EXPECT_EQ(opened["room"]["customProperties"]["bt"], "1,2,3;0.5,0.7,0.9");

    // The request is the same as ann's, creation options included. Since a matching room has a
    // free place, bob joins it and no room is created.
    const json joined = bob->Ok("joinOrCreateRoom", JoinOrCreate("MasterTwoPlayer500", 2));
    EXPECT_FALSE(joined["created"].get<bool>());
    EXPECT_EQ(joined["room"]["name"], opened["room"]["name"]);
    // Full, so the third searcher opens a table of its own; another stake never meets them.
    EXPECT_TRUE(cat->Ok("joinOrCreateRoom", JoinOrCreate("MasterTwoPlayer500", 2))["created"].get<bool>());
}

TEST_F(RealtimeServiceTest, JoinOrCreateRefusesARoomTheNextSearchCouldNotFind) {
    auto ann = Player("ann");
    json unmatched = JoinOrCreate("QuickTwoPlayer500", 2);
    unmatched["customProperties"]["m"] = "QuickTwoPlayer1000";
    json hidden = JoinOrCreate("QuickTwoPlayer500", 2);
    hidden["isVisible"] = false;
    json named = JoinOrCreate("QuickTwoPlayer500", 2);
    named["name"] = "01234567";
    // Each variant changes one thing in a request that is otherwise accepted: a room value that
    // differs from the searched one, a hidden room, or a name chosen by the client. One connection
    // sends all three, so a refusal must leave it usable.
    for (const json& args : {unmatched, hidden, named}) {
        EXPECT_EQ(ann->ErrorName("joinOrCreateRoom", args), "InvalidArguments") << args.dump();
    }
}

// Searchers that start at the same moment all meet: one room opens per four of them, none is left alone.
TEST_F(RealtimeServiceTest, PlayersSearchingTheSameTableAtOnceFillRoomsOneAfterAnother) {
    constexpr int kPlayers = 16;
    std::vector<std::unique_ptr<WebSocketTestClient>> players;
    for (int i = 0; i < kPlayers; ++i) {
        players.push_back(Player("p" + std::to_string(i)));
    }
    const std::string request =
        json{{"id", 1}, {"op", "joinOrCreateRoom"}, {"args", JoinOrCreate("ClassicFourPlayer500", 4)}}.dump();
    // All requests go out before any reply is read. Waiting for each reply in turn would line the
    // searches up one after another and leave nothing to compete for.
    for (auto& player : players) {
        player->SendText(request);
    }
    std::map<std::string, int> members;
    int created = 0;
    for (auto& player : players) {
        std::optional<json> reply;
        // Players who join later cause pushes to those already seated, and these may be queued
        // among the messages. The loop drops them until a reply comes or nothing more is received.
        while ((reply = player->Receive()) && reply->contains("push")) {
        }
        ASSERT_TRUE(reply && reply->contains("result")) << (reply ? reply->dump() : "no reply");
        ++members[(*reply)["result"]["room"]["name"].get<std::string>()];
        created += (*reply)["result"]["created"].get<bool>() ? 1 : 0;
    }
    // 16 players at 4 seats make 4 rooms. The totals alone would also fit rooms of 3, 5, 4 and 4
    // players, so the members of each room are counted as well.
    EXPECT_EQ(created, kPlayers / 4);
    EXPECT_EQ(members.size(), static_cast<std::size_t>(kPlayers / 4));
    for (const auto& [room, count] : members) {
        EXPECT_EQ(count, 4) << room;
    }
}

TEST_F(RealtimeServiceTest, RandomJoinSkipsClosedHiddenAndFullRooms) {
    auto ann = Player("ann");
    auto bob = Player("bob");
    auto cat = Player("cat");
    auto dan = Player("dan");
    const std::string hidden = Create(*ann, "", TableRoom("QuickFourPlayer500", 4));
    // The flag changes after the room was opened as visible, so the search has to go by the
    // current flags and not by those at creation. The same holds for the closed room below.
    ann->Ok("setRoomFlags", {{"isVisible", false}});
    const std::string closed = Create(*bob, "", TableRoom("QuickFourPlayer500", 4));
    bob->Ok("setRoomFlags", {{"isOpen", false}});
    // The room that can be joined is opened last, so a search that simply took the earliest room
    // with the right filter would end up in a wrong one.
    const std::string open = Create(*cat, "", TableRoom("QuickFourPlayer500", 4));

    const json joined = dan->Ok("joinRandomRoom", {{"expectedProperties", {{"m", "QuickFourPlayer500"}}}});
    EXPECT_EQ(joined["room"]["name"], open);
}

TEST_F(RealtimeServiceTest, RefusalsCarryTheirCodes) {
    auto ann = Player("ann");
    auto bob = Player("bob");
    auto cat = Player("cat");
    // With a single seat the room is full as soon as ann opens it, so it serves both the
    // taken-name row and the full-room row.
    Create(*ann, "01234567", {{"maxPlayers", 1}, {"customProperties", {{"pc", 500}}}});
    Create(*bob, "closed-room", {{"maxPlayers", 4}, {"isOpen", false}});

    struct Case {
        const char* what;
        std::string op;
        json args;
        int code;
    };
    const std::vector<Case> cases = {
        {"taken name", "createRoom", {{"name", "01234567"}, {"maxPlayers", 4}}, 32766},
        {"missing room", "joinRoom", {{"name", "76543210"}}, 32758},
        {"full room", "joinRoom", {{"name", "01234567"}}, 32765},
        {"closed room", "joinRoom", {{"name", "closed-room"}}, 32764},
    };
    // cat sends every request over one connection and must still be in no room after each refusal,
    // or the creation after the loop would fail.
    for (const Case& test : cases) {
        const json reply = cat->Call(test.op, test.args);
        ASSERT_TRUE(reply.contains("error")) << test.what;
        EXPECT_EQ(ErrorCodeOf(reply), test.code) << test.what;
        EXPECT_FALSE(reply["error"].value("message", "").empty()) << test.what;
    }
    // After every refusal the connection may still create and join.
    EXPECT_EQ(Create(*cat, "cats-room"), "cats-room");
}

TEST_F(RealtimeServiceTest, WhenTheMasterLeavesTheEarliestRemainingMemberTakesOverAndEveryoneIsTold) {
    auto ann = Player("ann");
    auto bob = Player("bob");
    auto cat = Player("cat");
    const std::string room = Create(*ann, "table");
    const json bobJoined = bob->Ok("joinRoom", {{"name", room}});
    // The creator holds actor number 1 and is the master until she leaves. bob's own number is
    // read from his reply and not assumed.
    EXPECT_EQ(bobJoined["room"]["masterActorNumber"], 1);
    const int bobActor = bobJoined["room"]["actorNumber"];
    cat->Ok("joinRoom", {{"name", room}});

    ann->Ok("leaveRoom");
    EXPECT_TRUE(ann->NextPush("connectedToMaster"));
    // Both remaining members must get both pushes, the new master included. bob joined before cat,
    // so the role passes to him.
    for (WebSocketTestClient* member : {bob.get(), cat.get()}) {
        EXPECT_EQ(member->NextPush("playerLeft")->at("data")["player"]["name"], "ann");
        const json master = member->NextPush("masterClientSwitched")->at("data")["player"];
        EXPECT_EQ(master["name"], "bob");
        EXPECT_EQ(master["actorNumber"], bobActor);
    }
    // A later joiner sees the new master too.
    auto dan = Player("dan");
    EXPECT_EQ(dan->Ok("joinRoom", {{"name", room}})["room"]["masterActorNumber"], bobActor);
}

TEST_F(RealtimeServiceTest, EventsReachTheOthersInOrderStampedWithTheTrueSender) {
    auto ann = Player("ann");
    auto bob = Player("bob");
    auto cat = Player("cat");
    const std::string room = Create(*ann, "table");
    const int bobActor = bob->Ok("joinRoom", {{"name", room}})["room"]["actorNumber"];
    cat->Ok("joinRoom", {{"name", room}});

    // The contents run from "0;2" to "24;2", so a lost, doubled or swapped event shows up as a
    // mismatch at its index.
    constexpr int kEvents = 25;
    for (int i = 0; i < kEvents; ++i) {
        // A sender field of the client's own is not the server's to believe.
        bob->SendText(json{{"id", 0},
                           {"op", "raiseEvent"},
                           {"args", {{"code", 50}, {"content", std::to_string(i) + ";2"}, {"sender", 1}}}}
                          .dump());
    }
    // The number 0 must arrive as 0 and not as missing content, while the next event, sent without
    // content, must arrive as null.
    bob->SendText(EventRaise(179, 0));
    bob->SendText(json{{"id", 0}, {"op", "raiseEvent"}, {"args", {{"code", 174}}}}.dump());
    // The form clients write, read without the general decoding, and the same with an escape, which is not.
    bob->SendText(R"({"id":8,"op":"raiseEvent","args":{"code":51,"content":"3.5|ü"}})");
    bob->SendText(R"({"id":9,"op":"raiseEvent","args":{"code":51,"content":"a\"b"}})");
    for (WebSocketTestClient* other : {ann.get(), cat.get()}) {
        for (int i = 0; i < kEvents; ++i) {
            const json event = other->NextPush("event").value()["data"];
            EXPECT_EQ(event["code"], 50);
            EXPECT_EQ(event["content"], std::to_string(i) + ";2");
            EXPECT_EQ(event["sender"], bobActor);
        }
        EXPECT_EQ(other->NextPush("event").value()["data"]["content"], 0);
        EXPECT_TRUE(other->NextPush("event").value()["data"]["content"].is_null());
        // The whole data object is compared here, so an additional field would fail too. The text
        // includes a character outside ASCII, which has to pass through unchanged.
        EXPECT_EQ(other->NextPush("event").value()["data"],
                  json({{"code", 51}, {"content", "3.5|ü"}, {"sender", bobActor}}));
        EXPECT_EQ(other->NextPush("event").value()["data"]["content"], "a\"b");
    }
    // The sender never receives its own events.
    bob->Ok("ping");
    // The ping above was answered after bob's events had been handled, so an echo would already be
    // on its way and show up within the wait.
    EXPECT_FALSE(bob->NextPush("event", kQuiet));
}

TEST_F(RealtimeServiceTest, EventsAreNotKeptForLaterJoiners) {
    auto ann = Player("ann");
    auto bob = Player("bob");
    const std::string room = Create(*ann, "table");
    ann->SendText(EventRaise(198, nullptr));
    // The answered ping shows that the server has dealt with the event before bob joins. Without
    // it the join could overtake the event, and bob would then rightly receive it as a member.
    ann->Ok("ping");
    bob->Ok("joinRoom", {{"name", room}});
    bob->Ok("ping");
    EXPECT_FALSE(bob->NextPush("event", kQuiet));
}

TEST_F(RealtimeServiceTest, NothingIsAcceptedOutsideARoom) {
    auto ann = Player("ann");
    const json event = ann->Call("raiseEvent", {{"code", 50}, {"content", "6;0"}});
    EXPECT_EQ(ErrorCodeOf(event), -3);
    // The same event as written text, in the compact form with a fixed key order. It must be
    // refused like the one above, and the refusal must carry the request's id, 77, so that the
    // client can tell what failed.
    ann->SendText(R"({"id":77,"op":"raiseEvent","args":{"code":50,"content":"6;0"}})");
    const json plainEvent = ann->Receive().value();
    EXPECT_EQ(plainEvent["id"], 77);
    EXPECT_EQ(ErrorCodeOf(plainEvent), -3);
    EXPECT_EQ(ErrorCodeOf(ann->Call("setRoomProperties", {{"properties", {{"x", 1}}}})), -3);
    EXPECT_EQ(ErrorCodeOf(ann->Call("setRoomFlags", {{"isOpen", false}})), -3);
    EXPECT_EQ(ErrorCodeOf(ann->Call("leaveRoom")), -3);
}

// Before connect, the sign-in check comes first: bad arguments do not tell a stranger more.
TEST_F(RealtimeServiceTest, BeforeConnectEveryOperationIsNotSignedInWhateverItsArguments) {
    WebSocketTestClient stranger(server.Port(), "/realtime");
    // Valid and invalid arguments are mixed on purpose: createRoom with a size of 2 and with
    // "many" must give the same answer. All calls share one connection, so this refusal must not
    // close it.
    const std::vector<std::pair<std::string, json>> calls = {
        {"joinLobby", json::object()},
        {"createRoom", {{"maxPlayers", 2}}},
        {"createRoom", {{"maxPlayers", "many"}}},
        {"joinRoom", json::object()},
        {"joinRandomRoom", {{"expectedProperties", {{"m", 1.5}}}}},
        {"joinOrCreateRoom", {{"maxPlayers", 99}}},
        {"raiseEvent", {{"code", 999}}},
        {"setBackgroundTimeout", {{"seconds", -1}}},
        {"setPaused", json::object()},
    };
    for (const auto& [op, args] : calls) {
        EXPECT_EQ(stranger.ErrorName(op, args), "NotSignedIn") << op << " " << args.dump();
    }
}

TEST_F(RealtimeServiceTest, AConnectThatCannotBeReadIsAnsweredAndClosesTheConnection) {
    const std::string token = server.TokenFor("ann");
    // The token is ann's and would not fit this user id either. InvalidArguments instead of 32767
    // shows that the arguments are read before the token is checked.
    json longUserId = ServiceTestServer::RealtimeAuth(std::string(129, 'a'), token);
    json noAuth = ServiceTestServer::RealtimeAuth("ann", token);
    noAuth.erase("auth");
    json numericToken = ServiceTestServer::RealtimeAuth("ann", token);
    numericToken["auth"]["Token"] = 12345;
    for (const json& args : {longUserId, noAuth, numericToken}) {
        // Each case needs a new connection, because the server closes it after the refusal.
        WebSocketTestClient client(server.Port(), "/realtime");
        EXPECT_EQ(client.ErrorName("connect", args), "InvalidArguments") << args.dump();
        EXPECT_TRUE(client.WaitForClose()) << args.dump();
    }
}

TEST_F(RealtimeServiceTest, PropertyChangesReachEveryMemberAndTheListing) {
    auto ann = Player("ann");
    auto bob = Player("bob");
    auto watcher = Player("watcher");
    watcher->Ok("joinLobby");
    watcher->NextPush("roomList");
    const std::string room = Create(*ann, "table", TableRoom("MasterFourPlayer500", 4));
    bob->Ok("joinRoom", {{"name", room}});

    // bob did not open the room, so any member may change its properties. He receives the push
    // about his own change as well.
    bob->Ok("setRoomProperties", {{"properties", {{"m", "MasterFourPlayer2000"}}}});
    for (WebSocketTestClient* member : {ann.get(), bob.get()}) {
        // The push carries just the changed key. "bt" and "fp", which the room also holds, must
        // not be in it.
        EXPECT_EQ(member->NextPush("roomPropertiesChanged")->at("data")["properties"],
                  json({{"m", "MasterFourPlayer2000"}}));
    }
    // The new value is what a random join now matches.
    auto cat = Player("cat");
    EXPECT_EQ(
        cat->Ok("joinRandomRoom", {{"expectedProperties", {{"m", "MasterFourPlayer2000"}}}})["room"]["name"],
        room);
}

// Collects room-list pushes until `done` holds for the lobby as it then stands.
json LobbyUntil(WebSocketTestClient& client, json lobby, const std::function<bool(const json&)>& done) {
    // The condition is tested before any push is awaited, so a lobby that already satisfies it
    // returns at once. The lobby is an object keyed by room name, and passing the previous result
    // back in continues from that state.
    while (!done(lobby)) {
        const auto push = client.NextPush("roomList");
        if (!push) {
            ADD_FAILURE() << "the lobby never reached the expected state: " << lobby.dump();
            break;
        }
        const json& data = push->at("data");
        // A full list replaces everything known so far; other pushes are changes laid over it.
        // Removals come last, so a name that is in both lists of one push ends up gone.
        if (data["full"].get<bool>()) {
            lobby = json::object();
        }
        for (const json& room : data["rooms"]) {
            lobby[room["name"].get<std::string>()] = room;
        }
        for (const json& name : data["removed"]) {
            lobby.erase(name.get<std::string>());
        }
    }
    return lobby;
}

TEST_F(RealtimeServiceTest, TheLobbyListsVisibleRoomsAndKeepsTheListUpToDate) {
    auto ann = Player("ann");
    auto bob = Player("bob");
    auto watcher = Player("watcher");
    // This room exists before the watcher joins the lobby and so must come with what the lobby
    // first sends. The private room below is opened later and has to arrive as an update.
    Create(*ann, "early",
           {{"maxPlayers", 4}, {"customProperties", {{"pc", 2000}}}, {"lobbyProperties", {"pc"}}});
    watcher->Ok("joinLobby");
    json lobby = LobbyUntil(*watcher, json::object(), [](const json& l) { return l.contains("early"); });
    EXPECT_EQ(lobby["early"]["lobbyProperties"], json({{"pc", 2000}}));
    EXPECT_EQ(lobby["early"]["playerCount"], 1);

    // "secret" is not among the lobby properties. The exact comparison of the listing with {"pc":
    // 500} fails if it leaks into the lobby.
    const json privateRoom = {{"name", "00012345"},
                              {"maxPlayers", 4},
                              {"customProperties", {{"pc", 500}, {"secret", "x"}}},
                              {"lobbyProperties", {"pc"}}};
    bob->Ok("createRoom", privateRoom);
    lobby = LobbyUntil(*watcher, lobby, [](const json& l) { return l.contains("00012345"); });
    EXPECT_EQ(lobby["00012345"]["lobbyProperties"], json({{"pc", 500}}));
    EXPECT_EQ(lobby["00012345"]["maxPlayers"], 4);

    ann->Ok("leaveRoom");
    ann->Ok("joinRoom", {{"name", "00012345"}});
    // The end of one room and the second player in the other may arrive in one push or in several,
    // so the condition waits for the combined state. The contains check must precede the lookup,
    // because reading a missing key of a const object is not allowed.
    lobby = LobbyUntil(*watcher, lobby, [](const json& l) {
        return !l.contains("early") && l.contains("00012345") && l["00012345"]["playerCount"] == 2;
    });

    // Both players are still inside, so the room leaves the list because of its flags and not
    // because it ended.
    bob->Ok("setRoomFlags", {{"isOpen", false}, {"isVisible", false}});
    LobbyUntil(*watcher, lobby, [](const json& l) { return l.empty(); });
}

TEST_F(RealtimeServiceTest, ADroppedClientLeavesItsRoomAndTheMasterMovesOn) {
    auto ann = Player("ann");
    auto bob = Player("bob");
    const std::string room = Create(*ann, "table");
    bob->Ok("joinRoom", {{"name", room}});
    ann.reset();  // the connection drops without a leave
    EXPECT_EQ(bob->NextPush("playerLeft")->at("data")["player"]["name"], "ann");
    EXPECT_EQ(bob->NextPush("masterClientSwitched")->at("data")["player"]["name"], "bob");
}

TEST_F(RealtimeServiceTest, TheLastOneOutEndsTheRoomAndFreesItsName) {
    auto ann = Player("ann");
    Create(*ann, "01234567");
    ann->Ok("leaveRoom");
    auto bob = Player("bob");
    // The ended room gives the same code as one that never existed. The creation that follows
    // would be refused with 32766 if the name were still held.
    EXPECT_EQ(ErrorCodeOf(bob->Call("joinRoom", {{"name", "01234567"}})), 32758);
    EXPECT_EQ(Create(*bob, "01234567"), "01234567");
}

TEST_F(RealtimeServiceTest, WrongApplicationVersionOrTokenIsRefusedAndDisconnected) {
    const std::string annToken = server.TokenFor("ann");
    struct Case {
        const char* what;
        json args;
        int code;
    };
    json otherUsername = ServiceTestServer::RealtimeAuth("ann", annToken);
    otherUsername["auth"]["username"] = "bob";
    // Each row departs from a sign-in that works in one respect. The forged token keeps its length
    // and differs only in its first four characters, and a token issued for the chat application
    // must not open this service.
    const std::vector<Case> cases = {
        {"wrong application id", ServiceTestServer::RealtimeAuth("ann", annToken, "another-app"), 32755},
        {"wrong game version",
         ServiceTestServer::RealtimeAuth("ann", annToken, ServiceTestServer::kRealtimeAppId, "1.3"), 32756},
        {"forged token", ServiceTestServer::RealtimeAuth("ann", "AAAA" + annToken.substr(4)), 32767},
        {"another player's token", ServiceTestServer::RealtimeAuth("bob", annToken), 32767},
        {"token for another application",
         ServiceTestServer::RealtimeAuth("ann", server.TokenFor("ann", ServiceTestServer::kChatAppId)),
         32767},
        {"username that is not the user id", otherUsername, 32767},
    };
    for (const Case& test : cases) {
        WebSocketTestClient client(server.Port(), "/realtime");
        const json reply = client.Call("connect", test.args);
        ASSERT_TRUE(reply.contains("error")) << test.what;
        EXPECT_EQ(ErrorCodeOf(reply), test.code) << test.what;
        EXPECT_TRUE(client.WaitForClose()) << test.what;
    }
    // The same token with matching details is accepted at last, which shows that the refusals
    // above came from what each row changed.
    WebSocketTestClient client(server.Port(), "/realtime");
    EXPECT_EQ(client.Ok("connect", ServiceTestServer::RealtimeAuth("ann", annToken))["userId"], "ann");
}

TEST_F(RealtimeServiceTest, TheTokenTheBackendIssuesOpensTheRoomAndChatServicesForThatPlayerOnly) {
    WebSocketTestClient backend(server.Port(), "/backend");
    const std::string playerId =
        backend
            .Ok("loginWithCustomId",
                {{"titleId", "7A3F1"}, {"customId", "device-1"}, {"createAccount", true}})
            .value("playerId", "");
    // The token is asked for on the connection that has just logged in, so it belongs to that
    // player. The login has to come first.
    const std::string token =
        backend.Ok("getRealtimeToken", {{"appId", ServiceTestServer::kRealtimeAppId}}).value("token", "");

    WebSocketTestClient realtime(server.Port(), "/realtime");
    EXPECT_EQ(realtime.Ok("connect", ServiceTestServer::RealtimeAuth(playerId, token))["userId"], playerId);
    WebSocketTestClient chat(server.Port(), "/chat");
    // The token was requested with the realtime application id and must open chat too. The reverse
    // does not hold: the test above has a chat token refused here.
    EXPECT_EQ(chat.Ok("connect", ServiceTestServer::ChatAuth(playerId, token))["userId"], playerId);
    WebSocketTestClient impostor(server.Port(), "/realtime");
    EXPECT_EQ(
        ErrorCodeOf(impostor.Call("connect", ServiceTestServer::RealtimeAuth("0000000000000000", token))),
        32767);
}

TEST_F(RealtimeServiceTest, ABackgroundedClientIsDroppedAfterItsKeepAliveUnlessItComesBack) {
    auto ann = Player("ann");
    auto bob = Player("bob");
    const std::string room = Create(*ann, "table");
    bob->Ok("joinRoom", {{"name", room}});

    // ann's keep-alive of 0.05 seconds is far shorter than bob's 0.2. If coming back did not stop
    // her countdown, she would be gone before bob is dropped, and the ping at the end would fail.
    ann->Ok("setBackgroundTimeout", {{"seconds", 0.05}});
    ann->Ok("setPaused", {{"paused", true}});
    ann->Ok("setPaused", {{"paused", false}});
    bob->Ok("setBackgroundTimeout", {{"seconds", 0.2}});
    bob->Ok("setPaused", {{"paused", true}});

    EXPECT_TRUE(bob->WaitForClose());
    EXPECT_EQ(ann->NextPush("playerLeft")->at("data")["player"]["name"], "bob");
    EXPECT_TRUE(ann->Ok("ping").is_object());
}

// The limits, on an endpoint with small ones so that the tests reach them quickly.
class RealtimeLimitsTest : public ::testing::Test {
  protected:
    static RealtimeSettings Small() {
        // Whatever is not set here keeps its default, the largest room size among them.
        RealtimeSettings settings;
        settings.appId = ServiceTestServer::kRealtimeAppId;
        settings.limits.maxRooms = 2;
        settings.limits.maxRoomsPerAccount = 1;
        settings.limits.maxProperties = 3;
        settings.limits.maxPropertyStringLength = 16;
        settings.limits.maxEventStringLength = 32;
        settings.limits.eventsPerSecond = 1;
        settings.limits.eventBurst = 5;
        settings.idleTimeout = std::chrono::seconds(1);
        return settings;
    }

    // The extra endpoint is registered while the server is being set up, so it exists before the
    // first client connects. It checks tokens with the server's own TokenService, held by
    // reference, so the server's context must outlive the endpoint.
    ServiceTestServer server{[](Server& s) {
        TokenService& tokens = s.Context().tokens;
        s.Endpoints().Register("/realtime-small", std::make_shared<RealtimeService>(
                                                      s.Context().io.get_executor(), Small(),
                                                      [&tokens](std::string_view token, std::string_view user,
                                                                std::string_view app) {
                                                          return tokens.VerifyRealtimeToken(token, user, app);
                                                      }));
    }};
};

TEST_F(RealtimeLimitsTest, EachLimitRefusesWithoutChangingTheRoom) {
    auto ann = server.ConnectRealtime("ann", "/realtime-small");
    auto bob = server.ConnectRealtime("bob", "/realtime-small");
    auto cat = server.ConnectRealtime("cat", "/realtime-small");
    EXPECT_EQ(ann->ErrorName("createRoom", {{"maxPlayers", 17}}), "InvalidArguments");
    // 17 characters against a limit of 16; the next request has four properties against a limit of
    // three.
    EXPECT_EQ(ann->ErrorName("createRoom",
                             {{"maxPlayers", 2}, {"customProperties", {{"bt", std::string(17, '1')}}}}),
              "DataLimitExceeded");
    EXPECT_EQ(ann->ErrorName("createRoom", {{"maxPlayers", 2},
                                            {"customProperties", {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}}}),
              "DataLimitExceeded");
    // ann may hold one room at a time, so this succeeds only if her refused creations above did
    // not count.
    ann->Ok("createRoom", {{"name", "one"}, {"maxPlayers", 2}, {"customProperties", {{"a", 1}, {"b", 2}}}});
    bob->Ok("createRoom", {{"name", "two"}, {"maxPlayers", 2}});
    // Two rooms are open and the endpoint allows two. cat holds none, so the limit per account
    // cannot be the cause.
    EXPECT_EQ(ErrorCodeOf(cat->Call("createRoom", {{"name", "three"}, {"maxPlayers", 2}})), 32757);

    // Two properties are within the limit by themselves, but with the two already in the room they
    // make four against three. The change is refused whole: "c" alone would have fitted, and the
    // join below shows it was not kept.
    EXPECT_EQ(ann->ErrorName("setRoomProperties", {{"properties", {{"c", 3}, {"d", 4}}}}),
              "DataLimitExceeded");
    EXPECT_EQ(ann->ErrorName("raiseEvent", {{"code", 175}, {"content", std::string(33, 'x')}}),
              "DataLimitExceeded");
    EXPECT_EQ(ann->ErrorName("raiseEvent", {{"code", 256}}), "InvalidArguments");

    // The refused changes left the room as it was.
    EXPECT_EQ(cat->Ok("joinRoom", {{"name", "one"}})["room"]["customProperties"], json({{"a", 1}, {"b", 2}}));
}

TEST_F(RealtimeLimitsTest, AnAccountOpensItsMostRoomsOverAllItsConnectionsAndOneThatEndsFreesItsPlace) {
    auto ann = server.ConnectRealtime("ann", "/realtime-small");
    auto annAgain = server.ConnectRealtime("ann", "/realtime-small");
    auto bob = server.ConnectRealtime("bob", "/realtime-small");
    ann->Ok("createRoom", {{"name", "one"}, {"maxPlayers", 2}});
    // Just one of the two rooms the endpoint allows is open, so this refusal comes from the
    // account's limit of one, which spans both of ann's connections.
    const json refused = annAgain->Call("createRoom", {{"name", "two"}, {"maxPlayers", 2}});
    EXPECT_EQ(ErrorCodeOf(refused), 32754) << refused;
    const json table = {{"m", "x"}};
    // No room has "m" set to "x", so the request would have to open one and meets the same limit.
    EXPECT_EQ(
        annAgain->ErrorName("joinOrCreateRoom",
                            {{"expectedProperties", table}, {"maxPlayers", 2}, {"customProperties", table}}),
        "RoomLimitReached");
    bob->Ok("createRoom", {{"name", "two"}, {"maxPlayers", 2}});  // the limit is the account's
    // ann was alone, so her leaving ends the room and frees both her account's place and one of
    // the endpoint's two. With bob's room still open, "three" is then the second.
    ann->Ok("leaveRoom");
    annAgain->Ok("createRoom", {{"name", "three"}, {"maxPlayers", 2}});
}

TEST_F(RealtimeLimitsTest, EventsBeyondTheRateAreRefusedAndNotRelayed) {
    auto ann = server.ConnectRealtime("ann", "/realtime-small");
    auto bob = server.ConnectRealtime("bob", "/realtime-small");
    ann->Ok("createRoom", {{"name", "one"}, {"maxPlayers", 2}});
    bob->Ok("joinRoom", {{"name", "one"}});

    constexpr int kSent = 12;
    for (int i = 0; i < kSent; ++i) {
        ann->SendText(
            json{{"id", 100 + i}, {"op", "raiseEvent"}, {"args", {{"code", 50}, {"content", i}}}}.dump());
    }
    // The ping's reply marks the end of the replies to the events. The loop below reads until id
    // 999, and messages without an id compare as null and pass through.
    ann->SendText(json{{"id", 999}, {"op", "ping"}}.dump());
    int refused = 0;
    for (auto message = ann->Receive(); message && message->value("id", json()) != 999;
         message = ann->Receive()) {
        if (message->contains("error")) {
            EXPECT_EQ((*message)["error"]["name"], "TooManyRequests");
            ++refused;
        }
    }
    // The burst lets 5 events through and the refill is one per second, which leaves room for a
    // sixth. Of 12 events at least 6 must therefore be refused.
    EXPECT_GE(refused, kSent - 6);
    // Events not refused must all reach bob, and no others: with 7 refusals he gets exactly 5, and
    // then nothing more.
    for (int i = 0; i < kSent - refused; ++i) {
        EXPECT_TRUE(bob->NextPush("event"));
    }
    EXPECT_FALSE(bob->NextPush("event", kQuiet));
}

TEST_F(RealtimeLimitsTest, ASilentPeerIsDroppedUnlessItsAppIsInTheBackground) {
    auto ann = server.ConnectRealtime("ann", "/realtime-small");
    auto bob = server.ConnectRealtime("bob", "/realtime-small");
    auto cat = server.ConnectRealtime("cat", "/realtime-small");
    ann->Ok("createRoom", {{"name", "one"}, {"maxPlayers", 3}});
    bob->Ok("joinRoom", {{"name", "one"}});
    cat->Ok("joinRoom", {{"name", "one"}});
    // The keep-alive of 4 seconds is longer than the endpoint's idle timeout of 1 second. A paused
    // ann thus outlasts the silence that ends bob's connection.
    ann->Ok("setBackgroundTimeout", {{"seconds", 4}});
    ann->Ok("setPaused", {{"paused", true}});

    // Neither ann nor bob reads, so neither answers the server's pings; only cat does, while it waits.
    const auto left = cat->NextPush("playerLeft");
    ASSERT_TRUE(left);
    // The first to leave must be bob, and ann's ping then shows that her connection is still open.
    // It has to go out before her 4 seconds are over.
    EXPECT_EQ(left->at("data")["player"]["name"], "bob");
    EXPECT_EQ(ann->Ok("ping"), json::object());
}

}  // namespace
}  // namespace tiravel::server
