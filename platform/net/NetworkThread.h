#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <thread>

#include "platform/MainThreadDispatcher.h"

namespace tiravel::net {

// The one thread on which every client of the process does its network work. Clients only start work
// on it; their completions go back to the main thread through `answers`, the dispatcher they post to.
class NetworkThread {
  public:
    explicit NetworkThread(MainThreadDispatcher& answers);
    // Ends the thread after the work under way has been abandoned (sockets are closed by their owners).
    // The clients are gone by then: the answers they left in the main thread's queue are dropped while
    // this context still exists, since they hold its connections.
    ~NetworkThread();

    NetworkThread(const NetworkThread&) = delete;
    NetworkThread& operator=(const NetworkThread&) = delete;

    boost::asio::io_context& Context() { return io_; }

  private:
    MainThreadDispatcher& answers_;
    boost::asio::io_context io_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepRunning_;
    std::thread thread_;
};

}  // namespace tiravel::net
