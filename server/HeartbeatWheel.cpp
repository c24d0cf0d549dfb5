#include "server/HeartbeatWheel.h"

#include <malloc.h>

#include <algorithm>
#include <boost/asio/post.hpp>

namespace tiravel::server {

namespace net = boost::asio;

namespace {

// After this many closed connections the freed memory goes back to the system.
constexpr std::size_t kClosedConnectionsPerTrim = 1024;

}  // namespace

HeartbeatWheel::HeartbeatWheel(net::io_context& io) : strand(net::make_strand(io)), timer(strand) {}

void HeartbeatWheel::Start() {
    net::post(strand, [this] {
        stopped = false;
        Tick();
    });
}

void HeartbeatWheel::Stop() {
    net::post(strand, [this] {
        stopped = true;
        timer.cancel();
    });
}

void HeartbeatWheel::Schedule(std::weak_ptr<Member> member, std::chrono::milliseconds delay) {
    const long long wanted = (delay + kTick - std::chrono::milliseconds(1)) / kTick;
    const auto ticks = static_cast<std::size_t>(std::clamp<long long>(wanted, 1, kSlots - 1));
    const std::lock_guard lock(mutex);
    slots[(current + ticks) % kSlots].push_back(std::move(member));
}

void HeartbeatWheel::Tick() {
    if (stopped) {
        return;
    }
    std::vector<std::weak_ptr<Member>> due;
    {
        const std::lock_guard lock(mutex);
        current = (current + 1) % kSlots;
        due.swap(slots[current]);
    }
    for (const auto& weak : due) {
        if (const auto member = weak.lock()) {
            member->HeartbeatDue();
        }
    }
    if (closedSinceTrim.load(std::memory_order_relaxed) >= kClosedConnectionsPerTrim) {
        closedSinceTrim.store(0, std::memory_order_relaxed);
        malloc_trim(0);
    }
    timer.expires_after(kTick);
    timer.async_wait([this](const boost::system::error_code& error) {
        if (!error) {
            Tick();
        }
    });
}

}  // namespace tiravel::server
