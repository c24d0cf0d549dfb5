/*
 * Keeps one thread subscribed to a Redis channel and passes what arrives to the owner's callbacks.
 * The thread alternates between ListenOnce, which dials, authenticates, subscribes and reads until
 * the connection ends, and a pause that a stop cuts short. `mutex` guards the stop flag and the
 * socket number, the two things the destructor shares with the thread.
 */
#include "server/redis/RedisSubscriber.h"

#include <hiredis/hiredis.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <vector>

namespace tiravel::server {

namespace {

// Must stay below one second: ListenOnce puts the whole value into the microseconds field of a
// timeval, here 500 * 1000 = 500000.
constexpr std::chrono::milliseconds kConnectTimeout{500};
constexpr std::chrono::milliseconds kRedialPause{500};

struct FreeContext {
    void operator()(redisContext* context) const { redisFree(context); }
};
using Context = std::unique_ptr<redisContext, FreeContext>;
using Reply = std::unique_ptr<redisReply, decltype(&freeReplyObject)>;

// Lengths go along with the pointers, so a word may hold spaces or zero bytes. The pointers borrow
// from `words`, which outlives the call. The reply is null when the connection failed.
Reply Command(redisContext& context, const std::vector<std::string>& words) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const std::string& word : words) {
        argv.push_back(word.data());
        lengths.push_back(word.size());
    }
    return Reply(static_cast<redisReply*>(
                     redisCommandArgv(&context, static_cast<int>(argv.size()), argv.data(), lengths.data())),
                 &freeReplyObject);
}

bool Failed(const Reply& reply) {
    return reply == nullptr || reply->type == REDIS_REPLY_ERROR;
}

// A published message: ["message", channel, payload].
bool IsMessage(const redisReply& reply) {
    // Redis confirms a subscription with a three-element array too, but that one starts with
    // "subscribe" and ends in a number. The element count is tested first because the later tests
    // index into the array.
    return reply.type == REDIS_REPLY_ARRAY && reply.elements == 3 &&
           reply.element[0]->type == REDIS_REPLY_STRING &&
           std::string_view(reply.element[0]->str, reply.element[0]->len) == "message" &&
           reply.element[2]->type == REDIS_REPLY_STRING;
}

}  // namespace

RedisSubscriber::RedisSubscriber(RedisAddress address, std::string channel, OnMessage onMessage,
                                 std::function<void()> onListening)
    : address(std::move(address)),
      channel(std::move(channel)),
      onMessage(std::move(onMessage)),
      onListening(std::move(onListening)) {
    // Started last, when the members the thread reads are set. The callbacks may run before the
    // constructor has returned to the owner.
    thread = std::thread([this] { Run(); });
}

RedisSubscriber::~RedisSubscriber() {
    {
        // Under one lock, either this sees the thread's socket and shuts it down, or the thread
        // sees `stopping` before it publishes a socket. The join then waits for a running
        // callback, so a callback must not destroy its own subscriber.
        const std::lock_guard lock(mutex);
        stopping = true;
        if (socket >= 0) {
            ::shutdown(socket, SHUT_RDWR);  // ends the blocking read
        }
    }
    stopped.notify_all();
    thread.join();
}

void RedisSubscriber::Run() {
    do {
        ListenOnce();
    } while (PauseBeforeRedial());
}

bool RedisSubscriber::PauseBeforeRedial() {
    std::unique_lock lock(mutex);
    // wait_for answers the predicate's value, so a stop gives false and a full pause gives true.
    // The predicate also catches a stop made before the wait began.
    return !stopped.wait_for(lock, kRedialPause, [this] { return stopping; });
}

void RedisSubscriber::Complain(const std::string& what) {
    if (complained) {
        spdlog::debug("redis: {} (still)", what);
    } else {
        spdlog::warn("redis: {}; dialling again every {} ms", what, kRedialPause.count());
        complained = true;
    }
}

void RedisSubscriber::ListenOnce() {
    const timeval connectTimeout{0, static_cast<suseconds_t>(kConnectTimeout.count() * 1000)};
    Context context(redisConnectWithTimeout(address.host.c_str(), address.port, connectTimeout));
    // A null context means hiredis could not allocate one; other failures are reported in `err`.
    if (context == nullptr || context->err != 0) {
        Complain("cannot listen on " + channel + ": " + (context ? context->errstr : "out of memory"));
        return;
    }
    redisSetTimeout(context.get(), timeval{0, 0});  // a subscriber waits for as long as it takes
    if (!address.password.empty()) {
        std::vector<std::string> auth = {"AUTH"};
        if (!address.user.empty()) {
            auth.push_back(address.user);
        }
        auth.push_back(address.password);
        if (Failed(Command(*context, auth))) {
            Complain("cannot listen on " + channel + ": AUTH refused");
            return;
        }
    }
    {
        const std::lock_guard lock(mutex);
        if (stopping) {
            return;
        }
        socket = context->fd;
    }
    if (!Failed(Command(*context, {"SUBSCRIBE", channel}))) {
        if (complained) {
            spdlog::info("redis: listening on {} again", channel);
            complained = false;
        }
        // Runs after Redis has accepted the subscription, so messages published because of this
        // call are not missed: they wait on the connection until the loop below reads them.
        onListening();
        void* raw = nullptr;
        while (redisGetReply(context.get(), &raw) == REDIS_OK) {
            const Reply reply(static_cast<redisReply*>(raw), &freeReplyObject);
            if (IsMessage(*reply)) {
                // The view points into `reply`, which is freed at the end of this pass; a callback
                // that keeps the message must copy it.
                onMessage(std::string_view(reply->element[2]->str, reply->element[2]->len));
            }
        }
    }
    // The socket number is cleared before `context` closes it on return. Otherwise the destructor
    // could shut down a number the system has since given to another connection.
    const std::lock_guard lock(mutex);
    socket = -1;
    if (!stopping) {
        Complain("stopped listening on " + channel + ": " + context->errstr);
    }
}

}  // namespace tiravel::server
