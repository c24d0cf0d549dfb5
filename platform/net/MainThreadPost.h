#pragma once

#include <functional>

#include "platform/MainThreadDispatcher.h"
#include "platform/Object.h"

namespace tiravel::net {

// What a client hands to the main thread carries its owner, the client itself (a runtime object): once
// the owner is gone the work is dropped instead of run on a dead object.
using Owner = ObjectId;

inline void PostToMainThread(MainThreadDispatcher& dispatcher, Owner owner, std::function<void()> work) {
    dispatcher.Post(owner, std::move(work));
}

}  // namespace tiravel::net
