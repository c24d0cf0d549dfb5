#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "server/Session.h"
#include "wire/WireNames.h"

namespace tiravel::server {

namespace ChatStatus = wire::ChatStatus;

// What the chat service knows of one user id: the connection it is on (none while offline), its status,
// whom it follows, its channels, and who follows it. Touched only on the strand of the user's shard.
struct ChatUser {
    std::shared_ptr<Session> session;
    int status = ChatStatus::kOffline;
    std::set<std::string> friends;
    std::set<std::string> channels;
    // Followers and the connection each of them followed from.
    std::map<std::string, std::shared_ptr<Session>> followers;

    bool IsOn(std::uint64_t connectionId) const {
        return session != nullptr && session->ConnectionId() == connectionId;
    }
    // What followers see: an invisible user looks offline.
    int VisibleStatus() const {
        return session == nullptr || status == ChatStatus::kInvisible ? ChatStatus::kOffline : status;
    }
    bool Forgettable() const { return session == nullptr && followers.empty(); }
};

}  // namespace tiravel::server
