/*
 * Turns match events into the content sent to the room and back. Encode joins an event's members
 * with ";" in a fixed order and Decode reads them back in that order, so the two must change
 * together. The dice and pawn events share NumberFields, which checks content type, field count
 * and ranges; events that carry text cut the string themselves. A refused content comes back as an
 * empty optional, which the caller must test before use. Nothing is remembered between calls.
 */
#include "core/MatchEvents.h"

#include <vector>

#include "platform/Log.h"
#include "platform/TextFields.h"

namespace tiravel {
namespace {

constexpr char kSeparator = ';';

// The view points into the string held by `content`, so it is good only while that content lives;
// the decoders copy what they keep into std::string members.
std::optional<std::string_view> StringContent(const EventContent& content, std::string_view event) {
    if (const auto* text = std::get_if<std::string>(&content)) {
        return std::string_view(*text);
    }
    Log::Warn("Dropped {} event: its content is not a text", event);
    return std::nullopt;
}

// The decimal fields of a content, each checked against its exclusive upper bound.
std::optional<std::vector<int>> NumberFields(const EventContent& content, std::string_view event,
                                             const std::vector<int>& bounds,
                                             const std::vector<int>& minimums) {
    const auto text = StringContent(content, event);
    if (!text) {
        return std::nullopt;
    }
    // The count must match exactly: "3;1;0" is no dice roll. Only `bounds` is compared with the
    // fields, so `minimums` must be as long as `bounds` for the indexing below.
    const auto fields = SplitFields(*text, kSeparator);
    if (fields.size() != bounds.size()) {
        Log::Warn("Dropped {} event: {} fields in \"{}\"", event, fields.size(), *text);
        return std::nullopt;
    }
    std::vector<int> numbers;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto number = ParseDecimal(fields[i]);
        if (!number || *number < minimums[i] || *number >= bounds[i]) {
            Log::Warn("Dropped {} event: field {} of \"{}\" is out of range", event, i, *text);
            return std::nullopt;
        }
        numbers.push_back(*number);
    }
    return numbers;
}

constexpr int kDiceFaces = 6;

}  // namespace

// Looking at the first character refuses empty text, a sign or a leading space before ParseNumber
// runs. "-1" therefore gives nothing, and decoders that use this directly need no check for
// negative numbers.
std::optional<int> ParseDecimal(std::string_view text) {
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    return ParseNumber<int>(text);
}

EventContent DiceRollEvent::Encode() const {
    return std::to_string(steps) + kSeparator + std::to_string(player);
}

std::optional<DiceRollEvent> DiceRollEvent::Decode(const EventContent& content, int seats) {
    // Bounds are exclusive, so kDiceFaces + 1 lets a six through. With four seats "6;3" is
    // accepted, while "7;0", "0;1" and "2;4" are dropped.
    const auto fields = NumberFields(content, "dice roll", {kDiceFaces + 1, seats}, {1, 0});
    if (!fields) {
        return std::nullopt;
    }
    return DiceRollEvent{(*fields)[0], (*fields)[1]};
}

EventContent PawnMoveEvent::Encode() const {
    return std::to_string(pawn) + kSeparator + std::to_string(player) + kSeparator + std::to_string(steps);
}

std::optional<PawnMoveEvent> PawnMoveEvent::Decode(const EventContent& content, int seats) {
    // The bounds and minimums follow the wire order pawn, player, steps. Pawn and seat count from
    // 0, but a move has at least one step.
    const auto fields = NumberFields(content, "pawn move", {kPawnsPerSeat, seats, kDiceFaces + 1}, {0, 0, 1});
    if (!fields) {
        return std::nullopt;
    }
    return PawnMoveEvent{(*fields)[0], (*fields)[1], (*fields)[2]};
}

EventContent PawnRemoveEvent::Encode() const {
    return std::to_string(player) + kSeparator + std::to_string(pawn);
}

std::optional<PawnRemoveEvent> PawnRemoveEvent::Decode(const EventContent& content, int seats) {
    // The seat comes first here, the reverse of a pawn move. In a four-seat match both bounds are
    // 4, so swapping them would show only with another number of seats.
    const auto fields = NumberFields(content, "pawn remove", {seats, kPawnsPerSeat}, {0, 0});
    if (!fields) {
        return std::nullopt;
    }
    return PawnRemoveEvent{(*fields)[0], (*fields)[1]};
}

EventContent NextPlayerTurnEvent::Encode() const {
    return std::to_string(turn) + kSeparator + std::to_string(player);
}

