#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "server/redis/RedisAddress.h"

namespace tiravel::server {

// Listens on one Redis pub/sub channel, on a thread and a connection of its own, and hands each message
// to `onMessage` on that thread. A lost connection is dialled again after a pause; what was published
// meanwhile is lost, as pub/sub goes. The destructor stops the thread.
class RedisSubscriber {
  public:
    using OnMessage = std::function<void(std::string_view message)>;

    RedisSubscriber(RedisAddress address, std::string channel, OnMessage onMessage);
    ~RedisSubscriber();
    RedisSubscriber(const RedisSubscriber&) = delete;
    RedisSubscriber& operator=(const RedisSubscriber&) = delete;

  private:
    void Run();
    // Until the connection breaks or the subscriber stops.
    void ListenOnce();
    // Waits before dialling again; false when the subscriber stops meanwhile.
    bool PauseBeforeRedial();

    const RedisAddress address;
    const std::string channel;
    const OnMessage onMessage;
    std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;  // under `mutex`
    int socket = -1;        // under `mutex`: the connection's, so that stopping can wake its read
    std::thread thread;
};

}  // namespace tiravel::server
