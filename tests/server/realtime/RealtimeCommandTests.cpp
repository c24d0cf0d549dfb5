/*
 * Feeds operation names and JSON arguments to the realtime command decoder and checks either the
 * typed command that comes out or the error code that is thrown. It needs no server or connection,
 * since a request is built directly with a fixed id. One test covers types and defaults, one holds
 * the quick reader of raiseEvent text to the same result as the full decoder, and one walks a
 * table of refusals. The quick reader may decline a text, but whatever it accepts must match the
 * full decoding exactly.
 */
#include <gtest/gtest.h>

#include "server/ServiceError.h"
#include "server/realtime/RealtimeCommand.h"

namespace tiravel::server {
namespace {

using nlohmann::json;

// The result holds one of several command types, so callers take theirs out with std::get, which
// throws and fails the test when another type was decoded. Without a limits argument the defaults
// of RealtimeLimits apply.
RealtimeCommand Decode(const std::string& op, const json& args, const RealtimeLimits& limits = {}) {
    return DecodeRealtimeCommand(Request{1, op, args}, limits);
}

TEST(RealtimeCommandTest, ReadsRoomOptionsEventsAndPropertiesWithTheirTypes) {
    // In these braces a list made up only of pairs that start with a string becomes a JSON object,
    // while {"m", "v"} has plain strings as its elements and becomes an array. Adding a pair of
    // braces around it would turn the key list into an object.
    const auto create = std::get<CreateRoomCommand>(
        Decode("createRoom",
               {{"maxPlayers", 4},
                {"isVisible", false},
                {"customProperties", {{"m", "QuickTwoPlayer500"}, {"fp", -2147483648LL}, {"pc", 2147483647}}},
                {"lobbyProperties", {"m", "v"}}}));
    // The request gives neither name nor isOpen: a missing name decodes as empty text and a
    // missing isOpen as true. isVisible was sent as false, so that value has to come from the
    // request.
    EXPECT_TRUE(create.name.empty());
    EXPECT_EQ(create.options.maxPlayers, 4);
    EXPECT_FALSE(create.options.isVisible);
    EXPECT_TRUE(create.options.isOpen);
    // The two numbers are the ends of the signed 32-bit range and must survive unchanged. One more
    // than the upper end, 2147483648, is refused in the table of the last test.
    EXPECT_EQ(create.options.customProperties,
              (RoomProperties{{"m", "QuickTwoPlayer500"}, {"fp", INT32_MIN}, {"pc", INT32_MAX}}));
    EXPECT_EQ(create.options.lobbyProperties, (std::vector<std::string>{"m", "v"}));

    EXPECT_EQ(std::get<RaiseEventCommand>(Decode("raiseEvent", {{"code", 172}, {"content", 3}})).content,
              EventContent(3));
    EXPECT_EQ(
        std::get<RaiseEventCommand>(Decode("raiseEvent", {{"code", 175}, {"content", ";D;ann"}})).content,
        EventContent(std::string(";D;ann")));
    // Content left out altogether is allowed and gives the default EventContent, distinct from the
    // number and the text above.
    EXPECT_EQ(std::get<RaiseEventCommand>(Decode("raiseEvent", {{"code", 171}})).content, EventContent());
}

// An event's arguments read in plain form give the command the decoding gives; any other form, and
// anything the decoding refuses, is left to it.
TEST(RealtimeCommandTest, ThePlainFormOfAnEventReadsAsItsDecodingAndTheRestIsLeftToIt) {
    RealtimeLimits limits;
    limits.maxEventStringLength = 8;
    struct Case {
        std::string args;
        bool plain;
    };
    // The limit of 8 lets "12345678" through and leaves the nine-character text to the decoder.
    // Declining covers more than bad values: a number as content or keys in another order are
    // simply not the plain form. Some texts, such as the code 01 or the unclosed string, are not
    // valid JSON at all.
    const std::vector<Case> cases = {
        {R"({"code":1,"content":"12.5|x"})", true},
        {R"({"code":0,"content":""})", true},
        {R"({"code":255,"content":"ü;D"})", true},
        {R"({"code":1,"content":"12345678"})", true},
        {R"({"code":1,"content":"123456789"})", false},
        {R"({"code":256,"content":"a"})", false},
        {R"({"code":1000,"content":"a"})", false},
        {R"({"code":01,"content":"a"})", false},
        {R"({"code":1,"content":"a\"b"})", false},
        {R"({"code":1,"content":"a\\b"})", false},
        {R"({"code":1,"content":5})", false},
        {R"({"code":1})", false},
        {R"({"content":"a","code":1})", false},
        {R"({"code":1,"content":"})", false},
        {R"({"code":1,"content":"a","sender":2})", false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.args);
        const std::optional<RaiseEventCommand> plain = ReadPlainRaiseEvent(each.args, limits);
        ASSERT_EQ(plain.has_value(), each.plain);
        // Only accepted texts are parsed for the comparison, because json::parse would throw on
        // the malformed rows.
        if (plain) {
            const auto decoded =
                std::get<RaiseEventCommand>(Decode("raiseEvent", json::parse(each.args), limits));
            EXPECT_EQ(plain->code, decoded.code);
            EXPECT_EQ(plain->content, decoded.content);
        }
    }
}

