#pragma once

#include <functional>
#include <memory>

#include "platform/MainThreadDispatcher.h"

namespace tiravel::net {

// What a client hands to the main thread carries its owner: once the owner is gone the work is dropped
// instead of run on a dead object.
using Owner = std::weak_ptr<const void>;

inline void PostToMainThread(MainThreadDispatcher& dispatcher, Owner owner, std::function<void()> work) {
    dispatcher.Post([owner = std::move(owner), work = std::move(work)] {
        if (!owner.expired()) {
            work();
        }
    });
}

}  // namespace tiravel::net
