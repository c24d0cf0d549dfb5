/*
 * Converts between the game's own types and the text and properties exchanged with the server and
 * other players. The match filter, the challenge and the challenge news each have a writer and a
 * reader, which must change together. The readers answer bad input with an empty optional or a
 * default value. ReadRunningMatch relies on ReadMatchFilter for a public table and on
 * ReadRoomSetup for a private one and for the first seat.
 */
#include "online/RoomData.h"

#include <algorithm>

#include "core/MatchEvents.h"
#include "core/MyPlayerData.h"
#include "core/StaticStrings.h"
#include "wire/WireNames.h"

namespace tiravel {
namespace {

constexpr std::string_view kFacebookLoggedType = "Facebook";
constexpr std::string_view kLoggedTypeKey = "LoggedType";
constexpr std::size_t kChallengeFields = 4;

// Gives null both for a missing key and for a value of another type, so a caller can try one type
// after another. The pointer leads into the map and lasts no longer than its entry.
template <typename T>
const T* PropertyOf(const RoomProperties& properties, std::string_view key) {
    const auto found = properties.find(std::string(key));
    return found == properties.end() ? nullptr : std::get_if<T>(&found->second);
}

const std::string* ValueOf(const UserDataMap& record, std::string_view key) {
    const auto found = record.find(std::string(key));
    return found == record.end() ? nullptr : &found->second.value;
}

std::optional<MyGameMode> ModeNamed(std::string_view name) {
    for (MyGameMode mode : {MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick}) {
        if (name == ToString(mode)) {
            return mode;
        }
    }
    return std::nullopt;
}

// "ClassicTwoPlayer500": a mode's name, a type's name, a table stake.
bool ReadMatchFilter(std::string_view filter, RunningMatchSetup& setup) {
    for (MyGameMode mode : {MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick}) {
        const std::string_view modeName = ToString(mode);
        if (!filter.starts_with(modeName)) {
            continue;
        }
        // For "ClassicTwoPlayer500" this leaves "TwoPlayer500"; dropping the type name leaves
        // "500", which must parse and be among the table stakes. setup is written only once all
        // three parts fit, so a failed read leaves it as it was.
        const std::string_view rest = filter.substr(modeName.size());
        for (MyGameType type : {MyGameType::TwoPlayer, MyGameType::ThreePlayers, MyGameType::FourPlayer}) {
            const std::string_view typeName = ToString(type);
            const auto stake =
                rest.starts_with(typeName) ? ParseDecimal(rest.substr(typeName.size())) : std::nullopt;
            if (stake && IsTableStake(*stake)) {
                setup.mode = mode;
                setup.type = type;
                setup.stake = *stake;
                return true;
            }
        }
    }
    return false;
}

std::vector<std::string> SplitSeats(std::string_view joined) {
    std::vector<std::string> seats;
    for (std::size_t begin = 0; begin <= joined.size();) {
        // Turns npos into the text's length, so the last piece ends there and begin then moves
        // past the end. Without it, npos + 1 would wrap to 0 and the loop would start over.
        const std::size_t end = std::min(joined.find(';', begin), joined.size());
        // Empty pieces are dropped: "a;;b;" gives "a" and "b".
        if (end > begin) {
            seats.emplace_back(joined.substr(begin, end - begin));
        }
        begin = end + 1;
    }
    return seats;
}

}  // namespace

std::optional<RunningMatchSetup> ReadRunningMatch(const RoomProperties& properties) {
    namespace key = wire::RoomProperty;
    RunningMatchSetup setup;
    const RoomSetup room = ReadRoomSetup(properties);
    // A match filter decides alone: if it is there but unreadable, the result is nothing, even
    // when a valid private stake is present.
    if (const auto* filter = PropertyOf<std::string>(properties, key::kMatchFilter)) {
        if (!ReadMatchFilter(*filter, setup)) {
            return std::nullopt;
        }
    } else if (room.privateStake) {
        setup.type = MyGameType::Private;
        setup.stake = *room.privateStake;
        setup.mode = room.privateMode.value_or(MyGameMode::Classic);
    } else {
        return std::nullopt;
    }
    if (const auto* seats = PropertyOf<std::string>(properties, key::kSeatIds)) {
        setup.seats = SplitSeats(*seats);
    }
    if (setup.seats.size() < 2) {
        return std::nullopt;
    }
    setup.firstSeat = room.firstPlayer;
    return setup;
}

bool IsTableStake(int stake) {
    return std::ranges::find(StaticStrings::bidValues, stake) != StaticStrings::bidValues.end();
}

RoomSetup ReadRoomSetup(const RoomProperties& properties) {
    namespace key = wire::RoomProperty;
    RoomSetup setup;
    if (const auto* moves = PropertyOf<std::string>(properties, key::kBotMoves)) {
        setup.botMoves = *moves;
    }
    // The first seat may come as an integer or as text, so 2 and "2" both give 2; text that
    // doesn't parse gives 0.
    if (const auto* first = PropertyOf<std::int32_t>(properties, key::kFirstPlayer)) {
        setup.firstPlayer = *first;
    } else if (const auto* firstText = PropertyOf<std::string>(properties, key::kFirstPlayer)) {
        setup.firstPlayer = ParseDecimal(*firstText).value_or(0);
    }
    // A stake outside the table stakes leaves privateStake empty, and without a match filter
    // ReadRunningMatch then finds no table.
    if (const auto* stake = PropertyOf<std::int32_t>(properties, key::kPrivateStake);
        stake && IsTableStake(*stake)) {
        setup.privateStake = *stake;
    }
    if (const auto* mode = PropertyOf<std::string>(properties, key::kPrivateMode)) {
        setup.privateMode = ModeNamed(*mode);
    }
    return setup;
}

// There is no separator, so ReadMatchFilter takes the text apart by trying the names it knows.
// Private is not among them, so a filter written for that type would not be read back.
std::string MatchFilter(MyGameMode mode, MyGameType type, int stake) {
    return std::string(ToString(mode)) + std::string(ToString(type)) + std::to_string(stake);
}

OpponentRecord ReadOpponentRecord(const UserDataMap& record, int avatarCount) {
    OpponentRecord seat;
    seat.name = std::string(kDefaultOpponentName);
    const std::string* loggedType = ValueOf(record, kLoggedTypeKey);
    const std::string* name = ValueOf(record, MyPlayerData::PlayerName);
    const std::string* avatar = ValueOf(record, MyPlayerData::AvatarIndexKey);
    if (name != nullptr && !name->empty()) {
        seat.name = *name;
    }
    const bool facebook = loggedType != nullptr && *loggedType == kFacebookLoggedType;
    // A Facebook record counts as complete without a name, and the seat then keeps the default
    // one; any other record needs the name key.
    seat.complete = loggedType != nullptr && avatar != nullptr && (facebook || name != nullptr);
    if (avatar == nullptr) {
        return seat;
    }
    seat.facebookPicture = *avatar == kFacebookAvatar;
    if (!seat.facebookPicture) {
        const int index = ParseDecimal(*avatar).value_or(0);
        // With avatarCount 10, "9" stays 9, while "10", "-1" and text that doesn't parse all end
        // up as 0.
        seat.avatarIndex = index >= 0 && index < avatarCount ? index : 0;
    } else if (const std::string* url = ValueOf(record, kAvatarUrlKey)) {
        seat.pictureUrl = *url;
    }
    return seat;
}

std::string ChallengeText(const std::string& senderName, int stake, const std::string& roomCode) {
    return std::string(kChallengeTag) + ";" + senderName + ";" + std::to_string(stake) + ";" + roomCode;
}

namespace {

constexpr std::string_view kDeclinedTag = "PRIVATE_CHALLENGE_DECLINED";
constexpr std::string_view kExpiredTag = "PRIVATE_CHALLENGE_EXPIRED";

}  // namespace

std::string ChallengeNewsText(ChallengeNews news, const std::string& tellerName,
                              const std::string& roomCode) {
    const std::string_view tag = news == ChallengeNews::Declined ? kDeclinedTag : kExpiredTag;
    return std::string(tag) + ";" + tellerName + ";" + roomCode;
}

// The name may hold ";": the code is what follows the last one.
std::optional<ChallengeNewsMessage> ParseChallengeNews(std::string_view message) {
    const std::size_t first = message.find(';');
    const std::size_t last = message.rfind(';');
    if (first == std::string_view::npos || first == last) {
        return std::nullopt;
    }
    const std::string_view tag = message.substr(0, first);
    if (tag != kDeclinedTag && tag != kExpiredTag) {
        return std::nullopt;
    }
    // In "PRIVATE_CHALLENGE_DECLINED;a;b;77" the first separator is at 26 and the last at 30, so
    // the name is the 3 characters from 27, "a;b", and the code is "77".
    return ChallengeNewsMessage{tag == kDeclinedTag ? ChallengeNews::Declined : ChallengeNews::Expired,
                                std::string(message.substr(first + 1, last - first - 1)),
                                std::string(message.substr(last + 1))};
}

std::optional<Challenge> ParseChallenge(std::string_view message) {
    if (message.find(kChallengeTag) == std::string_view::npos) {
        return std::nullopt;
    }
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = message.find(';', start);
        // A length of npos takes the rest of the text, so the last field needs no separator after
        // it.
        fields.push_back(message.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    if (fields.size() < kChallengeFields) {
        return std::nullopt;
    }
    const auto stake = ParseDecimal(fields[2]);
    if (!stake) {
        return std::nullopt;
    }
    // The fields are only views into the message, so they are copied into strings that can outlive
    // it.
    return Challenge{std::string(fields[1]), *stake, std::string(fields[3])};
}

}  // namespace tiravel