TEST(RealtimeCommandTest, RefusesWrongTypesAndValuesOutOfRange) {
    struct Case {
        const char* what;
        std::string op;
        json args;
        ErrorCode error;
    };
    // Where the fault lies in another createRoom field, maxPlayers is given as a valid 2, so the
    // error cannot come from a missing size. Wrong types and ranges give InvalidArguments, while
    // text that is merely too long gives DataLimitExceeded. That row has 4097 characters and
    // relies on the default limit being lower.
    const std::vector<Case> cases = {
        {"unknown operation", "dance", json::object(), ErrorCode::UnknownOperation},
        {"no room size", "createRoom", json::object(), ErrorCode::InvalidArguments},
        {"room size zero", "createRoom", {{"maxPlayers", 0}}, ErrorCode::InvalidArguments},
        {"room size as text", "createRoom", {{"maxPlayers", "4"}}, ErrorCode::InvalidArguments},
        {"fractional room size", "createRoom", {{"maxPlayers", 2.5}}, ErrorCode::InvalidArguments},
        {"name that is a number",
         "createRoom",
         {{"maxPlayers", 2}, {"name", 12345678}},
         ErrorCode::InvalidArguments},
        {"flag that is a number",
         "createRoom",
         {{"maxPlayers", 2}, {"isOpen", 1}},
         ErrorCode::InvalidArguments},
        {"property that is a list",
         "createRoom",
         {{"maxPlayers", 2}, {"customProperties", {{"m", {1}}}}},
         ErrorCode::InvalidArguments},
        {"property beyond 32 bits",
         "createRoom",
         {{"maxPlayers", 2}, {"customProperties", {{"pc", 2147483648LL}}}},
         ErrorCode::InvalidArguments},
        {"property that is true",
         "joinRandomRoom",
         {{"expectedProperties", {{"m", true}}}},
         ErrorCode::InvalidArguments},
        {"empty property key", "setRoomProperties", {{"properties", {{"", 1}}}}, ErrorCode::InvalidArguments},
        {"properties missing", "setRoomProperties", json::object(), ErrorCode::InvalidArguments},
        {"lobby keys not a list",
         "createRoom",
         {{"maxPlayers", 2}, {"lobbyProperties", "m"}},
         ErrorCode::InvalidArguments},
        {"event code above a byte", "raiseEvent", {{"code", 256}}, ErrorCode::InvalidArguments},
        {"negative event code", "raiseEvent", {{"code", -1}}, ErrorCode::InvalidArguments},
        {"event content that is an object",
         "raiseEvent",
         {{"code", 50}, {"content", {{"a", 1}}}},
         ErrorCode::InvalidArguments},
        {"event content beyond 32 bits",
         "raiseEvent",
         {{"code", 50}, {"content", 1LL << 40}},
         ErrorCode::InvalidArguments},
        {"event content too long",
         "raiseEvent",
         {{"code", 50}, {"content", std::string(4097, 'x')}},
         ErrorCode::DataLimitExceeded},
        {"connect without auth",
         "connect",
         {{"appId", "a"}, {"gameVersion", "1.4"}, {"userId", "u"}},
         ErrorCode::InvalidArguments},
        {"negative keep-alive", "setBackgroundTimeout", {{"seconds", -1}}, ErrorCode::InvalidArguments},
        {"keep-alive of hours", "setBackgroundTimeout", {{"seconds", 36000}}, ErrorCode::InvalidArguments},
        {"pause without a flag", "setPaused", json::object(), ErrorCode::InvalidArguments},
    };
    for (const Case& test : cases) {
        try {
            Decode(test.op, test.args);
            // Reached only if decoding did not throw. ADD_FAILURE notes the failure and lets the
            // loop go on to the remaining rows, and any exception other than ServiceError leaves
            // the test and fails it.
            ADD_FAILURE() << test.what << " was accepted";
        } catch (const ServiceError& error) {
            EXPECT_EQ(error.Code(), test.error) << test.what;
        }
    }
}

}  // namespace
}  // namespace tiravel::server
