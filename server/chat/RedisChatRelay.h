#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/strand.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "server/chat/ChatHub.h"
#include "server/chat/ChatRelay.h"
#include "server/redis/RedisClient.h"
#include "server/redis/RedisSubscriber.h"

namespace tiravel::server {

// Presence and private messages between the processes of a service, through Redis. A user's presence is
// a hash (the process that holds it, its visible status); the processes that follow a user are a set;
// each process listens on a channel of its own, where the others publish the status changes of the
// users it follows, the private messages for the users it holds, and word that one of them connected
// to another process. The round trips run one after the
// other on the blocking work pool, so that a user's announcements keep their order. Whenever the relay
// listens again after losing Redis, the hub says again whom it holds and follows.
class RedisChatRelay final : public ChatRelay {
  public:
    RedisChatRelay(RedisClient& redis, boost::asio::any_io_executor blockingWork, ChatHub& hub);

    void Claim(const std::string& userId, int status) override;
    void Announce(const std::string& userId, int status) override;
    void Leave(const std::string& userId) override;
    void Watch(const std::string& userId) override;
    void Unwatch(const std::string& userId) override;
    void Deliver(const std::string& target, std::string push,
                 std::function<void(bool delivered)> done) override;

  private:
    // Runs `work` after the round trips asked for before; a Redis that fails it a few times over is
    // logged and skipped.
    void Later(std::string what, std::function<void()> work);
    void OnMessage(std::string_view message);

    RedisClient& redis;
    ChatHub& hub;
    const std::string processId;
    boost::asio::strand<boost::asio::any_io_executor> strand;
    std::unique_ptr<RedisSubscriber> subscriber;
};

}  // namespace tiravel::server