std::optional<NextPlayerTurnEvent> NextPlayerTurnEvent::Decode(const EventContent& content, int seats) {
    // Turn starts at 0 and seat starts unset: an integer content fills in only the seat, and a
    // text without exactly two fields leaves the seat unset, which drops the event below. "7;2"
    // gives turn 7, seat 2.
    std::optional<int> turn = 0;
    std::optional<int> seat;
    if (const auto* index = std::get_if<std::int32_t>(&content)) {
        seat = *index;
    } else if (const auto* text = std::get_if<std::string>(&content)) {
        const auto fields = SplitFields(*text, kSeparator);
        if (fields.size() == 2) {
            turn = ParseDecimal(fields[0]);
            seat = ParseDecimal(fields[1]);
        }
    }
    // The test for a negative seat is for the integer form, which does not pass through
    // ParseDecimal.
    if (!turn || !seat || *seat < 0 || *seat >= seats) {
        Log::Warn("Dropped next-turn event: no turn and seat of this match");
        return std::nullopt;
    }
    return NextPlayerTurnEvent{*seat, *turn};
}

EventContent ChatMessageEvent::Encode() const {
    return phrase + kSeparator + playerName;
}

std::optional<ChatMessageEvent> ChatMessageEvent::Decode(const EventContent& content) {
    const auto text = StringContent(content, "chat message");
    if (!text) {
        return std::nullopt;
    }
    // Searching from the end keeps a phrase such as ";D" whole: in ";D;Ann" the last separator is
    // at 2, giving ";D" and "Ann". An empty phrase or name is accepted.
    const std::size_t last = text->rfind(kSeparator);
    if (last == std::string_view::npos) {
        Log::Warn("Dropped chat message event: no sender in \"{}\"", *text);
        return std::nullopt;
    }
    return ChatMessageEvent{std::string(text->substr(0, last)), std::string(text->substr(last + 1))};
}

EventContent ChatEmojiEvent::Encode() const {
    return std::to_string(emoji) + kSeparator + playerName;
}

std::optional<ChatEmojiEvent> ChatEmojiEvent::Decode(const EventContent& content) {
    const auto text = StringContent(content, "chat emoji");
    if (!text) {
        return std::nullopt;
    }
    const auto fields = SplitFields(*text, kSeparator);
    // Reading fields[1] below relies on this: `emoji` is set only when there are exactly two
    // fields. The index is known to be a non-negative number and no more, as Decode is not told
    // how many pictures exist.
    const auto emoji = fields.size() == 2 ? ParseDecimal(fields[0]) : std::nullopt;
    if (!emoji) {
        Log::Warn("Dropped chat emoji event: \"{}\" is not an emoji and a sender", *text);
        return std::nullopt;
    }
    return ChatEmojiEvent{*emoji, std::string(fields[1])};
}

EventContent AddFriendEvent::Encode() const {
    return playerName + kSeparator + displayName + kSeparator + targetId;
}

std::optional<AddFriendEvent> AddFriendEvent::Decode(const EventContent& content) {
    const auto text = StringContent(content, "add friend");
    if (!text) {
        return std::nullopt;
    }
    const std::size_t first = text->find(kSeparator);
    const std::size_t last = text->rfind(kSeparator);
    // Equal positions mean a single separator. In "A1;Bo;Lee;C2" they are 2 and 9, so the middle
    // part is 9 - 2 - 1 = 6 characters, "Bo;Lee". Empty fields pass.
    if (first == std::string_view::npos || first == last) {
        Log::Warn("Dropped add friend event: \"{}\" has fewer than three fields", *text);
        return std::nullopt;
    }
    return AddFriendEvent{std::string(text->substr(0, first)),
                          std::string(text->substr(first + 1, last - first - 1)),
                          std::string(text->substr(last + 1))};
}

EventContent FinishedGameEvent::Encode() const {
    return playerName;
}

std::optional<FinishedGameEvent> FinishedGameEvent::Decode(const EventContent& content) {
    const auto text = StringContent(content, "finished game");
    if (!text) {
        return std::nullopt;
    }
    return FinishedGameEvent{std::string(*text)};
}

EventContent BoardDigestEvent::Encode() const {
    return std::to_string(turn) + kSeparator + std::to_string(seat) + kSeparator + std::to_string(digest);
}

// The turn and the digest take any 32-bit value: a digest is 31 bits, so it may be the largest.
std::optional<BoardDigestEvent> BoardDigestEvent::Decode(const EventContent& content, int seats) {
    const auto* text = std::get_if<std::string>(&content);
    if (text == nullptr) {
        return std::nullopt;
    }
    const auto fields = SplitFields(*text, kSeparator);
    if (fields.size() != 3) {
        return std::nullopt;
    }
    // NumberFields cannot serve here: its exclusive int bound would have to be 2147483648 to admit
    // the digest 2147483647. Only the seat is held to a limit, and a refused digest is dropped
    // without a log line.
    const auto turn = ParseDecimal(fields[0]);
    const auto seat = ParseDecimal(fields[1]);
    const auto digest = ParseDecimal(fields[2]);
    if (!turn || !seat || !digest || *seat >= seats) {
        return std::nullopt;
    }
    return BoardDigestEvent{*turn, *seat, *digest};
}

}  // namespace tiravel
