// Everything another player controls, through the game's own decoders: room events, room properties,
// records and chat messages. The first byte picks what the rest is read as.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "online/BackendManager.h"
#include "online/RoomData.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace {

using namespace tiravel;

constexpr int kSeats = 4;
constexpr int kAvatars = 12;

// Splits `text` at `separator` into at most `limit` parts; the last keeps the rest.
std::vector<std::string> Parts(std::string_view text, char separator, std::size_t limit) {
    std::vector<std::string> parts;
    while (parts.size() + 1 < limit) {
        const std::size_t end = text.find(separator);
        if (end == std::string_view::npos) {
            break;
        }
        parts.emplace_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    parts.emplace_back(text);
    return parts;
}

void DecodeEvent(std::string_view data) {
    // An integer content when the text is a number, a string content otherwise, and no content when empty.
    std::vector<EventContent> contents{std::string(data), std::monostate{}};
    if (const auto number = ParseDecimal(data)) {
        contents.emplace_back(static_cast<std::int32_t>(*number));
    }
    for (const EventContent& content : contents) {
        for (int seats = 1; seats <= kSeats; ++seats) {
            (void)DiceRollEvent::Decode(content, seats);
            (void)PawnMoveEvent::Decode(content, seats);
            (void)PawnRemoveEvent::Decode(content, seats);
            (void)NextPlayerTurnEvent::Decode(content, seats);
            (void)BoardDigestEvent::Decode(content, seats);
        }
        (void)ChatMessageEvent::Decode(content);
        (void)ChatEmojiEvent::Decode(content);
        (void)AddFriendEvent::Decode(content);
        (void)FinishedGameEvent::Decode(content);
    }
}

// "key=value" lines; a value that reads as a number is an integer property.
void DecodeRoomProperties(std::string_view data, BackendManager& backend) {
    RoomProperties properties;
    for (const std::string& line : Parts(data, '\n', 64)) {
        const auto pair = Parts(line, '=', 2);
        if (pair.size() != 2) {
            continue;
        }
        if (const auto number = ParseDecimal(pair[1])) {
            properties[pair[0]] = static_cast<std::int32_t>(*number);
        } else {
            properties[pair[0]] = pair[1];
        }
    }
    const RoomSetup setup = ReadRoomSetup(properties);
    backend.extractBotMoves(setup.botMoves);
}

// "key=value" lines of a record.
void DecodeRecord(std::string_view data) {
    UserDataMap record;
    for (const std::string& line : Parts(data, '\n', 64)) {
        const auto pair = Parts(line, '=', 2);
        if (pair.size() == 2) {
            record[pair[0]].value = pair[1];
        }
    }
    const OpponentRecord seat = ReadOpponentRecord(record, kAvatars);
    if (seat.avatarIndex < 0 || seat.avatarIndex >= kAvatars) {
        __builtin_trap();
    }
}

void DecodeChat(std::string_view data) {
    if (const auto challenge = ParseChallenge(data)) {
        (void)IsTableStake(challenge->stake);
    }
}

BackendManager& Backend() {
    static Engine engine{EngineOptions{}};
    static BackendManager& backend = engine.CreateObject("BackendManager").AddComponent<BackendManager>();
    return backend;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const bool quiet = [] {
        Log::Logger().set_level(spdlog::level::off);
        return true;
    }();
    (void)quiet;
    if (size == 0) {
        return 0;
    }
    const std::string_view data(reinterpret_cast<const char*>(bytes + 1), size - 1);
    switch (bytes[0] % 4) {
        case 0:
            DecodeEvent(data);
            break;
        case 1:
            DecodeRoomProperties(data, Backend());
            break;
        case 2:
            DecodeRecord(data);
            break;
        default:
            DecodeChat(data);
            break;
    }
    return 0;
}
