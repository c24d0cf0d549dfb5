#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/server/TestDatabase.h"

namespace tiravel::server::testing {

// A throwaway redis-server child process on a free loopback port, keeping nothing on disk. Stop,
// Pause (SIGSTOP) and Resume let a test take Redis away from the code under test.
class RedisServer {
  public:
    RedisServer();
    ~RedisServer();
    RedisServer(const RedisServer&) = delete;
    RedisServer& operator=(const RedisServer&) = delete;

    std::uint16_t Port() const { return port; }
    std::string Url() const { return "redis://127.0.0.1:" + std::to_string(port); }

    void Stop();
    // Starts it again on the same port, empty.
    void Restart();
    void Pause() const;
    void Resume() const;

  private:
    void Launch();

    TemporaryDirectory directory;
    std::uint16_t port = 0;
    pid_t pid = 0;
};

}  // namespace tiravel::server::testing
