#pragma once

#include "platform/services/RealtimeClient.h"

namespace tiravel {

// A handler registered with the realtime client for as long as this object lives: a behaviour keeps one
// from its creation to its destruction.
class EventSubscription {
  public:
    EventSubscription() = default;
    EventSubscription(IRealtimeClient& client, RoomEventHandler handler)
        : client_(&client), id_(client.AddEventHandler(std::move(handler))) {}
    ~EventSubscription() { Reset(); }
    EventSubscription(const EventSubscription&) = delete;
    EventSubscription& operator=(const EventSubscription&) = delete;
    EventSubscription(EventSubscription&& other) noexcept : client_(other.client_), id_(other.id_) {
        other.client_ = nullptr;
    }
    EventSubscription& operator=(EventSubscription&& other) noexcept {
        if (this != &other) {
            Reset();
            client_ = other.client_;
            id_ = other.id_;
            other.client_ = nullptr;
        }
        return *this;
    }

    void Reset() {
        if (client_ != nullptr) {
            client_->RemoveEventHandler(id_);
            client_ = nullptr;
        }
    }

    // The client is gone already (a program shutting down took it away): nothing is left to remove.
    void Forget() { client_ = nullptr; }

  private:
    IRealtimeClient* client_ = nullptr;
    EventHandlerId id_ = 0;
};

}  // namespace tiravel
