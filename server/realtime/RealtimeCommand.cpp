/*
 * Turns the JSON arguments of a request into one typed command, or throws a ServiceError. A table
 * maps the operation name to a decoder, and the decoders are built from small readers that check
 * type and range and name the offending field in the error. Relayed events also have a short path,
 * ReadPlainRaiseEvent, which picks the code and text straight out of the raw argument text and
 * gives up with nullopt on the slightest deviation, so that the full decoder has the last word on
 * what is valid.
 */
#include "server/realtime/RealtimeCommand.h"

#include <algorithm>
#include <limits>

#include "server/OperationTable.h"
#include "server/ServiceError.h"
#include "server/realtime/RealtimeJson.h"
#include "wire/WireNames.h"

namespace tiravel::server {

namespace {

using nlohmann::json;

// Builds the error without throwing it; the callers throw. The field name travels in the details
// beside the message.
ServiceError Invalid(const std::string& field, const std::string& message) {
    return ServiceError(ErrorCode::InvalidArguments, message, {{"field", field}});
}

// An explicit JSON null counts as absent, so {"name":null} reads the same as {}. The pointer
// returned points into args and is good only as long as args is.
const json* Find(const json& args, const char* key) {
    const auto found = args.find(key);
    return found == args.end() || found->is_null() ? nullptr : &*found;
}

// The length is counted in bytes of UTF-8, so "é" counts as two. Required means present and not
// null: an empty string passes, and a caller that cannot use one has to check for it, as
// RealtimePeer::Connect does for the user id.
std::string String(const json& args, const char* key, std::size_t maxLength, bool required = true) {
    const json* value = Find(args, key);
    if (value == nullptr) {
        if (required) {
            throw Invalid(key, std::string("\"") + key + "\" is required");
        }
        return {};
    }
    if (!value->is_string() || value->get_ref<const std::string&>().size() > maxLength) {
        throw Invalid(key, std::string("\"") + key + "\" must be a string of at most " +
                               std::to_string(maxLength) + " characters");
    }
    return value->get<std::string>();
}

// Keeps three answers apart: true, false and not given. Callers decide whether a missing value
// gets a default, stays unset or is refused.
std::optional<bool> OptionalBool(const json& args, const char* key) {
    const json* value = Find(args, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        throw Invalid(key, std::string("\"") + key + "\" must be true or false");
    }
    return value->get<bool>();
}

std::int64_t Integer(const json& args, const char* key, std::int64_t low, std::int64_t high) {
    const json* value = Find(args, key);
    // Large unsigned values are compared before the conversion to a signed type. Otherwise
    // 18446744073709551615 would turn into -1 and pass a range that reaches below zero, such as
    // the one for event content. The cast of high needs it to be non-negative. A number written as
    // 4.0 is a float to the JSON library and is refused.
    if (value == nullptr || !value->is_number_integer() ||
        (value->is_number_unsigned() && value->get<std::uint64_t>() > static_cast<std::uint64_t>(high)) ||
        value->get<std::int64_t>() < low || value->get<std::int64_t>() > high) {
        throw Invalid(key, std::string("\"") + key + "\" must be an integer from " + std::to_string(low) +
                               " to " + std::to_string(high));
    }
    return value->get<std::int64_t>();
}

RoomProperties OptionalProperties(const json& args, const char* key, const RealtimeLimits& limits) {
    const json* value = Find(args, key);
    return value == nullptr ? RoomProperties{} : PropertiesFromJson(*value, limits);
}

ConnectCommand DecodeConnect(const json& args, const RealtimeLimits& limits) {
    const json* auth = Find(args, "auth");
    if (auth == nullptr || !auth->is_object()) {
        throw Invalid("auth", "\"auth\" must be an object with \"username\" and \"Token\"");
    }
    // The values fill ConnectCommand by position, so their order must follow its fields. Braces
    // evaluate from left to right, so with several bad arguments the leftmost one is reported.
    return {String(args, "appId", 64), String(args, "gameVersion", 32),
            String(args, "userId", limits.maxUserIdLength), String(*auth, "username", limits.maxUserIdLength),
            String(*auth, "Token", 512)};
}

RoomOptions DecodeRoomOptions(const json& args, const RealtimeLimits& limits) {
    RoomOptions options;
    // The range check comes before the cast, and its upper bound is itself an int, so the cast
    // loses nothing. With the default limits 16 passes, while 0 and 17 are refused.
    options.maxPlayers = static_cast<int>(Integer(args, "maxPlayers", 1, limits.maxPlayersPerRoom));
    options.isVisible = OptionalBool(args, "isVisible").value_or(true);
    options.isOpen = OptionalBool(args, "isOpen").value_or(true);
    options.customProperties = OptionalProperties(args, "customProperties", limits);
    if (const json* keys = Find(args, "lobbyProperties")) {
        if (!keys->is_array() || keys->size() > limits.maxProperties) {
            throw Invalid("lobbyProperties", "\"lobbyProperties\" must be an array of at most " +
                                                 std::to_string(limits.maxProperties) + " keys");
        }
        // The keys are checked for form only: one that is repeated, or that customProperties does
        // not hold, is taken over as it is.
        for (const json& key : *keys) {
            if (!key.is_string() || key.get_ref<const std::string&>().empty() ||
                key.get_ref<const std::string&>().size() > limits.maxPropertyKeyLength) {
                throw Invalid("lobbyProperties", "\"lobbyProperties\" holds property keys");
            }
            options.lobbyProperties.push_back(key.get<std::string>());
        }
    }
    return options;
}

CreateRoomCommand DecodeCreateRoom(const json& args, const RealtimeLimits& limits) {
    // The name is optional here: a missing, null or empty one ends up as the empty string, which
    // leaves the naming to the server.
    return {String(args, "name", limits.maxRoomNameLength, false), DecodeRoomOptions(args, limits)};
}

JoinOrCreateRoomCommand DecodeJoinOrCreateRoom(const json& args, const RealtimeLimits& limits) {
    if (Find(args, "name") != nullptr) {
        throw Invalid("name", "joinOrCreateRoom opens rooms the server names: no \"name\"");
    }
    JoinOrCreateRoomCommand command{OptionalProperties(args, "expectedProperties", limits),
                                    DecodeRoomOptions(args, limits)};
    // The room opened must be one that the next search can find.
    if (!command.options.isOpen || !command.options.isVisible) {
        throw Invalid("isOpen", "joinOrCreateRoom opens rooms open and visible");
    }
    // Values must match in type as well as content: an expected 100 is not met by "100". With no
    // expected properties the loop has nothing to check and the command passes.
    for (const auto& [key, value] : command.expectedProperties) {
        const auto found = command.options.customProperties.find(key);
        if (found == command.options.customProperties.end() || found->second != value) {
            throw Invalid("customProperties", "\"customProperties\" must hold every expected property");
        }
    }
    return command;
}

// Missing or null content leaves the command's content at its default. A string is bounded by
// length, and whatever else is sent goes through Integer, which refuses floats, booleans, arrays
// and objects as well as integers outside 32 bits.
RaiseEventCommand DecodeRaiseEvent(const json& args, const RealtimeLimits& limits) {
    RaiseEventCommand command;
    command.code = static_cast<std::uint8_t>(Integer(args, "code", 0, 255));
    if (const json* content = Find(args, "content")) {
        if (content->is_string()) {
            // An overlong text is reported as DataLimitExceeded together with the limit, unlike a
            // value of the wrong type, which is InvalidArguments.
            if (content->get_ref<const std::string&>().size() > limits.maxEventStringLength) {
                throw ServiceError(ErrorCode::DataLimitExceeded, "event content too long",
                                   {{"maxLength", limits.maxEventStringLength}});
            }
            command.content = content->get<std::string>();
        } else {
            command.content =
                static_cast<std::int32_t>(Integer(args, "content", std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max()));
        }
    }
    return command;
}

SetBackgroundTimeoutCommand DecodeBackgroundTimeout(const json& args, const RealtimeLimits& limits) {
    const json* seconds = Find(args, "seconds");
    const double most = static_cast<double>(limits.maxBackgroundTimeout.count());
    // Fractions are allowed, so the comparison is made in double. The upper bound is what keeps
    // the later conversion to milliseconds in range: with the default limit it gives at most
    // 600000.
    if (seconds == nullptr || !seconds->is_number() || seconds->get<double>() < 0 ||
        seconds->get<double>() > most) {
        throw Invalid("seconds", "\"seconds\" must be a number from 0 to " +
                                     std::to_string(limits.maxBackgroundTimeout.count()));
    }
    return {seconds->get<double>()};
}

const OperationDecoders<RealtimeCommand, RealtimeLimits>& Decoders() {
    // Built once, on the first call, and shared from then on. A new operation needs an entry here,
    // a type in the RealtimeCommand variant and a handler in the visit of RealtimePeer::Handle,
    // which does not compile while one of the variant's types has no handler.
    static const OperationDecoders<RealtimeCommand, RealtimeLimits> decoders = {
        {std::string(wire::RealtimeOp::kConnect), DecodeConnect},
        {std::string(wire::RealtimeOp::kJoinLobby),
         [](const json&, const RealtimeLimits&) -> RealtimeCommand { return JoinLobbyCommand{}; }},
        {std::string(wire::RealtimeOp::kLeaveLobby),
         [](const json&, const RealtimeLimits&) -> RealtimeCommand { return LeaveLobbyCommand{}; }},
        {std::string(wire::RealtimeOp::kCreateRoom), DecodeCreateRoom},
        {std::string(wire::RealtimeOp::kRejoinMatch),
         [](const json& args, const RealtimeLimits& limits) -> RealtimeCommand {
             return RejoinMatchCommand{String(args, "matchId", limits.maxRoomNameLength)};
         }},
        {std::string(wire::RealtimeOp::kWatchMatch),
         [](const json& args, const RealtimeLimits& limits) -> RealtimeCommand {
             return WatchMatchCommand{String(args, "userId", limits.maxRoomNameLength)};
         }},
        {std::string(wire::RealtimeOp::kJoinRoom),
         [](const json& args, const RealtimeLimits& limits) -> RealtimeCommand {
             return JoinRoomCommand{String(args, "name", limits.maxRoomNameLength)};
         }},
        {std::string(wire::RealtimeOp::kJoinRandomRoom),
         [](const json& args, const RealtimeLimits& limits) -> RealtimeCommand {
             return JoinRandomRoomCommand{OptionalProperties(args, "expectedProperties", limits)};
         }},
        {std::string(wire::RealtimeOp::kJoinOrCreateRoom), DecodeJoinOrCreateRoom},
        {std::string(wire::RealtimeOp::kLeaveRoom),
         [](const json&, const RealtimeLimits&) -> RealtimeCommand { return LeaveRoomCommand{}; }},
        {std::string(wire::RealtimeOp::kSetRoomProperties),
         [](const json& args, const RealtimeLimits& limits) -> RealtimeCommand {
             // Presence is tested first because OptionalProperties would turn a missing object
             // into an empty set. An empty object that was really sent passes.
             if (Find(args, "properties") == nullptr) {
                 throw Invalid("properties", "\"properties\" is required");
             }
             return SetRoomPropertiesCommand{OptionalProperties(args, "properties", limits)};
         }},
        {std::string(wire::RealtimeOp::kSetRoomFlags),
         [](const json& args, const RealtimeLimits&) -> RealtimeCommand {
             // Either flag may be missing; the empty optional lets the room tell "not given" from
             // false.
             return SetRoomFlagsCommand{OptionalBool(args, "isOpen"), OptionalBool(args, "isVisible")};
         }},
        {std::string(wire::RealtimeOp::kRaiseEvent), DecodeRaiseEvent},
        {std::string(wire::RealtimeOp::kSetBackgroundTimeout), DecodeBackgroundTimeout},
        {std::string(wire::RealtimeOp::kSetPaused),
         [](const json& args, const RealtimeLimits&) -> RealtimeCommand {
             const auto paused = OptionalBool(args, "paused");
             // There is no sensible default for this one, so a missing value is refused instead of
             // being read as false.
             if (!paused) {
                 throw Invalid("paused", "\"paused\" is required");
             }
             return SetPausedCommand{*paused};
         }},
        {std::string(wire::RealtimeOp::kPing),
         [](const json&, const RealtimeLimits&) -> RealtimeCommand { return PingCommand{}; }},
    };
    return decoders;
}

}  // namespace

RealtimeCommand DecodeRealtimeCommand(const Request& request, const RealtimeLimits& limits) {
    return DecodeOperation(Decoders(), request, limits);
}

// Matches the fixed text at both ends and then walks the middle. For {"code":7,"content":"hi"}, 25
// characters long, the digits start at 8, the content key at 9 and the text at 21; taking off the
// two closing characters leaves 2, which is "hi".
std::optional<RaiseEventCommand> ReadPlainRaiseEvent(std::string_view args, const RealtimeLimits& limits) {
    constexpr std::string_view kCodeKey = R"({"code":)";
    constexpr std::string_view kContentKey = R"(,"content":")";
    constexpr std::string_view kEnd = R"("})";
    constexpr std::size_t kMostCodeDigits = 3;
    if (!args.starts_with(kCodeKey) || !args.ends_with(kEnd)) {
        return std::nullopt;
    }
    std::size_t at = kCodeKey.size();
    unsigned code = 0;
    // Reading at most three digits keeps the sum at 999 or less, so it cannot overflow. A fourth
    // digit is left standing where the content key should begin and fails the comparison below.
    while (at < args.size() && args[at] >= '0' && args[at] <= '9' && at - kCodeKey.size() < kMostCodeDigits) {
        code = code * 10 + static_cast<unsigned>(args[at++] - '0');
    }
    const std::size_t digits = at - kCodeKey.size();
    // JSON has no leading zeros, so "07" goes to the full decoder while a single "0" is accepted.
    // Codes from 256 to 999 also end here, before the cast to eight bits could cut them.
    if (digits == 0 || (digits > 1 && args[kCodeKey.size()] == '0') || code > 255 ||
        args.substr(at, kContentKey.size()) != kContentKey) {
        return std::nullopt;
    }
    at += kContentKey.size();
    // The content key ends with a quote and the closing text begins with one. In
    // {"code":5,"content":"} a single quote would serve as both: the text would start at 21 but
    // end at 20, and the length computed below would wrap around.
    if (at > args.size() - kEnd.size()) {
        return std::nullopt;
    }
    const std::string_view content = args.substr(at, args.size() - kEnd.size() - at);
    // A quote inside the text would mean that the string ended earlier and more members follow,
    // and a backslash would need decoding. Both cases are left to the JSON parser.
    if (!IsPlainJsonText(content) || content.size() > limits.maxEventStringLength) {
        return std::nullopt;
    }
    return RaiseEventCommand{static_cast<std::uint8_t>(code), std::string(content)};
}

}  // namespace tiravel::server
