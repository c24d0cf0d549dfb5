#pragma once

#include <cstdint>
#include <random>

namespace tiravel {

// The one source of chance of the game. Seed it and every draw that follows is repeatable.
class Random {
  public:
    explicit Random(std::uint64_t seed = std::random_device{}()) : engine_(seed) {}

    void Seed(std::uint64_t seed) { engine_.seed(seed); }

    // A uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) {
            return minInclusive;
        }
        return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(engine_);
    }

    // A uniform float in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive) {
        if (maxInclusive <= minInclusive) {
            return minInclusive;
        }
        return std::uniform_real_distribution<float>(minInclusive, maxInclusive)(engine_);
    }

    std::uint64_t NextBits() { return engine_(); }

  private:
    std::mt19937_64 engine_;
};

}  // namespace tiravel
