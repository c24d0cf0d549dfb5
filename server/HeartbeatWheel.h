#pragma once

#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tiravel::server {

// One timer for the heartbeats of every connection: a wheel of quarter-second slots. A connection asks to
// be looked at after some seconds; when its slot comes round it is handed to its own check (which
// pings, drops or asks again), so no connection holds a timer of its own and an idle connection costs
// one weak reference in one slot. The tick also gives memory back to the system after many connections
// have closed.
class HeartbeatWheel {
  public:
    // Called on the wheel's strand for every connection whose slot came round and that still lives.
    class Member {
      public:
        virtual ~Member() = default;
        virtual void HeartbeatDue() = 0;
    };

    static constexpr std::chrono::milliseconds kTick{250};
    static constexpr std::size_t kSlots = 4096;  // the longest wait (17 min); longer ones are looked at again

    explicit HeartbeatWheel(boost::asio::io_context& io);

    void Start();
    void Stop();
    // Looks at `member` again after `delay` (at least one tick). Thread-safe.
    void Schedule(std::weak_ptr<Member> member, std::chrono::milliseconds delay);
    // Counts a closed connection towards giving memory back. Thread-safe.
    void NoteClosed() { closedSinceTrim.fetch_add(1, std::memory_order_relaxed); }

  private:
    void Tick();

    boost::asio::strand<boost::asio::io_context::executor_type> strand;
    boost::asio::steady_timer timer;
    std::mutex mutex;
    std::array<std::vector<std::weak_ptr<Member>>, kSlots> slots;
    std::size_t current = 0;  // the slot of this tick
    std::atomic<std::size_t> closedSinceTrim{0};
    bool stopped = false;
};

}  // namespace tiravel::server
