#pragma once

#include <algorithm>

namespace tiravel {

// The waits between tries to reach a service again: the first try after `first` seconds, each later one
// `growth` times longer than the one before, never longer than `cap`. Reset() after a success starts over.
class Backoff {
  public:
    struct Policy {
        double first = 1;
        double growth = 2;
        double cap = 30;
    };

    explicit Backoff(Policy policy) : policy_(policy), next_(policy.first) {}

    // The wait before the next try; the one after it grows.
    double Next() {
        const double wait = next_;
        next_ = std::min(policy_.cap, next_ * policy_.growth);
        ++tries_;
        return wait;
    }
    void Reset() {
        next_ = policy_.first;
        tries_ = 0;
    }
    int tries() const { return tries_; }

  private:
    Policy policy_;
    double next_;
    int tries_ = 0;
};

}  // namespace tiravel
