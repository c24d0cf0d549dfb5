#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/net/RealtimeWire.h"

namespace tiravel::net {
namespace {

using nlohmann::json;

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
    for (const char* text : {R"({"places": [], "seed": "00", "nonces": []})",
                             R"({"matchId": "m", "places": [], "seed": "00", "nonces": [{"seat": 0}]})",
                             R"({"matchId": "m", "places": [1], "seed": "00", "nonces": []})"}) {
        EXPECT_THROW(MatchResultFromWire(json::parse(text)), json::exception) << text;
    }
    EXPECT_THROW(MatchSettledFromWire(json::parse(R"({"matchId": "m"})")), json::exception);
    EXPECT_THROW(RefusalFromWire(json::parse(R"({"error": "MatchOver"})")), json::exception);
}

}  // namespace
}  // namespace tiravel::net
