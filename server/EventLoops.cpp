/*
 * Runs a fixed set of io_contexts, one thread for each, and finds the loop behind an executor. A
 * loop enters a shared registry when it is built and leaves it when destroyed, which is what lets
 * Of work from any thread.
 */
#include "server/EventLoops.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace tiravel::server {

namespace net = boost::asio;

namespace {

struct LoopRegistry {
    std::mutex mutex;
    std::unordered_map<const net::io_context*, EventLoop*> loops;
};

// Built on first use, which C++ makes thread-safe for a local static.
LoopRegistry& Registry() {
    static LoopRegistry registry;
    return registry;
}

}  // namespace

// A concurrency hint of one: the loop's own posts skip the shared queue and its lock.
EventLoop::EventLoop() : io(1), heartbeats(io) {
    const std::lock_guard lock(Registry().mutex);
    Registry().loops.emplace(&io, this);
}

EventLoop::~EventLoop() {
    const std::lock_guard lock(Registry().mutex);
    Registry().loops.erase(&io);
}

EventLoop* EventLoop::Of(const net::any_io_executor& executor) {
    // Null when the executor wraps some other type, such as a strand.
    const auto* context = executor.target<net::io_context::executor_type>();
    if (context == nullptr) {
        return nullptr;
    }
    const std::lock_guard lock(Registry().mutex);
    const auto found = Registry().loops.find(&context->context());
    return found == Registry().loops.end() ? nullptr : found->second;
}

void EventLoop::Start() {
    // Without this guard run() would return, and the thread end, as soon as no work was left; it
    // must exist before the thread starts.
    keepRunning.emplace(io.get_executor());
    heartbeats.Start();
    thread = std::thread([this] { io.run(); });
}

void EventLoop::StopHeartbeats() {
    heartbeats.Stop();
}

void EventLoop::Stop() {
    keepRunning.reset();
    io.stop();
}

void EventLoop::Join() {
    if (thread.joinable()) {
        thread.join();
    }
}

EventLoops::EventLoops(unsigned count) {
    // A count of zero still makes one loop, which First() and the modulo in Next() rely on.
    for (unsigned i = 0; i < std::max(1u, count); ++i) {
        loops.push_back(std::make_unique<EventLoop>());
    }
}

EventLoop& EventLoops::Next() {
    // With three loops, turns 0, 1, 2, 3 pick loops 0, 1, 2, 0.
    return *loops[turn.fetch_add(1, std::memory_order_relaxed) % loops.size()];
}

void EventLoops::Start() {
    for (const auto& loop : loops) {
        loop->Start();
    }
}

void EventLoops::StopHeartbeats() {
    for (const auto& loop : loops) {
        loop->StopHeartbeats();
    }
}

void EventLoops::Stop() {
    for (const auto& loop : loops) {
        loop->Stop();
    }
    // Joined only after every loop was told to stop, so they wind down together instead of one by
    // one.
    for (const auto& loop : loops) {
        loop->Join();
    }
}

}  // namespace tiravel::server
