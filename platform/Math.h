#pragma once

#include <cstdint>

namespace tiravel {

// A point or size in the 1080x1920 reference layout (x to the right, y down).
struct Vec2 {
    float x = 0;
    float y = 0;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend Vec2 operator*(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
    friend bool operator==(Vec2, Vec2) = default;
};

struct Color {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    std::uint8_t a = 255;
    friend bool operator==(Color, Color) = default;

    // The same colour, more or less see-through.
    constexpr Color WithAlpha(std::uint8_t alpha) const { return {r, g, b, alpha}; }

    static constexpr Color White() { return {255, 255, 255, 255}; }
    static constexpr Color Black() { return {0, 0, 0, 255}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// The size of the layout every screen is designed in; the window scales it.
inline constexpr Vec2 kReferenceLayout{1080, 1920};

}  // namespace tiravel
