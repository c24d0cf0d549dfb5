/*
 * Runs Redis commands and Lua scripts over a bounded pool of blocking connections. Command and Run
 * both go through RedisClient::Send, which borrows a connection, times the round trip and gives
 * the connection back whether or not the call succeeded. `lent` counts the places in use,
 * including one still being dialled, and `returned` wakes a caller waiting for a place. Failures
 * reach the caller as RedisError, except in Answers, which turns them into false.
 */
#include "server/redis/RedisClient.h"

#include <hiredis/hiredis.h>
#include <openssl/sha.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "server/Metrics.h"

namespace tiravel::server {

namespace {

timeval ToTimeval(std::chrono::milliseconds duration) {
    // Split because the microseconds part must stay below one million: 1500 ms becomes 1 s and
    // 500000 us.
    return timeval{static_cast<time_t>(duration.count() / 1000),
                   static_cast<suseconds_t>(duration.count() % 1000 * 1000)};
}

// Copies the whole reply, nested lists included, since hiredis's own is freed as soon as
// Connection::Send returns.
RedisReply Convert(const redisReply& reply) {
    RedisReply converted;
    switch (reply.type) {
        case REDIS_REPLY_INTEGER:
            converted.kind = RedisReply::Kind::Integer;
            converted.integer = reply.integer;
            break;
        case REDIS_REPLY_STRING:
        case REDIS_REPLY_STATUS:
            converted.kind = RedisReply::Kind::Text;
            // Taken by length, so a value with zero bytes in it arrives whole.
            converted.text.assign(reply.str, reply.len);
            break;
        case REDIS_REPLY_ARRAY:
            converted.kind = RedisReply::Kind::List;
            converted.list.reserve(reply.elements);
            for (std::size_t i = 0; i < reply.elements; ++i) {
                converted.list.push_back(Convert(*reply.element[i]));
            }
            break;
        default:
            break;  // nil
    }
    return converted;
}

std::string Lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

RedisScript::RedisScript(std::string name, std::string source)
    : name(std::move(name)), source(std::move(source)) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    // `this->` matters: the parameter of the same name has been moved from. The digest has to
    // cover exactly the bytes that EVAL later sends, or Redis would not find the script by it.
    SHA1(reinterpret_cast<const unsigned char*>(this->source.data()), this->source.size(), digest);
    char hex[2 * SHA_DIGEST_LENGTH + 1];
    for (int i = 0; i < SHA_DIGEST_LENGTH; ++i) {
        // Size 3 is two digits and the terminator, which the next round overwrites: byte 0x0a at i
        // = 1 puts "0a" at hex[2] and hex[3].
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    }
    sha1 = hex;
}

// One hiredis connection, set up (AUTH, SELECT) when dialled.
class RedisClient::Connection {
  public:
    Connection(const RedisAddress& address, std::chrono::milliseconds timeout)
        : context(redisConnectWithTimeout(address.host.c_str(), address.port, ToTimeval(timeout))) {
        if (context == nullptr) {
            throw RedisError("redis: out of memory for a connection");
        }
        // A failed connect still yields a context, with the reason in it. The member already owns
        // it, so throwing here or further down frees it.
        if (context->err != 0) {
            throw RedisError("redis: cannot connect to " + address.Redacted() + ": " + context->errstr);
        }
        // The connect timeout covers dialling alone; this one bounds each later command, AUTH and
        // SELECT included.
        redisSetTimeout(context.get(), ToTimeval(timeout));
        // AUTH goes before SELECT, because a server that asks for a password refuses other
        // commands until then. A user without a password sends no AUTH.
        if (!address.password.empty()) {
            std::vector<std::string> auth = {"AUTH"};
            if (!address.user.empty()) {
                auth.push_back(address.user);
            }
            auth.push_back(address.password);
            Send(auth);
        }
        if (address.database != 0) {
            Send({"SELECT", std::to_string(address.database)});
        }
    }

    // Throws RedisError; `Broken()` tells afterwards whether the connection is still usable.
    RedisReply Send(const std::vector<std::string>& words) {
        // Pointers and lengths refer into `words`, so nothing is copied or quoted, and spaces or
        // zero bytes in a word stay part of it.
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        argv.reserve(words.size());
        lengths.reserve(words.size());
        for (const std::string& word : words) {
            argv.push_back(word.data());
            lengths.push_back(word.size());
        }
        std::unique_ptr<redisReply, decltype(&freeReplyObject)> reply(
            static_cast<redisReply*>(
                redisCommandArgv(context.get(), static_cast<int>(argv.size()), argv.data(), lengths.data())),
            &freeReplyObject);
        // No reply means that the connection itself failed, and `err` stays set for Broken(). An
        // error reply, handled next, leaves `err` at 0, so that connection can be used again.
        if (reply == nullptr) {
            throw RedisError(std::string("redis: ") + (context->err != 0 ? context->errstr : "no answer"));
        }
        if (reply->type == REDIS_REPLY_ERROR) {
            throw RedisError("redis: " + std::string(reply->str, reply->len));
        }
        return Convert(*reply);
    }

