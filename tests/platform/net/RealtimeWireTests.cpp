#include <gtest/gtest.h>

#include "platform/net/RealtimeWire.h"

namespace tiravel::net::testing {
namespace {

using nlohmann::json;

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
    const MatchRecord read = RecordFromWire(record);
    ASSERT_EQ(read.events.size(), 3u);
    EXPECT_EQ(read.events[0].number, 1);
    EXPECT_EQ(read.events[0].code, 174);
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
}  // namespace tiravel::net::testing
