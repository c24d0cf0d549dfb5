#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/redis/RedisAddress.h"

namespace tiravel::server {

// One answer of Redis: nothing (nil), a whole number, a text (a bulk string or a status such as "OK")
// or a list of answers.
struct RedisReply {
    enum class Kind { Nil, Integer, Text, List };
    Kind kind = Kind::Nil;
    long long integer = 0;
    std::string text;
    std::vector<RedisReply> list;

    bool IsNil() const { return kind == Kind::Nil; }
};

// A command that did not get its answer: no connection, a timeout, a broken connection, or an error
// reply of Redis itself (a script's own error included).
class RedisError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A Lua script run with EVALSHA: Redis runs it as one step, nothing else in between. Its name labels
// its latency in /metrics.
class RedisScript {
  public:
    RedisScript(std::string name, std::string source);
    const std::string& Name() const { return name; }
    const std::string& Source() const { return source; }
    const std::string& Sha1() const { return sha1; }

  private:
    std::string name;
    std::string source;
    std::string sha1;  // hex, as EVALSHA takes it
};

// The server's way to Redis: a small pool of blocking hiredis connections, shared by every thread.
// A call blocks for one round trip (bounded by the timeout), so it belongs on the blocking work pool,
// never on a network event loop. A broken connection is dropped and the next call dials again, so
// Redis coming back needs nothing from the caller. Every call is timed into /metrics
// ("tiravel_redis_duration_seconds", by command or script name).
class RedisClient {
  public:
    struct Options {
        std::size_t connections = 8;             // at most this many round trips at once
        std::chrono::milliseconds timeout{500};  // to connect, and for each answer
    };

    explicit RedisClient(RedisAddress address);
    RedisClient(RedisAddress address, Options options);
    ~RedisClient();
    RedisClient(const RedisClient&) = delete;
    RedisClient& operator=(const RedisClient&) = delete;

    const RedisAddress& Address() const { return address; }

    // Sends one command, its words as they are (binary safe); throws RedisError.
    RedisReply Command(const std::vector<std::string>& words);
    // Runs a script on those keys and arguments; throws RedisError.
    RedisReply Run(const RedisScript& script, const std::vector<std::string>& keys,
                   const std::vector<std::string>& arguments);
    // One PING; false (and a warning logged) when it fails.
    bool Answers();

  private:
    class Connection;

    RedisReply Send(const std::vector<std::string>& words, const std::string& metricName);
    std::unique_ptr<Connection> Borrow();
    void GiveBack(std::unique_ptr<Connection> connection, bool broken);

    const RedisAddress address;
    const Options options;
    std::mutex mutex;
    std::condition_variable returned;
    std::vector<std::unique_ptr<Connection>> idle;  // under `mutex`
    std::size_t lent = 0;                           // under `mutex`
};

}  // namespace tiravel::server
