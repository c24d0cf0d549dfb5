/*
 * Lends out connections that are all opened up front: With takes one from the shared idle list,
 * runs the work on it and puts it back, whether the work returns or throws. The mutex guards only
 * that list, so pieces of work on different connections run side by side.
 */
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tiravel::server {

// A fixed set of connections handed out one caller at a time; a caller waits while all are busy.
template <typename Connection>
class ConnectionPool {
  public:
    ConnectionPool(std::size_t size, const std::function<std::unique_ptr<Connection>()>& open) {
        for (std::size_t i = 0; i < size; ++i) {
            idle.push_back(open());
        }
    }

    template <typename Work>
    void With(Work&& work) {
        std::unique_ptr<Connection> connection = Take();
        try {
            work(*connection);
        } catch (...) {
            Return(std::move(connection));
            throw;
        }
        Return(std::move(connection));
    }

  private:
    std::unique_ptr<Connection> Take() {
        std::unique_lock lock(mutex);
        // The condition is tested again after each wake-up, so a caller that finds the connection
        // already taken goes back to waiting.
        available.wait(lock, [this] { return !idle.empty(); });
        std::unique_ptr<Connection> connection = std::move(idle.back());
        idle.pop_back();
        return connection;
    }

    void Return(std::unique_ptr<Connection> connection) {
        {
            std::lock_guard lock(mutex);
            idle.push_back(std::move(connection));
        }
        // Notifying after the lock is released spares the woken caller from blocking on the mutex.
        available.notify_one();
    }

    std::mutex mutex;
    std::condition_variable available;
    std::vector<std::unique_ptr<Connection>> idle;
};

}  // namespace tiravel::server