    bool Broken() const { return context->err != 0; }

  private:
    struct Free {
        void operator()(redisContext* context) const { redisFree(context); }
    };
    std::unique_ptr<redisContext, Free> context;
};

RedisClient::RedisClient(RedisAddress address) : RedisClient(std::move(address), Options{}) {}

RedisClient::RedisClient(RedisAddress address, Options options)
    : address(std::move(address)), options(options) {}

// Defined here because destroying the idle list needs the complete Connection, which the header
// only declares.
RedisClient::~RedisClient() = default;

RedisReply RedisClient::Command(const std::vector<std::string>& words) {
    // Lowercased so that "GET" and "get" share one latency label.
    return Send(words, words.empty() ? "other" : Lowercase(words.front()));
}

// EVALSHA saves sending the script each time; a Redis that has not seen it yet (just started, or
// flushed its scripts) answers NOSCRIPT, and the script goes once in full.
RedisReply RedisClient::Run(const RedisScript& script, const std::vector<std::string>& keys,
                            const std::vector<std::string>& arguments) {
    // The key count tells Redis where KEYS ends and ARGV begins: one key and two arguments make
    // six words, the third being "1".
    std::vector<std::string> words = {"EVALSHA", script.Sha1(), std::to_string(keys.size())};
    words.insert(words.end(), keys.begin(), keys.end());
    words.insert(words.end(), arguments.begin(), arguments.end());
    try {
        return Send(words, script.Name());
    } catch (const RedisError& error) {
        // Only NOSCRIPT proves that the script did not run. After a timeout, say, it may have, and
        // sending it again could count or change something twice.
        if (std::string_view(error.what()).find("NOSCRIPT") == std::string_view::npos) {
            throw;
        }
    }
    // EVAL takes the same words after the first two, so only those change. It also leaves the
    // script cached in Redis for the next EVALSHA.
    words[0] = "EVAL";
    words[1] = script.Source();
    return Send(words, script.Name());
}

bool RedisClient::Answers() {
    try {
        return Command({"PING"}).text == "PONG";
    } catch (const RedisError& error) {
        spdlog::warn("redis check failed: {}", error.what());
        return false;
    }
}

RedisReply RedisClient::Send(const std::vector<std::string>& words, const std::string& metricName) {
    std::unique_ptr<Connection> connection;
    try {
        connection = Borrow();
    } catch (const RedisError&) {
        // Counted as unavailable when no connection could be set up, and below when one broke in
        // use; an error reply on a working connection is not.
        Metrics().errors.For("RedisUnavailable").Add();
        throw;
    }
    // Started after Borrow, so waiting for a place and dialling are not part of the latency.
    const LatencyTimer timer(Metrics().redisLatency.For(metricName));
    try {
        RedisReply reply = connection->Send(words);
        GiveBack(std::move(connection), false);
        return reply;
    } catch (const RedisError&) {
        // Asked before the move below empties the pointer. A connection that timed out counts as
        // broken: its late answer would otherwise be read as the reply to the next command.
        const bool broken = connection->Broken();
        if (broken) {
            Metrics().errors.For("RedisUnavailable").Add();
        }
        GiveBack(std::move(connection), broken);
        throw;
    }
}

// An idle connection, else a new one while fewer than the limit are out, else the first one returned.
std::unique_ptr<RedisClient::Connection> RedisClient::Borrow() {
    std::unique_lock lock(mutex);
    // Waits without a time limit, so options.connections must be at least 1.
    returned.wait(lock, [this] { return !idle.empty() || lent < options.connections; });
    // Counted before the lock is let go, so that callers dialling at the same time cannot exceed
    // the limit together.
    ++lent;
    if (!idle.empty()) {
        std::unique_ptr<Connection> connection = std::move(idle.back());
        idle.pop_back();
        return connection;
    }
    // Dialling may take the whole timeout; meanwhile others can borrow and return connections.
    lock.unlock();
    try {
        return std::make_unique<Connection>(address, options.timeout);
    } catch (...) {
        // Gives back the place counted above though there is no connection; otherwise each failed
        // dial would shrink the pool for good.
        GiveBack(nullptr, true);
        throw;
    }
}

void RedisClient::GiveBack(std::unique_ptr<Connection> connection, bool broken) {
    {
        const std::lock_guard lock(mutex);
        --lent;
        if (!broken && connection != nullptr) {
            idle.push_back(std::move(connection));
        }
    }
    // Also after a broken connection: the place is free again, and the waiter woken dials a new
    // one.
    returned.notify_one();
}

}  // namespace tiravel::server
