#pragma once

#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace tiravel::server {

// One timer for the heartbeats of every connection of an event loop: a wheel of quarter-second slots. A
// connection asks to be looked at after some seconds; when its slot comes round its own check runs
// (which pings, drops or asks again), so no connection holds a timer of its own and an idle connection
// costs one weak reference in one slot. The tick also gives memory back to the system once connections
// have closed.
class HeartbeatWheel {
  public:
    // Called on the wheel's event loop, which is the member's own, when its slot came round and it lives.
    class Member {
      public:
        virtual ~Member() = default;
        virtual void HeartbeatDue() = 0;
    };

    static constexpr std::chrono::milliseconds kTick{250};
    static constexpr std::size_t kSlots = 4096;  // the longest wait (17 min); longer ones are looked at again

    // `io` is run by one thread: the wheel and its members run there.
    explicit HeartbeatWheel(boost::asio::io_context& io);

    void Start();
    void Stop();
    // Looks at `member` again after `delay` (at least one tick). Thread-safe.
    void Schedule(std::weak_ptr<Member> member, std::chrono::milliseconds delay);
    // Counts a closed connection towards giving memory back (and so do the references to closed ones that
    // the wheel drops). Thread-safe.
    void NoteClosed() { releasedSinceTrim.fetch_add(1, std::memory_order_relaxed); }

  private:
    void Tick();
    void ArmTimer();
    void GiveMemoryBack();
    void ForgetTheGone();

    boost::asio::io_context& io;
    boost::asio::steady_timer timer;
    std::mutex mutex;
    std::array<std::vector<std::weak_ptr<Member>>, kSlots> slots;
    std::size_t current = 0;  // the slot of this tick
    // On the loop only: the slot being looked at, swapped in so that its capacity is kept for the next.
    std::vector<std::weak_ptr<Member>> due;
    std::atomic<std::size_t> releasedSinceTrim{0};
    std::size_t releasedAtLastTick = 0;
    int quietTicks = 0;
    bool stopped = false;
};

}  // namespace tiravel::server
