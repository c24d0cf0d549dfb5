#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace tiravel {

// A list of listeners called in the order they were added (a button's onClick, a toggle's onValueChanged).
// Listeners added or removed while the signal is being invoked take effect from the next invocation.
template <class... Args>
class Signal {
  public:
    using Listener = std::function<void(Args...)>;

    void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t ListenerCount() const { return listeners_.size(); }

    void Invoke(Args... args) const {
        const auto snapshot = listeners_;
        for (const auto& listener : snapshot) {
            listener(args...);
        }
    }

  private:
    std::vector<Listener> listeners_;
};

}  // namespace tiravel
