#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/services/RealtimeClient.h"

namespace tiravel {

// Board events.
enum class EnumGame : std::uint8_t { DiceRoll = 50, PawnMove = 51, PawnRemove = 52 };

// Match-level events.
enum class MatchEventCode : std::uint8_t {
    BeginPrivateGame = 171,
    NextPlayerTurn = 172,
    StartWithBots = 173,
    StartGame = 174,
    SendChatMessage = 175,
    SendChatEmojiMessage = 176,
    AddFriend = 177,
    FinishedGame = 178,
    ReadyToPlay = 179,
};

// Codes without a name in the enumerations above.
// 181: a roll request to the server that referees the room: the turn number, as an integer.
inline constexpr std::uint8_t kRollRequestCode = 181;
// 182: this client's dice nonce for the refereed room, 32 hex digits, once before its ready event.
inline constexpr std::uint8_t kDiceNonceCode = 182;
// 180: the board digest of a turn's beginning (BoardDigestEvent), which every client compares.
inline constexpr std::uint8_t kBoardDigestCode = 180;
// 192: integer 1, sent by the in-match add-friend menu; nothing handles it.
inline constexpr std::uint8_t kFriendAddedCode = 192;
// 198: no content, sent by the room owner when the board scene opens; nothing handles it.
inline constexpr std::uint8_t kRoomOwnerCode = 198;
// 199: "a-b", two numbers of another board game's set-up; nothing handles it.
inline constexpr std::uint8_t kMatchSetupCode = 199;

constexpr std::uint8_t Code(EnumGame code) {
    return static_cast<std::uint8_t>(code);
}
constexpr std::uint8_t Code(MatchEventCode code) {
    return static_cast<std::uint8_t>(code);
}

inline constexpr int kPawnsPerSeat = 4;

// The contents of the events, with their wire form. A decoder gives nothing for a content that does not
// parse or that names a seat or pawn outside the match (a broken peer), and logs why; `seats` is the number
// of seats of the running match.

// 50: steps ";" player.
struct DiceRollEvent {
    int steps = 0;
    int player = 0;
    EventContent Encode() const;
    static std::optional<DiceRollEvent> Decode(const EventContent& content, int seats);
};

// 51: pawn ";" player ";" steps.
struct PawnMoveEvent {
    int pawn = 0;
    int player = 0;
    int steps = 0;
    EventContent Encode() const;
    static std::optional<PawnMoveEvent> Decode(const EventContent& content, int seats);
};

// 52: player ";" pawn.
struct PawnRemoveEvent {
    int player = 0;
    int pawn = 0;
    EventContent Encode() const;
    static std::optional<PawnRemoveEvent> Decode(const EventContent& content, int seats);
};

// 172: the turn number ";" the seat whose turn ends. An older peer's plain integer seat reads with turn 0
// (unknown).
struct NextPlayerTurnEvent {
    int player = 0;
    int turn = 0;
    EventContent Encode() const;
    static std::optional<NextPlayerTurnEvent> Decode(const EventContent& content, int seats);
};

// 175: phrase ";" player name. The name is what follows the last ";", so a phrase with ";" arrives whole.
struct ChatMessageEvent {
    std::string phrase;
    std::string playerName;
    EventContent Encode() const;
    static std::optional<ChatMessageEvent> Decode(const EventContent& content);
};

// 176: emoji index ";" player name.
struct ChatEmojiEvent {
    int emoji = 0;
    std::string playerName;
    EventContent Encode() const;
    static std::optional<ChatEmojiEvent> Decode(const EventContent& content);
};

// 177: player name ";" display name ";" target id. Both ids are backend ids, which hold no ";", so the
// display name is everything between the first and the last ";".
struct AddFriendEvent {
    std::string playerName;
    std::string displayName;
    std::string targetId;
    EventContent Encode() const;
    static std::optional<AddFriendEvent> Decode(const EventContent& content);
};

// 178: the sender's player name.
struct FinishedGameEvent {
    std::string playerName;
    EventContent Encode() const;
    static std::optional<FinishedGameEvent> Decode(const EventContent& content);
};

// 179: integer 0.
struct ReadyToPlayEvent {
    EventContent Encode() const { return std::int32_t{0}; }
};

// 180: turn ";" seat ";" digest, the board every client should see when the turn begins.
struct BoardDigestEvent {
    int turn = 0;
    int seat = 0;
    int digest = 0;
    EventContent Encode() const;
    static std::optional<BoardDigestEvent> Decode(const EventContent& content, int seats);
};

// Plain decimal without sign or grouping; nothing for anything else or a value beyond 32 bits.
std::optional<int> ParseDecimal(std::string_view text);

}  // namespace tiravel
