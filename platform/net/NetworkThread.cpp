/*
 * Runs the io_context on its own thread until destruction, calling run() again after an exception
 * escaped a handler.
 */
#include "platform/net/NetworkThread.h"

#include <spdlog/spdlog.h>

namespace tiravel::net {

NetworkThread::NetworkThread(MainThreadDispatcher& answers)
    : answers_(answers), keepRunning_(io_.get_executor()), thread_([this] {
          for (;;) {
              try {
                  io_.run();
                  return;
              } catch (const std::exception& error) {
                  spdlog::error("network thread: {}", error.what());
              }
          }
      }) {}

NetworkThread::~NetworkThread() {
    keepRunning_.reset();
    // Makes run() return without draining its queue, so join() waits no longer than the handler
    // under way.
    io_.stop();
    thread_.join();
    answers_.DropWorkOfDeadOwners();
}

}  // namespace tiravel::net
