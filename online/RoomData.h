#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/GameTypes.h"
#include "platform/services/GameBackend.h"
#include "platform/services/RealtimeClient.h"

namespace tiravel {

// What another player controls and this game reads: the properties of the room he opened, his record and
// the challenges he sends. Every reader takes any text and gives nothing (or the defaults) for what does
// not parse, never more.

// The set-up a joiner takes from the room it entered.
struct RoomSetup {
    std::string botMoves;                   // "bt", empty when missing or not a string
    int firstPlayer = 0;                    // "fp", 0 when missing or not an integer
    std::optional<int> privateStake;        // "pc", only when it is one of the table stakes
    std::optional<MyGameMode> privateMode;  // "pm", only when it names a mode
};
RoomSetup ReadRoomSetup(const RoomProperties& properties);

// The match filter of a public table: mode name + type name + stake ("ClassicTwoPlayer500").
std::string MatchFilter(MyGameMode mode, MyGameType type, int stake);

// A running match as the server wrote its start into the room: the mode, type and stake of its public
// table ("m") or of its private room ("pc", "pm"), the first turn's seat ("fp") and the seat ids in seat
// order ("sd", joined by ";"). Nothing when the properties name no table or fewer than two seats.
struct RunningMatchSetup {
    MyGameMode mode = MyGameMode::Classic;
    MyGameType type = MyGameType::TwoPlayer;
    int stake = 0;
    int firstSeat = 0;
    std::vector<std::string> seats;
};
std::optional<RunningMatchSetup> ReadRunningMatch(const RoomProperties& properties);

// A seat's name and picture from the opponent's record.
// A record's "AvatarIndex" for a player who shows the social picture, and the key of that picture's address.
inline constexpr std::string_view kFacebookAvatar = "fb";
inline constexpr std::string_view kAvatarUrlKey = "PlayerAvatarUrl";

struct OpponentRecord {
    std::string name;  // "PlayerName", or the default for a record without one
    bool facebookPicture = false;
    int avatarIndex = 0;     // a built-in avatar, within [0, avatarCount)
    std::string pictureUrl;  // "PlayerAvatarUrl" when the picture is downloaded
    bool complete = false;   // the record held every key a seat needs
};
inline constexpr std::string_view kDefaultOpponentName = "Guest857643";
// `avatarCount` is the number of built-in avatars; an index outside them reads as 0.
OpponentRecord ReadOpponentRecord(const UserDataMap& record, int avatarCount);

// A challenge to a private room: "INVITE_TO_PLAY_PRIVATE" ";" sender name ";" stake ";" room code.
struct Challenge {
    std::string senderName;
    int stake = 0;
    std::string roomCode;
};
inline constexpr std::string_view kChallengeTag = "INVITE_TO_PLAY_PRIVATE";
std::string ChallengeText(const std::string& senderName, int stake, const std::string& roomCode);
// Nothing for a message without the tag, with fewer than four fields or a stake that is not a number.
std::optional<Challenge> ParseChallenge(std::string_view message);

// What one side of a challenge tells the other afterwards: the challenged friend declined it, or its room
// is gone. "PRIVATE_CHALLENGE_DECLINED" or "PRIVATE_CHALLENGE_EXPIRED", the teller's name, the room code.
enum class ChallengeNews { Declined, Expired };
struct ChallengeNewsMessage {
    ChallengeNews news = ChallengeNews::Declined;
    std::string tellerName;
    std::string roomCode;
};
std::string ChallengeNewsText(ChallengeNews news, const std::string& tellerName, const std::string& roomCode);
// Nothing for any other message.
std::optional<ChallengeNewsMessage> ParseChallengeNews(std::string_view message);

// Whether `stake` is one of the table stakes.
bool IsTableStake(int stake);

}  // namespace tiravel
