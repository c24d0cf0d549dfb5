/*
 * Turns the JSON arguments of a chat request into one typed command. A table maps each operation
 * name to a decoder, and the decoders build their commands from two shared readers, one for a
 * single string and one for a string array. Bad input leaves by a thrown ServiceError, so a
 * command is returned only once its arguments have passed their checks. The size bounds come
 * mostly from ChatLimits, with a few fixed in the decoders.
 */
#include "server/chat/ChatCommand.h"

#include "server/OperationTable.h"
#include "server/ServiceError.h"
#include "wire/WireNames.h"

namespace tiravel::server {

namespace {

using nlohmann::json;

// Builds the error without throwing it; the caller throws. The field name travels in the details
// as well as in the message.
ServiceError Invalid(const std::string& field, const std::string& message) {
    return ServiceError(ErrorCode::InvalidArguments, message, {{"field", field}});
}

std::string String(const json& args, const char* key, std::size_t maxLength,
                   ErrorCode tooLong = ErrorCode::InvalidArguments) {
    // On a value that is not an object, find returns end(), so such arguments are reported as a
    // missing field.
    const auto value = args.find(key);
    if (value == args.end() || !value->is_string() || value->get_ref<const std::string&>().empty()) {
        throw Invalid(key, std::string("\"") + key + "\" must be a non-empty string");
    }
    // size() counts bytes, so non-ASCII text reaches the limit with fewer characters. A length
    // equal to the limit passes.
    if (value->get_ref<const std::string&>().size() > maxLength) {
        throw ServiceError(tooLong, std::string("\"") + key + "\" is too long", {{"maxLength", maxLength}});
    }
    return value->get<std::string>();
}

std::vector<std::string> Strings(const json& args, const char* key, std::size_t maxLength,
                                 std::size_t maxCount) {
    const auto value = args.find(key);
    if (value == args.end() || !value->is_array()) {
        throw Invalid(key, std::string("\"") + key + "\" must be an array of strings");
    }
    // Checked before the loop so that an oversized array is refused without copying its entries.
    // An empty array passes and gives an empty list.
    if (value->size() > maxCount) {
        throw ServiceError(ErrorCode::DataLimitExceeded, std::string("too many entries in \"") + key + "\"",
                           {{"maxCount", maxCount}});
    }
    std::vector<std::string> strings;
    for (const json& item : *value) {
        if (!item.is_string() || item.get_ref<const std::string&>().empty() ||
            item.get_ref<const std::string&>().size() > maxLength) {
            // One bad entry rejects the whole list. An overlong entry is InvalidArguments here,
            // while too many entries is DataLimitExceeded. Duplicates are kept.
            throw Invalid(key, std::string("\"") + key + "\" holds non-empty strings of at most " +
                                   std::to_string(maxLength) + " characters");
        }
        strings.push_back(item.get<std::string>());
    }
    return strings;
}

ChatConnectCommand DecodeConnect(const json& args, const ChatLimits& limits) {
    const auto auth = args.find("auth");
    if (auth == args.end() || !auth->is_object()) {
        throw Invalid("auth", "\"auth\" must be an object with \"username\" and \"Token\"");
    }
    // The values fill ChatConnectCommand by position, so their order must match its fields. Braced
    // initializers run left to right, so the first bad field decides which error is sent.
    return {String(args, "appId", 64), String(args, "appVersion", 32),
            String(args, "userId", limits.maxUserIdLength), String(*auth, "username", limits.maxUserIdLength),
            String(*auth, "Token", 512)};
}

SetStatusCommand DecodeSetStatus(const json& args, const ChatLimits&) {
    const auto status = args.find("status");
    // The range is tested at 64 bits, before narrowing to int: 4294967297 would otherwise shrink
    // to 1 and pass. Unsigned values too big for int64_t turn negative and fail the first bound. A
    // float such as 3.0 is refused.
    if (status == args.end() || !status->is_number_integer() || status->get<std::int64_t>() < 0 ||
        status->get<std::int64_t>() > 6) {
        throw Invalid("status", "\"status\" must be one of the status numbers 0 to 6");
    }
    return {status->get<int>()};
}

// The table is built on the first call and shared afterwards; initialization of a local static is
// thread-safe, and the table is const.
const OperationDecoders<ChatCommand, ChatLimits>& Decoders() {
    static const OperationDecoders<ChatCommand, ChatLimits> decoders = {
        {std::string(wire::ChatOp::kConnect), DecodeConnect},
        {std::string(wire::ChatOp::kSubscribe),
         [](const json& args, const ChatLimits& limits) -> ChatCommand {
             return SubscribeCommand{
                 Strings(args, "channels", limits.maxChannelNameLength, limits.maxChannels)};
         }},
        {std::string(wire::ChatOp::kUnsubscribe),
         [](const json& args, const ChatLimits& limits) -> ChatCommand {
             return UnsubscribeCommand{
                 Strings(args, "channels", limits.maxChannelNameLength, limits.maxChannels)};
         }},
        {std::string(wire::ChatOp::kSetStatus), DecodeSetStatus},
        {std::string(wire::ChatOp::kAddFriends),
         [](const json& args, const ChatLimits& limits) -> ChatCommand {
             return AddFriendsCommand{
                 Strings(args, "userIds", limits.maxUserIdLength, limits.maxIdsPerRequest)};
         }},
        {std::string(wire::ChatOp::kRemoveFriends),
         [](const json& args, const ChatLimits& limits) -> ChatCommand {
             return RemoveFriendsCommand{
                 Strings(args, "userIds", limits.maxUserIdLength, limits.maxIdsPerRequest)};
         }},
        {std::string(wire::ChatOp::kSendPrivateMessage),
         [](const json& args, const ChatLimits& limits) -> ChatCommand {
             // Only the message passes its own error code: an overlong text gives
             // DataLimitExceeded, an overlong target the default InvalidArguments.
             return PrivateMessageCommand{
                 String(args, "target", limits.maxUserIdLength),
                 String(args, "message", limits.maxMessageLength, ErrorCode::DataLimitExceeded)};
         }},
        {std::string(wire::ChatOp::kPing),
         [](const json&, const ChatLimits&) -> ChatCommand { return ChatPingCommand{}; }},
    };
    return decoders;
}

}  // namespace

ChatCommand DecodeChatCommand(const Request& request, const ChatLimits& limits) {
    return DecodeOperation(Decoders(), request, limits);
}

}  // namespace tiravel::server
