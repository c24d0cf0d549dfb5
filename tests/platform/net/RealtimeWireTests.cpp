/*
 * Feeds JSON texts to the decoders of the realtime protocol and compares the structs they return,
 * without a server or a connection. The decoders differ in how they treat incomplete input: a push
 * that lacks a needed field throws, a match record drops the bad event and keeps the rest, and a
 * connect reply without a full match simply names none.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/net/RealtimeWire.h"

namespace tiravel::net {
namespace {

using nlohmann::json;

// A nonce carries its own seat, so its index in the list is not the seat: the second entry belongs
// to seat 2. Settled values come out as text even when the JSON holds a number, so 3 is read as
// "3".
TEST(RealtimeWire, TheRefereedRoomsPushesDecode) {
    const MatchResultNews result = MatchResultFromWire(json::parse(R"({
        "matchId": "m-1", "places": ["B2", "_BOT1"], "stalemate": false, "seed": "00ff",
        "nonces": [{"seat": 0, "nonce": "9f86"}, {"seat": 2, "nonce": "6030"}]})"));
    EXPECT_EQ(result.matchId, "m-1");
    EXPECT_EQ(result.places, (std::vector<std::string>{"B2", "_BOT1"}));
    EXPECT_EQ(result.seed, "00ff");
    ASSERT_EQ(result.nonces.size(), 2U);
    EXPECT_EQ(result.nonces[1].seat, 2);
    EXPECT_EQ(result.nonces[1].nonce, "6030");

    const MatchSettledNews settled = MatchSettledFromWire(
        json::parse(R"({"matchId": "m-1", "state": "settled", "values": {"Coins": "2500", "Wins": 3}})"));
    EXPECT_EQ(settled.state, "settled");
    EXPECT_EQ(settled.values.at("Coins"), "2500");
    EXPECT_EQ(settled.values.at("Wins"), "3");

    const EventRefusal refusal =
        RefusalFromWire(json::parse(R"({"code": 180, "error": "BoardDiffers", "detail": "seat 1: 5 != 7"})"));
    EXPECT_EQ(refusal.code, 180);
    EXPECT_EQ(refusal.error, "BoardDiffers");
    EXPECT_EQ(refusal.detail, "seat 1: 5 != 7");
}

TEST(RealtimeWire, APushWithoutAFieldItNeedsIsRefused) {
    // In turn: no matchId, a nonce entry without its nonce, and a place that is a number where a
    // string is needed.
    for (const char* text : {R"({"places": [], "seed": "00", "nonces": []})",
                             R"({"matchId": "m", "places": [], "seed": "00", "nonces": [{"seat": 0}]})",
                             R"({"matchId": "m", "places": [1], "seed": "00", "nonces": []})"}) {
        EXPECT_THROW(MatchResultFromWire(json::parse(text)), json::exception) << text;
    }
    EXPECT_THROW(MatchSettledFromWire(json::parse(R"({"matchId": "m"})")), json::exception);
    EXPECT_THROW(RefusalFromWire(json::parse(R"({"error": "MatchOver"})")), json::exception);
}

TEST(RealtimeWire, AMatchRecordKeepsItsEventsInOrderWithTheirSendersAndDropsEventsWithoutACode) {
    const json record = json::parse(R"({
        "properties": {"fp": 1, "sd": "A;_BOT0", "mi": "m-7", "dc": "ab"},
        "events": [
            {"n": 1, "code": 174, "content": null, "sender": 0},
            {"n": 2, "code": 50, "content": "6;1", "sender": 0},
            {"n": 3, "code": 300, "content": "beyond a byte", "sender": 2},
            {"n": 4, "content": "no code", "sender": 2},
            {"n": 5, "code": 172, "content": 7, "sender": 2}
        ]})");
    // Of five events three remain: code 300 does not fit in a byte and number 4 has no code. The
    // others keep their own numbers, so the third one read is number 5.
    const MatchRecord read = RecordFromWire(record);
    ASSERT_EQ(read.events.size(), 3u);
    EXPECT_EQ(read.events[0].number, 1);
    EXPECT_EQ(read.events[0].code, 174);
    // A JSON null is content of its own kind, the empty alternative, and does not cause the event
    // to be dropped.
    EXPECT_EQ(read.events[0].content, EventContent(std::monostate{}));
    EXPECT_EQ(read.events[1].content, EventContent(std::string("6;1")));
    EXPECT_EQ(read.events[1].senderActor, 0);
    EXPECT_EQ(read.events[2].number, 5);
    EXPECT_EQ(read.events[2].content, EventContent(std::int32_t{7}));
    EXPECT_EQ(read.events[2].senderActor, 2);
    EXPECT_EQ(read.properties.at("fp"), PropertyValue(1));
    EXPECT_EQ(read.properties.at("sd"), PropertyValue(std::string("A;_BOT0")));
}

TEST(RealtimeWire, ConnectsReplyNamesARunningMatchOnlyWithItsMatchId) {
    struct Case {
        const char* reply;
        bool named;
    };
    // An absent match, a null one and one with only a room all count as no running match, and none
    // of them throws.
    for (const Case& each :
         {Case{R"({"userId": "A"})", false}, Case{R"({"userId": "A", "match": null})", false},
          Case{R"({"userId": "A", "match": {"room": "r1"}})", false},
          Case{R"({"userId": "A", "match": {"room": "r1", "matchId": "m-7"}})", true}}) {
        const auto match = RunningMatchFromWire(json::parse(each.reply));
        EXPECT_EQ(match.has_value(), each.named) << each.reply;
        if (match) {
            EXPECT_EQ(match->room, "r1");
            EXPECT_EQ(match->matchId, "m-7");
        }
    }
}

}  // namespace
}  // namespace tiravel::net
