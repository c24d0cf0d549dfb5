#pragma once

#include <string>
#include <variant>
#include <vector>

#include "server/MessageCodec.h"
#include "server/chat/ChatLimits.h"

namespace tiravel::server {

struct ChatConnectCommand {
    std::string appId;
    std::string appVersion;
    std::string userId;
    std::string username;  // custom authentication parameter "username"
    std::string token;     // custom authentication parameter "Token"
};
struct SubscribeCommand {
    std::vector<std::string> channels;
};
struct UnsubscribeCommand {
    std::vector<std::string> channels;
};
struct SetStatusCommand {
    int status = 0;  // the standard numbers: 0 offline .. 6 playing
};
struct AddFriendsCommand {
    std::vector<std::string> userIds;
};
struct RemoveFriendsCommand {
    std::vector<std::string> userIds;
};
struct PrivateMessageCommand {
    std::string target;
    std::string message;
};
struct ChatPingCommand {};

using ChatCommand =
    std::variant<ChatConnectCommand, SubscribeCommand, UnsubscribeCommand, SetStatusCommand,
                 AddFriendsCommand, RemoveFriendsCommand, PrivateMessageCommand, ChatPingCommand>;

// Turns the arguments of a /chat request into a command, checking every type and bound. Throws
// ServiceError (UnknownOperation, InvalidArguments, DataLimitExceeded) for anything else.
ChatCommand DecodeChatCommand(const Request& request, const ChatLimits& limits);

}  // namespace tiravel::server
