#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "server/Session.h"

namespace tiravel::server {

// The standard status numbers of the chat service.
namespace ChatStatus {
inline constexpr int Offline = 0;
inline constexpr int Invisible = 1;
inline constexpr int Online = 2;
inline constexpr int Playing = 6;
}  // namespace ChatStatus

// What the chat service knows of one user id: the connection it is on (none while offline), its status,
// whom it follows, its channels, and who follows it. Touched only on the strand of the user's shard.
struct ChatUser {
    std::shared_ptr<Session> session;
    int status = ChatStatus::Offline;
    std::set<std::string> friends;
    std::set<std::string> channels;
    // Followers and the connection each of them followed from.
    std::map<std::string, std::shared_ptr<Session>> followers;

    bool IsOn(std::uint64_t connectionId) const {
        return session != nullptr && session->ConnectionId() == connectionId;
    }
    // What followers see: an invisible user looks offline.
    int VisibleStatus() const {
        return session == nullptr || status == ChatStatus::Invisible ? ChatStatus::Offline : status;
    }
    bool Forgettable() const { return session == nullptr && followers.empty(); }
};

}  // namespace tiravel::server
