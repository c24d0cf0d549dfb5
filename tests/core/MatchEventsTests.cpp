/*
 * Checks how match events are written to the wire and read back. An event is encoded and decoded
 * again to compare its fields, or Decode is fed content it has to refuse by returning an empty
 * optional. Board events also hand Decode the number of seats, because a seat is valid only below
 * that count. Fields are joined by semicolons, so chat phrases and display names that contain one
 * get tests of their own.
 */
#include <gtest/gtest.h>

#include "core/MatchEvents.h"
#include "platform/Log.h"

namespace tiravel {
namespace {

TEST(MatchEvents, BoardEventsRoundTripThroughTheirWireForm) {
    const auto roll = DiceRollEvent{6, 3}.Encode();
    EXPECT_EQ(std::get<std::string>(roll), "6;3");
    const auto decodedRoll = DiceRollEvent::Decode(roll, 4);
    ASSERT_TRUE(decodedRoll);
    EXPECT_EQ(decodedRoll->steps, 6);
    EXPECT_EQ(decodedRoll->player, 3);

    // The pawn leads here, then the player, then the steps, while a removal names the player
    // first.
    const auto move = PawnMoveEvent{2, 1, 5}.Encode();
    EXPECT_EQ(std::get<std::string>(move), "2;1;5");
    const auto decodedMove = PawnMoveEvent::Decode(move, 2);
    ASSERT_TRUE(decodedMove);
    EXPECT_EQ(std::tie(decodedMove->pawn, decodedMove->player, decodedMove->steps), std::make_tuple(2, 1, 5));

    // Pawn 3 is accepted at a table of two seats: the count passed in bounds the player and not
    // the pawn.
    const auto removal = PawnRemoveEvent::Decode(PawnRemoveEvent{1, 3}.Encode(), 2);
    ASSERT_TRUE(removal);
    EXPECT_EQ(std::tie(removal->player, removal->pawn), std::make_tuple(1, 3));

    // A turn end carries its turn, so that a late one cannot end a later turn; an older peer's bare seat
    // reads as turn 0, unknown.
    const auto turn = NextPlayerTurnEvent{1, 17}.Encode();
    // The wire puts the turn before the player, the reverse of the initializer.
    EXPECT_EQ(std::get<std::string>(turn), "17;1");
    const auto decodedTurn = NextPlayerTurnEvent::Decode(turn, 2);
    ASSERT_TRUE(decodedTurn);
    EXPECT_EQ(std::tie(decodedTurn->player, decodedTurn->turn), std::make_tuple(1, 17));
    const auto bare = NextPlayerTurnEvent::Decode(std::int32_t{1}, 2);
    ASSERT_TRUE(bare);
    EXPECT_EQ(std::tie(bare->player, bare->turn), std::make_tuple(1, 0));
}

TEST(MatchEvents, ContentsThatDoNotParseOrNameAnotherSeatOrPawnAreDroppedWithALogLine) {
    struct Case {
        EventContent content;
        const char* why;
    };
    const std::vector<Case> rolls{
        {std::string("6;4"), "seat 4 of 4"},   {std::string("6;-1"), "negative seat"},
        {std::string("7;0"), "no such roll"},  {std::string("6"), "missing field"},
        {std::string("6;0;1"), "extra field"}, {std::string("x;0"), "not a number"},
        {std::int32_t{6}, "wrong type"},       {std::string(" 6;0"), "space"}};
    for (const Case& c : rolls) {
        // A fresh capture for each case, so that a line logged for an earlier one cannot satisfy
        // this check.
        LogCapture log;
        EXPECT_FALSE(DiceRollEvent::Decode(c.content, 4)) << c.why;
        EXPECT_FALSE(log.Lines().empty()) << c.why;
    }
    EXPECT_FALSE(PawnMoveEvent::Decode(std::string("4;0;3"), 4)) << "pawn 4 of 4";
    EXPECT_FALSE(PawnRemoveEvent::Decode(std::string("2;0"), 2)) << "seat 2 of 2";
    // In order: seat 3 at a table of two, turn 4 ended by seat 2 of two, a bare seat sent as text
    // where only an integer is accepted, and a turn that is not a number.
    for (const EventContent& turnEnd : {EventContent{std::int32_t{3}}, EventContent{std::string("4;2")},
                                        EventContent{std::string("4")}, EventContent{std::string("x;1")}}) {
        EXPECT_FALSE(NextPlayerTurnEvent::Decode(turnEnd, 2));
    }
    EXPECT_FALSE(ChatEmojiEvent::Decode(std::string("abc;Name")));
    EXPECT_FALSE(ChatMessageEvent::Decode(std::string("no separator")));
}

TEST(MatchEvents, APhraseContainingTheSeparatorArrivesWhole) {
    for (const std::string phrase : {";D", "Good luck;)", "a;b;c", ""}) {
        const auto decoded = ChatMessageEvent::Decode(ChatMessageEvent{phrase, "5EED0001"}.Encode());
        ASSERT_TRUE(decoded) << phrase;
        EXPECT_EQ(decoded->phrase, phrase);
        EXPECT_EQ(decoded->playerName, "5EED0001");
    }
}

TEST(MatchEvents, SocialEventsRoundTripWithSeparatorsInTheDisplayName) {
    // Cut at every semicolon, the display name alone would fall into two fields, so Decode has to
    // tell its semicolon from the separators.
    const auto request = AddFriendEvent::Decode(AddFriendEvent{"5EED0001", "Ana;Maria", "5EED0002"}.Encode());
    ASSERT_TRUE(request);
    EXPECT_EQ(request->playerName, "5EED0001");
    EXPECT_EQ(request->displayName, "Ana;Maria");
    EXPECT_EQ(request->targetId, "5EED0002");

    const auto emoji = ChatEmojiEvent::Decode(ChatEmojiEvent{71, "5EED0001"}.Encode());
    ASSERT_TRUE(emoji);
    EXPECT_EQ(emoji->emoji, 71);
    EXPECT_EQ(FinishedGameEvent::Decode(FinishedGameEvent{"5EED0003"}.Encode())->playerName, "5EED0003");
    // This event has no fields; its content is the integer 0, and std::get throws if the variant
    // holds another type.
    EXPECT_EQ(std::get<std::int32_t>(ReadyToPlayEvent{}.Encode()), 0);
}

TEST(MatchEvents, DecimalsAreStrict) {
    EXPECT_EQ(ParseDecimal("42"), 42);
    EXPECT_EQ(ParseDecimal("2147483647"), 2147483647);
    // 2147483648 is one above the largest 32-bit signed value and has to be refused, not wrapped
    // to a negative number.
    for (const char* bad : {"", "+1", "-1", "1.0", "2147483648", "1 "}) {
        EXPECT_FALSE(ParseDecimal(bad)) << bad;
    }
}

}  // namespace
}  // namespace tiravel
