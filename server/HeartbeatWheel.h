#pragma once

#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/intrusive/list.hpp>
#include <chrono>
#include <cstddef>

namespace tiravel::server {

// One timer for the heartbeats of every connection of an event loop: a wheel of quarter-second slots. A
// connection asks to be looked at after some time; when its slot comes round its own check runs (which
// pings, drops or asks again). A connection is in at most one slot, linked into it through a hook of its
// own: asking again moves it, and a connection that goes leaves its slot at once. So no connection holds a
// timer, the wheel allocates nothing and holds no reference to anything, and an idle connection costs two
// pointers. The tick also gives memory back to the system once connections have closed.
class HeartbeatWheel {
  public:
    // Lives on the wheel's event loop: it is scheduled, looked at and unlinked there only. Its hook
    // unlinks it when it is destroyed.
    class Member : public boost::intrusive::list_base_hook<
                       boost::intrusive::link_mode<boost::intrusive::auto_unlink>> {
      public:
        virtual ~Member() = default;
        // Called on the wheel's loop when the member's slot came round; it is out of the wheel then.
        virtual void HeartbeatDue() = 0;
    };

    static constexpr std::chrono::milliseconds kTick{250};
    static constexpr std::size_t kSlots = 4096;  // the longest wait (17 min); longer ones are looked at again

    // `io` is run by one thread: the wheel and its members run there.
    explicit HeartbeatWheel(boost::asio::io_context& io);

    void Start();
    void Stop();
    // Looks at `member` after `delay` (at least one tick) instead of when it was due before. On the loop.
    void Schedule(Member& member, std::chrono::milliseconds delay);
    // Takes `member` out of the wheel. On the loop.
    static void Forget(Member& member) { member.unlink(); }
    // Counts a closed connection towards giving memory back. Thread-safe.
    void NoteClosed() { closedSinceTrim.fetch_add(1, std::memory_order_relaxed); }

  private:
    using Slot = boost::intrusive::list<Member, boost::intrusive::constant_time_size<false>>;

    void Tick();
    void ArmTimer();
    void GiveMemoryBack();

    boost::asio::io_context& io;
    boost::asio::steady_timer timer;
    std::array<Slot, kSlots> slots;
    std::size_t current = 0;  // the slot of this tick
    std::atomic<std::size_t> closedSinceTrim{0};
    std::size_t closedAtLastTick = 0;
    int quietTicks = 0;
    bool stopped = false;
};

}  // namespace tiravel::server
