/*
 * Paints the fortune wheel and its pointer. The wheel is built in layers: a golden disc, coloured
 * wedges, dividing lines with bulbs, and a ring over the rim of the face. Angles are in radians
 * clockwise from straight up, so sectors numbered anticlockwise get negative angles.
 */
#include "platform/sdl/art/WheelPainter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "platform/sdl/art/Canvas.h"

namespace tiravel::art {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
const Color kGold{255, 193, 7, 255};
const Color kGoldDark{214, 140, 0, 255};
constexpr std::array<Color, 4> kSectorColors = {Color{231, 76, 60, 255}, Color{46, 134, 222, 255},
                                                Color{39, 174, 96, 255}, Color{142, 68, 173, 255}};

// Brings an angle into one turn from zero; floor rounds down, so negative angles work too: -90
// degrees becomes 270.
float Wrapped(float angle) {
    const float turn = 2 * kPi;
    return angle - turn * std::floor(angle / turn);
}

// The part of a disc between two directions (clockwise from straight up, in radians).
Shape WedgeShape(Vec2 centre, float radius, float middle, float halfWidth) {
    return {[=](Vec2 p) {
                const Vec2 d = p - centre;
                const float distance = std::sqrt(d.x * d.x + d.y * d.y);
                const float direction = std::atan2(d.x, -d.y);
                // Shifting by half a turn before and after wrapping gives the shortest way round
                // to the middle: 170 and -170 degrees are 20 apart, not 340. The result is
                // negative inside the wedge.
                float off = std::abs(Wrapped(direction - middle + kPi) - kPi) - halfWidth;
                // Beyond a right angle the nearest point is the wedge's tip. Without the cap the
                // sine would shrink again, and points behind the wedge would seem close to its
                // edge.
                off = std::min(off, kPi / 2);
                // The larger of the two distances is negative only where the point is inside both
                // the disc and the angle.
                return std::max(distance - radius, distance * std::sin(off));
            },
            centre - Vec2{radius + 1, radius + 1}, centre + Vec2{radius + 1, radius + 1}};
}

}  // namespace

PixelImage PaintWheel(int sectors, int side) {
    Canvas canvas(side, side);
    const auto s = static_cast<float>(side);
    const Vec2 centre = canvas.centre();
    // For a side of 200 the rim radius is 98 and the face 86, leaving a golden band of 12 pixels
    // with the bulbs at 92.
    const float rim = s * 0.5f - 2;
    const float face = s * 0.43f;
    canvas.Draw(CircleShape(centre, rim), RadialGradient(centre, rim, kGold, kGoldDark));
    const float width = 2 * kPi / static_cast<float>(sectors);
    // Four colours in turn; when that would put one colour beside itself across the first sector's edge,
    // the last sector takes another.
    const auto colorOf = [sectors](int k) {
        // With 5 sectors the last, k = 4, would repeat colour 0 of its neighbour; colour 2 differs
        // from both neighbours.
        const bool clash = k == sectors - 1 && sectors % 4 == 1 && sectors > 1;
        return kSectorColors[static_cast<std::size_t>(clash ? 2 : k % 4)];
    };
    for (int k = 0; k < sectors; ++k) {
        const float middle = -width * static_cast<float>(k + 1);
        const Color color = colorOf(k);
        canvas.Draw(WedgeShape(centre, face, middle, width / 2),
                    RadialGradient(centre, face, Lighter(color, 0.25f), color));
    }
    // A second pass, so that no later wedge covers half of a dividing line.
    for (int k = 0; k < sectors; ++k) {
        // With 8 sectors, edge 0 is at -22.5 degrees, between the last sector at the top and
        // sector 0 at -45.
        const float edge = -width * (static_cast<float>(k) + 0.5f);
        const Vec2 out{std::sin(edge), -std::cos(edge)};
        canvas.Draw(CapsuleShape(centre, centre + out * face, s * 0.006f), Color{255, 248, 225, 255});
        const Vec2 bulb = centre + out * ((face + rim) / 2);
        canvas.Draw(CircleShape(bulb, s * 0.018f), Color{255, 250, 230, 255});
    }
    canvas.Draw(RingShape(centre, face, s * 0.008f), kGoldDark);
    return std::move(canvas).Take();
}

PixelImage PaintWheelPointer(int side) {
    Canvas canvas(side, side);
    const auto s = static_cast<float>(side);
    const Shape drop = PolygonShape({{s * 0.2f, s * 0.3f}, {s * 0.8f, s * 0.3f}, {s * 0.5f, s * 0.95f}});
    canvas.DrawShadow(drop, {0, s * 0.04f}, s * 0.04f, Color{0, 0, 0, 110});
    canvas.Draw(CircleShape({s * 0.5f, s * 0.3f}, s * 0.3f), Color{192, 57, 43, 255});
    // The triangle's upper side is the circle's diameter, so the two join at full width into one
    // drop.
    canvas.Draw(drop, Color{192, 57, 43, 255});
    canvas.Draw(
        CircleShape({s * 0.5f, s * 0.3f}, s * 0.24f),
        RadialGradient({s * 0.45f, s * 0.25f}, s * 0.3f, Color{255, 120, 100, 255}, Color{231, 76, 60, 255}));
    canvas.Draw(CircleShape({s * 0.5f, s * 0.3f}, s * 0.09f), Color{255, 240, 220, 255});
    return std::move(canvas).Take();
}

}  // namespace tiravel::art
