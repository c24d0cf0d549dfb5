#include "server/HeartbeatWheel.h"

#include <malloc.h>

#include <algorithm>
#include <boost/asio/post.hpp>

namespace tiravel::server {

namespace net = boost::asio;

namespace {

// After this many closed connections (or references to them dropped) the freed memory goes back to the
// system at once...
constexpr std::size_t kReleasesPerTrim = 1024;
// ...and after a few, once nothing has been released for this many ticks (a wave of leaving clients is
// over). A trim walks the whole heap, so a trickle of closes does not call for one each.
constexpr std::size_t kReleasesPerQuietTrim = 64;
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

void HeartbeatWheel::Schedule(std::weak_ptr<Member> member, std::chrono::milliseconds delay) {
    const long long wanted = (delay + kTick - std::chrono::milliseconds(1)) / kTick;
    const auto ticks = static_cast<std::size_t>(std::clamp<long long>(wanted, 1, kSlots - 1));
    const std::lock_guard lock(mutex);
    slots[(current + ticks) % kSlots].push_back(std::move(member));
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
// out together and no member wakes on its own.
void HeartbeatWheel::Tick() {
    {
        const std::lock_guard lock(mutex);
        current = (current + 1) % kSlots;
        due.swap(slots[current]);
    }
    std::size_t gone = 0;
    for (const auto& weak : due) {
        if (const auto member = weak.lock()) {
            member->HeartbeatDue();
        } else {
            ++gone;
        }
    }
    due.clear();
    // The last references to closed connections were dropped just now: their memory is free too.
    releasedSinceTrim.fetch_add(gone, std::memory_order_relaxed);
    GiveMemoryBack();
    ArmTimer();
}

// The references to closed connections still waiting in their slots hold small blocks all over the heap,
// which would keep the pages around them from going back to the system.
void HeartbeatWheel::ForgetTheGone() {
    const std::lock_guard lock(mutex);
    for (auto& slot : slots) {
        std::erase_if(slot, [](const std::weak_ptr<Member>& member) { return member.expired(); });
        if (slot.empty()) {
            std::vector<std::weak_ptr<Member>>().swap(slot);
        }
    }
}

void HeartbeatWheel::GiveMemoryBack() {
    const std::size_t released = releasedSinceTrim.load(std::memory_order_relaxed);
    quietTicks = released == releasedAtLastTick ? quietTicks + 1 : 0;
    releasedAtLastTick = released;
    if (released >= kReleasesPerTrim ||
        (released >= kReleasesPerQuietTrim && quietTicks >= kQuietTicksBeforeTrim)) {
        releasedSinceTrim.fetch_sub(released, std::memory_order_relaxed);
        releasedAtLastTick = 0;
        quietTicks = 0;
        ForgetTheGone();
        malloc_trim(0);
    }
}

}  // namespace tiravel::server
