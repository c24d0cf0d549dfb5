#include "server/HeartbeatWheel.h"

#include <malloc.h>

#include <algorithm>
#include <boost/asio/post.hpp>

namespace tiravel::server {

namespace net = boost::asio;

namespace {

// After this many closed connections the freed memory goes back to the system at once...
constexpr std::size_t kClosesPerTrim = 1024;
// ...and after a few, once nothing has closed for this many ticks (a wave of leaving clients is over).
// A trim walks the whole heap, so a trickle of closes does not call for one each.
constexpr std::size_t kClosesPerQuietTrim = 64;
constexpr int kQuietTicksBeforeTrim = 4;

}  // namespace

HeartbeatWheel::HeartbeatWheel(net::io_context& io) : io(io), timer(io) {}

void HeartbeatWheel::Start() {
    net::post(io, [this] {
        stopped = false;
        ArmTimer();
    });
}

void HeartbeatWheel::Stop() {
    net::post(io, [this] {
        stopped = true;
        timer.cancel();
    });
}

void HeartbeatWheel::Schedule(Member& member, std::chrono::milliseconds delay) {
    const long long wanted = (delay + kTick - std::chrono::milliseconds(1)) / kTick;
    const auto ticks = static_cast<std::size_t>(std::clamp<long long>(wanted, 1, kSlots - 1));
    member.unlink();
    slots[(current + ticks) % kSlots].push_back(member);
}

void HeartbeatWheel::ArmTimer() {
    timer.expires_after(kTick);
    timer.async_wait([this](const boost::system::error_code& error) {
        if (!error && !stopped) {
            Tick();
        }
    });
}

// The members of this slot are looked at one after the other on this thread, so the pings of a tick go
// out together and no member wakes on its own. A member that asks again goes to a later slot.
void HeartbeatWheel::Tick() {
    current = (current + 1) % kSlots;
    Slot& due = slots[current];
    while (!due.empty()) {
        Member& member = due.front();
        due.pop_front();
        member.HeartbeatDue();
    }
    GiveMemoryBack();
    ArmTimer();
}

void HeartbeatWheel::GiveMemoryBack() {
    const std::size_t closed = closedSinceTrim.load(std::memory_order_relaxed);
    quietTicks = closed == closedAtLastTick ? quietTicks + 1 : 0;
    closedAtLastTick = closed;
    if (closed >= kClosesPerTrim || (closed >= kClosesPerQuietTrim && quietTicks >= kQuietTicksBeforeTrim)) {
        closedSinceTrim.fetch_sub(closed, std::memory_order_relaxed);
        closedAtLastTick = 0;
        quietTicks = 0;
        malloc_trim(0);
    }
}

}  // namespace tiravel::server
