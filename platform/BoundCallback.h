#pragma once

#include <functional>
#include <utility>

#include "platform/Object.h"

namespace tiravel {

// The one way a callback is kept from outliving its object: bound to the object's handle, it calls
// `call(owner, args...)` while the object lives, and does nothing once the object has been destroyed.
// Use it for every callback that may run later than its object lives: button listeners, service answers,
// work posted to the main thread. `call` may be a lambda taking the owner first, or a member function.
template <class T, class Call>
auto BindTo(T& owner, Call call) {
    return [owner = Handle<T>(&owner), call = std::move(call)](auto&&... args) {
        if (T* target = owner.Get()) {
            std::invoke(call, *target, std::forward<decltype(args)>(args)...);
        }
    };
}

}  // namespace tiravel
