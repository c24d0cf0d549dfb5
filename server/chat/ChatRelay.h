#pragma once

#include <functional>
#include <string>

namespace tiravel::server {

// How the chat hub of one process reaches the users that other processes of the service hold. Every
// call returns at once; its work, and `delivered`, come later from another thread. What the other
// processes send back reaches the hub through ChatHub::OnRemoteStatus, OnRemoteMessage and OnReplaced.
class ChatRelay {
  public:
    virtual ~ChatRelay() = default;

    // A user has connected to this process and shows `status`: a connection of his to another process
    // is replaced (ChatHub::OnReplaced there).
    virtual void Claim(const std::string& userId, int status) = 0;
    // A user this process holds now shows `status` to its followers (kOffline while invisible).
    virtual void Announce(const std::string& userId, int status) = 0;
    // The user has left this process.
    virtual void Leave(const std::string& userId) = 0;
    // This process has followers of `userId` from now on: its status changes elsewhere are sent here,
    // and so is its status now, when another process holds it.
    virtual void Watch(const std::string& userId) = 0;
    virtual void Unwatch(const std::string& userId) = 0;
    // Hands the private message `push` to the process that holds `target`; false when none does.
    virtual void Deliver(const std::string& target, std::string push,
                         std::function<void(bool delivered)> done) = 0;
};

}  // namespace tiravel::server
