/*
 * Tests the room logic without a network: sessions that record what they are sent stand in for
 * connections. A room is called directly and its messages are read straight afterwards, while the
 * directory holds lobby updates back until FlushChanges. The hub tests queue their work on an
 * io_context that runs only when the test calls run, so a test can line up several joins and then
 * let them compete. Since Take empties a session's record, tests call it to drop earlier messages
 * before the step they check.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "server/realtime/Room.h"
#include "server/realtime/RoomDirectory.h"
#include "server/realtime/RoomHub.h"
#include "tests/server/realtime/RecordingSession.h"

namespace tiravel::server {
namespace {

using nlohmann::json;
using testing::RecordingSession;

RoomOptions Options(int maxPlayers, RoomProperties properties = {}, bool isOpen = true) {
    RoomOptions options;
    options.maxPlayers = maxPlayers;
    options.isOpen = isOpen;
    options.customProperties = std::move(properties);
    return options;
}

// Shared ground for the room and hub tests. A test can change `limits` before it builds its room,
// as the property budget test does.
class RoomTest : public ::testing::Test {
  protected:
    std::shared_ptr<RecordingSession> NewSession() {
        // Connection ids count up from 1 and identify a member in calls such as Remove and Relay,
        // so no two sessions of a test can be confused.
        return std::make_shared<RecordingSession>(nextConnection++, io);
    }

    // Admits and welcomes a member, returning its session.
    std::shared_ptr<RecordingSession> Enter(Room& room, const std::string& userId, bool creator = false) {
        // Admit takes the seat and returns an error only when it refuses; Welcome then sends the
        // newcomer its reply. That welcome is the first message the session records, and it stays
        // there until a test takes it.
        auto session = NewSession();
        EXPECT_FALSE(room.Admit(session, userId, creator).has_value()) << userId;
        room.Welcome(session->ConnectionId(), 1, creator);
        return session;
    }

    // Nothing queued here runs by itself, as no thread serves it; only the hub tests call run.
    boost::asio::io_context io;
    RealtimeLimits limits;
    std::uint64_t nextConnection = 1;
};

TEST_F(RoomTest, AdmitsUpToItsSizeWhileOpenAndNothingOnceEnded) {
    Room room("table", Options(2), limits);
    auto ann = Enter(room, "ann", true);
    Enter(room, "bob");
    // Ann and bob fill the two seats, so the third admission is refused even though the room is
    // open.
    EXPECT_EQ(room.Admit(NewSession(), "cat", false), RoomErrors::kRoomFull);

    Room closed("closed", Options(4, {}, false), limits);
    // Being the creator lets ann into a room that was made closed. Bob, admitted as an ordinary
    // member, is refused although three seats are free.
    EXPECT_FALSE(closed.Admit(NewSession(), "ann", true).has_value());
    EXPECT_EQ(closed.Admit(NewSession(), "bob", false), RoomErrors::kRoomClosed);

    Room ended("ended", RoomOptions{}, limits);
    auto only = Enter(ended, "ann", true);
    // Removing the only member returns true and ends the room. From then on it answers as missing,
    // not as full or closed, just as if its name were unknown.
    EXPECT_TRUE(ended.Remove(only->ConnectionId(), std::nullopt));
    EXPECT_TRUE(ended.Ended());
    EXPECT_EQ(ended.Admit(NewSession(), "bob", false), RoomErrors::kRoomMissing);
}

TEST_F(RoomTest, TheWelcomeDescribesTheRoomAndTheOthersSeeTheNewcomer) {
    Room room("table", Options(4, {{"m", "ClassicFourPlayer500"}, {"fp", 2}}), limits);
    auto ann = Enter(room, "ann", true);
    // Drops ann's own welcome, so that what she records next comes from bob's entry.
    ann->Take();
    auto bob = Enter(room, "bob");

    // Bob's result is his first message, and its list of players starts with ann, who was there
    // before him.
    const json welcome = bob->Take().at(0)["result"];
    EXPECT_FALSE(welcome["created"].get<bool>());
    EXPECT_EQ(welcome["room"]["actorNumber"], 2);
    EXPECT_EQ(welcome["room"]["masterActorNumber"], 1);
    EXPECT_EQ(welcome["room"]["customProperties"], json({{"m", "ClassicFourPlayer500"}, {"fp", 2}}));
    EXPECT_EQ(welcome["room"]["players"][0]["name"], "ann");
    EXPECT_EQ(ann->TakePushes("playerEntered").at(0)["player"],
              json({{"actorNumber", 2}, {"name", "bob"}, {"userId", "bob"}}));
}

TEST_F(RoomTest, ActorNumbersAreNeverReusedWithinARoom) {
    Room room("table", RoomOptions{}, limits);
    Enter(room, "ann", true);
    auto bob = Enter(room, "bob");
    room.Remove(bob->ConnectionId(), std::nullopt);
    auto bobAgain = Enter(room, "bob");
    // Ann had 1 and bob 2. On his return he gets 3 and not the freed 2, so an actor number seen
    // earlier can never point to a different stay in the room.
    EXPECT_EQ(bobAgain->Take().at(0)["result"]["room"]["actorNumber"], 3);
}

TEST_F(RoomTest, AnEventGoesToEveryOtherMemberWithTheSendersActorNumber) {
    Room room("table", RoomOptions{}, limits);
    auto ann = Enter(room, "ann", true);
    auto bob = Enter(room, "bob");
    auto cat = Enter(room, "cat");
    for (auto& session : {ann, bob, cat}) {
        session->Take();
    }
    room.Relay(bob->ConnectionId(), RaiseEventCommand{51, std::string("3;1;4")});
    // No session has connection id 999, so this event comes from a non-member. The check for
    // exactly one event below shows that it was dropped.
    room.Relay(999, RaiseEventCommand{51, std::string("from a stranger")});

    // The sender records nothing at all: neither its own event nor a reply.
    EXPECT_TRUE(bob->Take().empty());
    for (auto& other : {ann, cat}) {
        const auto events = other->TakePushes("event");
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0], json({{"code", 51}, {"content", "3;1;4"}, {"sender", 2}}));
    }
}

TEST_F(RoomTest, EventContentOfEveryKindReachesTheOthersAsItWasRaised) {
    Room room("table", RoomOptions{}, limits);
    auto ann = Enter(room, "ann", true);
    auto bob = Enter(room, "bob");
    ann->Take();
    bob->Take();
    // The kinds of content with their awkward values: none, the smallest 32-bit integer, an empty
    // string, and a string with quotes, a backslash, control characters and multi-byte UTF-8. The
    // integer is written as a subtraction because 2147483648 does not fit an int before the minus
    // is applied.
    const std::vector<std::pair<EventContent, json>> cases = {
        {std::monostate{}, nullptr},
        {std::int32_t{-2147483647 - 1}, -2147483647 - 1},
        {std::string(""), ""},
        {std::string("say \"hi\"\\ \n\t\x01 \xc3\xa9\xe2\x82\xac"),
         "say \"hi\"\\ \n\t\x01 \xc3\xa9\xe2\x82\xac"},
    };
    for (const auto& [content, expected] : cases) {
        room.Relay(ann->ConnectionId(), RaiseEventCommand{255, content});
        // The recording session parses each text it is sent, so content that was escaped wrongly
        // would throw there or differ in the comparison below.
        const auto events = bob->TakePushes("event");
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0], json({{"code", 255}, {"content", expected}, {"sender", 1}}));
    }
}

TEST_F(RoomTest, AMasterLeavingHandsOverToTheEarliestRemainingMember) {
    Room room("table", RoomOptions{}, limits);
    auto ann = Enter(room, "ann", true);
    auto bob = Enter(room, "bob");
    auto cat = Enter(room, "cat");
    for (auto& session : {ann, bob, cat}) {
        session->Take();
    }
    // The 7 is the id of the leave request to be answered. Tests pass nullopt when there is no
    // request to answer.
    room.Remove(ann->ConnectionId(), 7);

    const auto leaverSaw = ann->Take();
    // The leaver gets its reply first and then the push, and nothing about the change of master,
    // since it is no longer a member.
    ASSERT_EQ(leaverSaw.size(), 2u);
    EXPECT_EQ(leaverSaw[0]["id"], 7);
    EXPECT_EQ(leaverSaw[1]["push"], "connectedToMaster");
    for (auto& member : {bob, cat}) {
        const auto seen = member->Take();
        // The order matters to clients: they learn who left before they learn who takes over, and
        // bob is chosen as he entered before cat.
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0]["push"], "playerLeft");
        EXPECT_EQ(seen[1]["push"], "masterClientSwitched");
        EXPECT_EQ(seen[1]["data"]["player"]["name"], "bob");
    }
    // A member who is not the master leaving switches nothing.
    room.Remove(cat->ConnectionId(), std::nullopt);
    EXPECT_TRUE(bob->TakePushes("masterClientSwitched").empty());
}

TEST_F(RoomTest, PropertiesOverTheBudgetAreRefusedAndLeaveTheRoomUnchanged) {
    limits.maxProperties = 2;
    RoomOptions options = Options(4, {{"m", "x"}});
    options.lobbyProperties = {"m"};
    Room room("table", options, limits);
    auto ann = Enter(room, "ann", true);
    ann->Take();

    // The room's m with a and b would make 3 properties against a budget of 2. The change is
    // refused as a whole, so a is not stored either, although it would have fitted.
    room.SetProperties(ann->ConnectionId(), 5, {{"a", 1}, {"b", 2}});
    EXPECT_EQ(ann->Take().at(0)["error"]["name"], "DataLimitExceeded");
    EXPECT_EQ(room.Listing().customProperties, (RoomProperties{{"m", "x"}}));

    // This also sends two properties, but m only replaces a value, so the total is 2 and fits the
    // budget.
    room.SetProperties(ann->ConnectionId(), 6, {{"m", "y"}, {"a", 1}});
    EXPECT_EQ(ann->TakePushes("roomPropertiesChanged").at(0)["properties"], json({{"a", 1}, {"m", "y"}}));
    // The lobby's copy follows the change of m, and a stays out of it because lobbyProperties
    // names only m.
    EXPECT_EQ(room.Listing().lobbyProperties, (RoomProperties{{"m", "y"}}));
}

// The listing is open and visible; tests that need otherwise change one flag on a copy.
RoomListing Listing(const std::string& name, int players, int maxPlayers, RoomProperties properties = {}) {
    return RoomListing{name, players, maxPlayers, true, true, std::move(properties), {}};
}

// Inherits the sessions, limits and io_context from RoomTest; gtest does not run that fixture's
// tests a second time for it.
class RoomDirectoryTest : public RoomTest {
  protected:
    // The directory only keeps and compares hosts; these never run.
    std::shared_ptr<RoomHost> Host() {
        return std::make_shared<RoomHost>(hub, io.get_executor(), "1.4",
                                          Room("unused", RoomOptions{}, limits));
    }

    // Present because a host needs a hub to be built. The directory under test is the separate
    // member below, which the tests fill by hand.
    RoomHub hub{io.get_executor(), limits};
    RoomDirectory directory;
};

TEST_F(RoomDirectoryTest, RandomCandidatesAreJoinableMatchingRoomsOfTheSameVersionOldestFirst) {
    const RoomProperties filter{{"m", "ClassicTwoPlayer500"}};
    auto full = Host(), oldest = Host(), closed = Host(), other = Host(), newest = Host(),
         otherVersion = Host();
    // Rooms that must be passed over are mixed among the two that match, and the oldest match is
    // not the first one added, so taking simply the first entry would fail.
    directory.Add("1.4", Listing("full", 2, 2, filter), full);
    directory.Add("1.4", Listing("oldest", 1, 2, filter), oldest);
    RoomListing closedListing = Listing("closed", 1, 2, filter);
    closedListing.isOpen = false;
    directory.Add("1.4", closedListing, closed);
    directory.Add("1.4", Listing("other", 1, 2, {{"m", "ClassicTwoPlayer2000"}}), other);
    directory.Add("1.4", Listing("newest", 1, 2, {{"m", "ClassicTwoPlayer500"}, {"bt", "1;1"}}), newest);
    directory.Add("1.3", Listing("old-version", 1, 2, filter), otherVersion);

    // The full, the closed and the 2000 room drop out, as does the one of version 1.3. The newest
    // matches despite its additional "bt", since a room only has to agree on the keys in the
    // filter. With a limit of 1, the oldest remains.
    EXPECT_EQ(directory.Candidates("1.4", filter, 8), (std::vector{oldest, newest}));
    EXPECT_EQ(directory.Candidates("1.4", filter, 1), (std::vector{oldest}));
    EXPECT_EQ(directory.Candidates("1.3", filter, 8), (std::vector{otherVersion}));
    // Names are looked up within one version too, so a room of 1.3 does not exist for a player of
    // 1.4.
    EXPECT_EQ(directory.Find("1.4", "old-version"), nullptr);
    EXPECT_EQ(directory.Candidates("1.4", {{"m", 500}}, 8).size(), 0u);  // a string never equals an integer
}

TEST_F(RoomDirectoryTest, RandomCandidatesFollowChangedAndRemovedProperties) {
    auto table = Host(), other = Host();
    directory.Add("1.4", Listing("table", 1, 4, {{"m", "ClassicFourPlayer500"}}), table);
    directory.Add("1.4", Listing("other", 1, 4, {{"m", "ClassicFourPlayer500"}, {"fp", 2}}), other);
    // The update must take the room out of reach of its old value as well as making it findable by
    // the new one; both are checked below.
    directory.Update("1.4", Listing("table", 1, 4, {{"m", "ClassicFourPlayer2000"}}));
    directory.Remove("1.4", "other", other.get());

    EXPECT_TRUE(directory.Candidates("1.4", {{"m", "ClassicFourPlayer500"}}, 8).empty());
    // Only the removed room had "fp", so a hit here would mean that one of its properties was left
    // behind.
    EXPECT_TRUE(directory.Candidates("1.4", {{"fp", 2}}, 8).empty());
    EXPECT_EQ(directory.Candidates("1.4", {{"m", "ClassicFourPlayer2000"}}, 8), (std::vector{table}));
    // An empty filter asks for nothing in particular and matches every joinable room of the
    // version, which is now only this one.
    EXPECT_EQ(directory.Candidates("1.4", {}, 8), (std::vector{table}));
    // A value of 200 characters must match by the same rule of equality as a short one.
    const std::string sequence(200, '1');
    directory.Update("1.4", Listing("table", 1, 4, {{"m", "ClassicFourPlayer2000"}, {"bt", sequence}}));
    EXPECT_EQ(directory.Candidates("1.4", {{"bt", sequence}}, 8), (std::vector{table}));
}

TEST_F(RoomDirectoryTest, ARoomLeavesOnlyWhenTheReportingHostIsStillTheRegisteredOne) {
    auto first = Host(), second = Host();
    directory.Add("1.4", Listing("01234567", 1, 4), first);
    directory.Remove("1.4", "01234567", first.get());
    // Add returns true only if the name was free, so this shows that the first removal took
    // effect.
    ASSERT_TRUE(directory.Add("1.4", Listing("01234567", 1, 4), second));
    directory.Remove("1.4", "01234567", first.get());  // a late report of the first room
    EXPECT_EQ(directory.Find("1.4", "01234567"), second);
    // A name in use is refused even with identical details, and the return value is how the caller
    // learns of it.
    EXPECT_FALSE(directory.Add("1.4", Listing("01234567", 1, 4), Host()));
}

TEST_F(RoomDirectoryTest, TheLobbyGetsTheWholeListThenOnlyWhatChanged) {
    directory.Add("1.4", Listing("a", 1, 4), Host());
    RoomListing hidden = Listing("hidden", 1, 4);
    hidden.isVisible = false;
    directory.Add("1.4", hidden, Host());
    // Clears the changes made so far, so that the update checked later holds only what happens
    // after the watcher has joined.
    directory.FlushChanges();
    auto watcher = NewSession();
    directory.JoinLobby("1.4", watcher, 3);
    const auto joined = watcher->Take();
    // The reply to the join comes first and the whole list second. The hidden room is not in it.
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(joined[0]["id"], 3);
    EXPECT_TRUE(joined[1]["data"]["full"].get<bool>());
    ASSERT_EQ(joined[1]["data"]["rooms"].size(), 1u);
    EXPECT_EQ(joined[1]["data"]["rooms"][0]["name"], "a");

    RoomListing aHidden = Listing("a", 1, 4);
    aHidden.isVisible = false;
    // For the lobby, a room that turns hidden is the same as one that has ended, so "a" must
    // appear under "removed".
    directory.Update("1.4", aHidden);
    directory.Add("1.4", Listing("b", 1, 2), Host());
    directory.Update("1.4", Listing("b", 1, 2));  // no change: nothing to say
    directory.FlushChanges();
    // The changes since the last flush come as one push: a is removed and b is added, with full
    // set to false so that a client keeps the rest of its list.
    const auto update = watcher->TakePushes("roomList").at(0);
    EXPECT_FALSE(update["full"].get<bool>());
    EXPECT_EQ(update["removed"], json({"a"}));
    EXPECT_EQ(update["rooms"].size(), 1u);

    // A newcomer's whole list is the list as it now stands.
    auto newcomer = NewSession();
    directory.JoinLobby("1.4", newcomer, 4);
    const auto rooms = newcomer->TakePushes("roomList").at(0)["rooms"];
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0]["name"], "b");

    directory.LeaveLobby("1.4", watcher->ConnectionId());
    directory.Add("1.4", Listing("c", 1, 2), Host());
    directory.FlushChanges();
    EXPECT_TRUE(watcher->Take().empty());
}

TEST_F(RoomTest, ARandomJoinMovesOnWhenItsFirstCandidateFilledUpMeanwhile) {
    RoomHub hub(io.get_executor(), limits);
    const RoomProperties filter{{"m", "ClassicTwoPlayer500"}};
    std::vector<std::string> roomOf(5);
    const auto entrant = [&](std::uint64_t requestId) {
        return RoomEntrant{NewSession(), "p" + std::to_string(requestId), "1.4", requestId};
    };
    const auto created = [](std::shared_ptr<RoomHost> host) { EXPECT_NE(host, nullptr); };
    CreateRoomCommand first{"first", Options(2, filter)};
    CreateRoomCommand second{"second", Options(2, filter)};
    hub.CreateRoom(entrant(1), first, created);
    hub.CreateRoom(entrant(2), second, created);
    io.run();
    // Once run has used up its work, the io_context is stopped, and another run would return at
    // once without this call.
    io.restart();

    // Both joins are matched against the same listings before either enters a room.
    std::vector<std::shared_ptr<RecordingSession>> joiners = {NewSession(), NewSession()};
    int entered = 0;
    // Both joins are queued before anything runs. Each room has one free seat and "first" is the
    // older, so both aim for it; the one that finds it filled must go on to "second" instead of
    // failing.
    for (auto& joiner : joiners) {
        hub.JoinRandomRoom(RoomEntrant{joiner, "j", "1.4", 9}, filter,
                           [&](std::shared_ptr<RoomHost> host) { entered += host != nullptr; });
    }
    io.run();
    EXPECT_EQ(entered, 2);
    EXPECT_EQ(joiners[0]->Take().at(0)["result"]["room"]["name"], "first");
    EXPECT_EQ(joiners[1]->Take().at(0)["result"]["room"]["name"], "second");
}

TEST_F(RoomTest, ARandomJoinNeverEntersARoomThatWasHiddenSinceItWasListed) {
    RoomHub hub(io.get_executor(), limits);
    const RoomProperties filter{{"m", "ClassicTwoPlayer500"}};
    std::shared_ptr<RoomHost> room;
    auto creator = NewSession();
    hub.CreateRoom(RoomEntrant{creator, "ann", "1.4", 1}, CreateRoomCommand{"table", Options(2, filter)},
                   [&](std::shared_ptr<RoomHost> host) { room = std::move(host); });
    io.run();
    io.restart();
    // Must be an ASSERT, as the host is dereferenced next.
    ASSERT_NE(room, nullptr);

    // The hub still lists the room as visible when the join is matched.
    room->SetFlags(creator->ConnectionId(), 2, SetRoomFlagsCommand{std::nullopt, false});
    auto joiner = NewSession();
    // Starts as true so that the test also fails if the callback is never called.
    bool entered = true;
    hub.JoinRandomRoom(RoomEntrant{joiner, "bob", "1.4", 3}, filter,
                       [&](std::shared_ptr<RoomHost> host) { entered = host != nullptr; });
    io.run();
    EXPECT_FALSE(entered);
    // The only candidate has dropped out, so the joiner gets the ordinary no-match code and learns
    // nothing of the hidden room.
    EXPECT_EQ(joiner->Take().at(0)["error"]["code"], 32760);
}

}  // namespace
}  // namespace tiravel::server
