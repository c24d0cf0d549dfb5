/*
 * Runs a set of io_contexts, each on its own thread, and deals them out in turn.
 */
#include "server/EventLoops.h"

#include <algorithm>

namespace tiravel::server {

namespace net = boost::asio;

// A concurrency hint of one: the loop's own posts skip the shared queue and its lock.
EventLoop::EventLoop() : io(1), heartbeats(io) {}

void EventLoop::Start() {
    // Without this guard run() would return, and the thread end, as soon as the loop had no work.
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
    // A count of 0 still makes one loop, which First() and the modulo in Next() need.
    for (unsigned i = 0; i < std::max(1u, count); ++i) {
        loops.push_back(std::make_unique<EventLoop>());
    }
}

EventLoop& EventLoops::Next() {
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

// All loops are told to stop before the first join, so they wind down together.
void EventLoops::Stop() {
    for (const auto& loop : loops) {
        loop->Stop();
    }
    for (const auto& loop : loops) {
        loop->Join();
    }
}

}  // namespace tiravel::server
