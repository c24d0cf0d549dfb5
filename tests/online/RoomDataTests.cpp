/*
 * Checks how loosely typed room properties, player records and messages become match data. The
 * readers are called directly with values and judged by what they return, so the tests need no
 * engine or fixture. Two ways of treating bad input are pinned: some readers fall back field by
 * field to an empty value or a default, while a running match, a challenge or a board digest is
 * refused as a whole.
 */
#include <gtest/gtest.h>

#include "core/MatchEvents.h"
#include "online/RoomData.h"

namespace tiravel {
namespace {

TEST(RoomSetup, PrivateRoomGivesItsStakeAndModeOnlyWhenValid) {
    struct Case {
        RoomProperties properties;
        std::optional<int> stake;
        std::optional<MyGameMode> mode;
    };
    // Stake and mode are judged apart: -500 with "Quick" loses the stake but keeps the mode, while
    // 123 with "Chess" loses both. A stake sent as the text "500" is not accepted, although the
    // first seat may come as text.
    const std::vector<Case> cases = {
        {{{"pc", 2000}, {"pm", std::string("Master")}}, 2000, MyGameMode::Master},
        {{{"pc", -500}, {"pm", std::string("Quick")}}, std::nullopt, MyGameMode::Quick},
        {{{"pc", 123}, {"pm", std::string("Chess")}}, std::nullopt, std::nullopt},
        {{{"pc", std::string("500")}}, std::nullopt, std::nullopt},
        {{}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const RoomSetup setup = ReadRoomSetup(c.properties);
        EXPECT_EQ(setup.privateStake, c.stake);
        EXPECT_EQ(setup.privateMode, c.mode);
    }
}

TEST(RoomSetup, FirstSeatFromIntegerOrTextAndZeroOtherwise) {
    EXPECT_EQ(ReadRoomSetup({{"fp", 3}}).firstPlayer, 3);
    EXPECT_EQ(ReadRoomSetup({{"fp", std::string("2")}}).firstPlayer, 2);
    // Text that is no number and a missing key both give 0, so a caller can't tell them from a
    // real first seat of 0.
    EXPECT_EQ(ReadRoomSetup({{"fp", std::string("x")}}).firstPlayer, 0);
    EXPECT_EQ(ReadRoomSetup({}).firstPlayer, 0);
}

TEST(MatchFilter, ModeTypeAndStakeWithNothingBetween) {
    // ReadRunningMatch takes apart the same joined form from the "m" property, so the two have to
    // agree on names and order.
    EXPECT_EQ(MatchFilter(MyGameMode::Classic, MyGameType::TwoPlayer, 500), "ClassicTwoPlayer500");
}

TEST(RunningMatch, TheServersStartGivesTableSeatsAndFirstTurnOrNothingWithoutATableOrSeats) {
    const std::string seats = "A1;B2;_BOT1";
    struct Case {
        RoomProperties properties;
        // When this is false, the expectations after it are ignored, because the loop moves on
        // before comparing them.
        bool read;
        MyGameMode mode;
        MyGameType type;
        int stake;
    };
    // The table comes either from "m", where "MasterThreePlayers2000" splits into mode, type and
    // stake, or from "pc" and "pm", which makes the type Private. A stake of 123, the mode
    // "Chess", a single seat, no seat list or no table each make the whole read fail.
    const std::vector<Case> cases = {
        {{{"m", std::string("MasterThreePlayers2000")}, {"sd", seats}, {"fp", 2}},
         true,
         MyGameMode::Master,
         MyGameType::ThreePlayers,
         2000},
        {{{"pc", 500}, {"pm", std::string("Quick")}, {"sd", seats}},
         true,
         MyGameMode::Quick,
         MyGameType::Private,
         500},
        {{{"m", std::string("ClassicTwoPlayer123")}, {"sd", seats}}, false, {}, {}, 0},
        {{{"m", std::string("ChessTwoPlayer500")}, {"sd", seats}}, false, {}, {}, 0},
        {{{"m", std::string("ClassicTwoPlayer500")}, {"sd", std::string("A1")}}, false, {}, {}, 0},
        {{{"m", std::string("ClassicTwoPlayer500")}}, false, {}, {}, 0},
        {{{"sd", seats}}, false, {}, {}, 0},
    };
    for (const Case& c : cases) {
        const auto match = ReadRunningMatch(c.properties);
        ASSERT_EQ(match.has_value(), c.read);
        if (!match) {
            continue;
        }
        EXPECT_EQ(match->mode, c.mode);
        EXPECT_EQ(match->type, c.type);
        EXPECT_EQ(match->stake, c.stake);
        EXPECT_EQ(match->seats, (std::vector<std::string>{"A1", "B2", "_BOT1"}));
    }
    // Reaching this line means the loop's ASSERT found a match for the first case, so it can be
    // dereferenced.
    EXPECT_EQ(ReadRunningMatch(cases[0].properties)->firstSeat, 2);
}

// Sets only the value of each entry and leaves its other fields at their defaults; a repeated key
// keeps the last value.
UserDataMap Record(std::initializer_list<std::pair<std::string, std::string>> values) {
    UserDataMap record;
    for (const auto& [key, value] : values) {
        record[key].value = value;
    }
    return record;
}

TEST(OpponentRecord, CompleteOnlyWithTheKeysASeatNeeds) {
    const auto guest =
        ReadOpponentRecord(Record({{"LoggedType", "Guest"}, {"PlayerName", "Ann"}, {"AvatarIndex", "3"}}), 8);
    EXPECT_TRUE(guest.complete);
    EXPECT_EQ(guest.name, "Ann");
    EXPECT_EQ(guest.avatarIndex, 3);

    const auto noName = ReadOpponentRecord(Record({{"LoggedType", "Guest"}, {"AvatarIndex", "3"}}), 8);
    EXPECT_FALSE(noName.complete);

    // A guest without a name is incomplete, but a Facebook record without one is complete and
    // takes the default name. Its "fb" index is no number, and the picture comes with a URL
    // instead.
    const auto social = ReadOpponentRecord(Record({{"LoggedType", "Facebook"},
                                                   {"AvatarIndex", "fb"},
                                                   {"PlayerAvatarUrl", "http://127.0.0.1/p.png"}}),
                                           8);
    EXPECT_TRUE(social.complete);
    EXPECT_EQ(social.name, kDefaultOpponentName);
    EXPECT_TRUE(social.facebookPicture);
    EXPECT_EQ(social.pictureUrl, "http://127.0.0.1/p.png");
}

TEST(OpponentRecord, AvatarOutsideTheBuiltInOnesReadsAsTheFirst) {
    // Too high, negative, not a number and empty are all tried; none of them may fail the read or
    // leave an index outside the range.
    for (const char* index : {"99", "-1", "x", ""}) {
        const auto seat = ReadOpponentRecord(
            Record({{"LoggedType", "Guest"}, {"PlayerName", "A"}, {"AvatarIndex", index}}), 8);
        EXPECT_EQ(seat.avatarIndex, 0) << index;
    }
}

TEST(Challenge, ParsedFromItsFourFieldsOrDropped) {
    // The room code is kept as text, so its leading zero survives the round trip.
    const auto challenge = ParseChallenge(ChallengeText("Ann", 2000, "01234567"));
    ASSERT_TRUE(challenge);
    EXPECT_EQ(challenge->senderName, "Ann");
    EXPECT_EQ(challenge->stake, 2000);
    EXPECT_EQ(challenge->roomCode, "01234567");
    EXPECT_FALSE(ParseChallenge("hello"));
    // One text lacks the room code and the next has a negative stake; both are dropped whole.
    EXPECT_FALSE(ParseChallenge("INVITE_TO_PLAY_PRIVATE;Ann;2000"));
    EXPECT_FALSE(ParseChallenge("INVITE_TO_PLAY_PRIVATE;Ann;-5;01234567"));
}

TEST(BoardDigestEvent, RoundTripsAndRefusesSeatsOutsideTheMatch) {
    const BoardDigestEvent sent{12, 1, 1879};
    const auto received = BoardDigestEvent::Decode(sent.Encode(), 2);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->turn, 12);
    EXPECT_EQ(received->seat, 1);
    EXPECT_EQ(received->digest, 1879);
    // Seats count from 0, so seat 1 fits a match of two but not a match of one. The lines below
    // refuse a bare integer and a text with too few fields.
    EXPECT_FALSE(BoardDigestEvent::Decode(sent.Encode(), 1));
    EXPECT_FALSE(BoardDigestEvent::Decode(std::int32_t{5}, 2));
    EXPECT_FALSE(BoardDigestEvent::Decode(std::string("1;2"), 4));
}

}  // namespace
}  // namespace tiravel
