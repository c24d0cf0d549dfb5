#pragma once

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "server/HeartbeatWheel.h"

namespace tiravel::server {

// One network thread and what runs on it: its own io_context (run by that thread alone, so whatever is
// bound to it needs no strand) and the heartbeat wheel of the connections that live on it.
class EventLoop {
  public:
    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // The loop whose context `executor` runs on; null for an executor of no EventLoop (a strand's, a
    // test's own context). Thread-safe; for the rare move of a connection, not for every message.
    static EventLoop* Of(const boost::asio::any_io_executor& executor);

    boost::asio::io_context& Context() { return io; }
    HeartbeatWheel& Heartbeats() { return heartbeats; }

    void Start();
    // Ends the heartbeats and lets the thread finish the work in hand.
    void StopHeartbeats();
    void Stop();
    void Join();

  private:
    boost::asio::io_context io;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> keepRunning;
    HeartbeatWheel heartbeats;
    std::thread thread;
};

// The server's network threads, one event loop each. A connection is handed to one of them when it is
// accepted and stays there unless it moves to meet the others of its room (Session::MoveTo); the first
// loop also runs the services' own strands.
class EventLoops {
  public:
    explicit EventLoops(unsigned count);

    EventLoop& First() { return *loops.front(); }
    // The loop for the next accepted connection, in turn.
    EventLoop& Next();
    std::size_t Count() const { return loops.size(); }

    void Start();
    void StopHeartbeats();
    void Stop();

  private:
    std::vector<std::unique_ptr<EventLoop>> loops;
    std::atomic<std::size_t> turn{0};
};

}  // namespace tiravel::server
