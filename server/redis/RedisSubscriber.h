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
// meanwhile is lost, as pub/sub goes. Each time it listens (again), `onListening` runs, so that its owner
// can tell Redis again what a Redis that restarted has lost. The destructor stops the thread.
class RedisSubscriber {
  public:
    using OnMessage = std::function<void(std::string_view message)>;

    RedisSubscriber(RedisAddress address, std::string channel, OnMessage onMessage,
                    std::function<void()> onListening);
    ~RedisSubscriber();
    RedisSubscriber(const RedisSubscriber&) = delete;
    RedisSubscriber& operator=(const RedisSubscriber&) = delete;

  private:
    void Run();
    // Until the connection breaks or the subscriber stops.
    void ListenOnce();
    // Waits before dialling again; false when the subscriber stops meanwhile.
    bool PauseBeforeRedial();
    // A warning for the first failure of a run, quieter lines for the redials after it.
    void Complain(const std::string& what);

    const RedisAddress address;
    const std::string channel;
    const OnMessage onMessage;
    const std::function<void()> onListening;
    std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;    // under `mutex`
    int socket = -1;          // under `mutex`: the connection's, so that stopping can wake its read
    bool complained = false;  // on the subscriber's thread
    std::thread thread;
};

}  // namespace tiravel::server
