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
    // What another process of the service says of the user while this one does not hold it.
    int remoteStatus = ChatStatus::kOffline;

    bool IsOn(std::uint64_t connectionId) const {
        return session != nullptr && session->ConnectionId() == connectionId;
    }
    // What followers see: an invisible user looks offline.
    int VisibleStatus() const {
        return session == nullptr || status == ChatStatus::kInvisible ? ChatStatus::kOffline : status;
    }
    // What this process's followers see: the user's own status here, or what another process says.
    int ShownStatus() const { return session != nullptr ? VisibleStatus() : remoteStatus; }
    bool Forgettable() const { return session == nullptr && followers.empty(); }
};

}  // namespace tiravel::server
