/*
 * Paints the playing pieces as stacks of simple shapes, each measured as a fraction of the
 * picture's side so that it keeps its proportions at every size. Each painter makes its own
 * canvas, draws from back to front because later shapes cover earlier ones, and moves the finished
 * canvas into Take, so nothing is shared between calls. PipsOf supplies pip positions to the plain
 * dice face and to the golden six, which scale them to their own face. The y axis grows downward,
 * so subtracting from y moves a shape up.
 */
#include "platform/sdl/art/Pieces.h"

#include <algorithm>
#include <cmath>

#include "platform/ArtNames.h"
#include "platform/sdl/art/Canvas.h"

namespace tiravel::art {
namespace {

// One pawn standing with its foot at `foot`, `height` pixels tall: a foot, a cone-shaped body, a head.
void PaintStandingPawn(Canvas& canvas, Vec2 foot, float height, Color color) {
    // All parts are placed in hundredths of the pawn's height, counted up from the foot. The head
    // ends at 76 + 19 = 95 units and its white rim at 103, so a caller must leave a little more
    // than `height` above the foot.
    const float unit = height / 100;
    const Color outline = Darker(color, 0.3f);
    const Color light = Lighter(color, 0.45f);
    canvas.DrawShadow(EllipseShape(foot + Vec2{0, unit * 2}, {unit * 34, unit * 10}), {0, unit * 3}, unit * 6,
                      Color{0, 0, 0, 90});
    // Subtracting `grow` from the distance pushes the outline outward by that much, and the bounds
    // grow too so that they still enclose it. The result refers to `shape` rather than copying it,
    // so the part must outlive the grown shape.
    const auto layer = [&](const Shape& shape, float grow) {
        return Shape{[&shape, grow](Vec2 p) { return shape.distance(p) - grow; },
                     shape.boundsMin - Vec2{grow, grow}, shape.boundsMax + Vec2{grow, grow}};
    };
    const Shape base = EllipseShape(foot - Vec2{0, unit * 6}, {unit * 32, unit * 12});
    const Shape body = PolygonShape({foot + Vec2{-unit * 24, -unit * 8}, foot + Vec2{unit * 24, -unit * 8},
                                     foot + Vec2{unit * 9, -unit * 62}, foot + Vec2{-unit * 9, -unit * 62}});
    // The collar spans 54 to 66 units and hides the joint between the body, which ends at 62, and
    // the head, which begins at 57.
    const Shape collar = EllipseShape(foot - Vec2{0, unit * 60}, {unit * 17, unit * 6});
    const Shape head = CircleShape(foot - Vec2{0, unit * 76}, unit * 19);
    // A white rim outside the dark outline keeps the pawn readable on squares of its own colour.
    for (const Shape* part : {&base, &body, &collar, &head}) {
        canvas.Draw(layer(*part, unit * 8.0f), WithAlpha(Color::White(), 235));
    }
    // All white rims are finished before the first dark outline. Drawing part by part would let
    // the rim of the head cut across the body. Of the 8 units of white, 5 stay visible outside the
    // 3 units of outline.
    for (const Shape* part : {&base, &body, &collar, &head}) {
        canvas.Draw(layer(*part, unit * 3.0f), outline);
    }
    const Vec2 top = foot - Vec2{0, unit * 95};
    const Paint shading =
        LinearGradient(top + Vec2{-unit * 30, 0}, light, top + Vec2{unit * 30, unit * 40}, color);
    canvas.Draw(base, LinearGradient(foot - Vec2{0, unit * 18}, color, foot, Darker(color, 0.25f)));
    canvas.Draw(body, shading);
    canvas.Draw(collar, Lighter(color, 0.2f));
    // The gradient starts up and to the left of the head's centre, at the same point as the small
    // highlight below, so the two must move together.
    canvas.Draw(head, RadialGradient(foot - Vec2{unit * 6, unit * 82}, unit * 24, light, color));
    canvas.Draw(CircleShape(foot - Vec2{unit * 6, unit * 82}, unit * 5), WithAlpha(Color::White(), 200));
}

Color DiceInk() {
    return {38, 44, 58, 255};
}

// Draws the body in the middle of the canvas, whatever its size: `side` may be smaller than the
// canvas, as for the rolling dice. The body is 0.84 of `side` wide, and PaintDiceFace relies on
// that figure when it places the pips.
void PaintDiceBody(Canvas& canvas, float side) {
    const Vec2 centre = canvas.centre();
    const float half = side * 0.42f;
    canvas.DrawShadow(RoundedRectShape(centre, {half, half}, side * 0.16f), {0, side * 0.03f}, side * 0.05f,
                      Color{0, 0, 0, 110});
    canvas.Draw(RoundedRectShape(centre, {half, half}, side * 0.16f), Color{205, 208, 214, 255});
    // The bright face is inset and lifted so that more grey shows below than above, which gives
    // the dice thickness. For a side of 100, the grey edge is 1.5 at the top, 2 at the sides and
    // 4.5 at the bottom.
    canvas.Draw(RoundedRectShape(centre - Vec2{0, side * 0.015f}, {half - side * 0.02f, half - side * 0.03f},
                                 side * 0.14f),
                LinearGradient(centre - Vec2{half, half}, Color::White(), centre + Vec2{half, half},
                               Color{236, 238, 242, 255}));
}

}  // namespace

// Builds a face from a centre pip for odd values and opposite pairs for the rest: 5 is the centre
// plus two diagonals, 6 is two diagonals plus the middle row. The count cannot pass the six places
// in the arrays, because only the value 6 adds the third pair and it has no centre pip.
PipLayout PipsOf(int value) {
    constexpr float low = 0.28f;
    constexpr float mid = 0.5f;
    constexpr float high = 0.72f;
    PipLayout pips;
    const auto add = [&](float x, float y) {
        pips.x[pips.count] = x;
        pips.y[pips.count] = y;
        ++pips.count;
    };
    if (value % 2 == 1) {
        add(mid, mid);
    }
    if (value >= 2) {
        add(high, low);
        add(low, high);
    }
    if (value >= 4) {
        add(low, low);
        add(high, high);
    }
    if (value == 6) {
        add(low, mid);
        add(high, mid);
    }
    return pips;
}

PixelImage PaintPawn(int slot, bool pair, int side) {
    Canvas canvas(side, side);
    const auto s = static_cast<float>(side);
    const Color color = SlotColor(slot);
    if (pair) {
        // The rear pawn stands higher and is drawn first, so the front one overlaps it; the darker
        // shade keeps the two apart.
        PaintStandingPawn(canvas, {s * 0.36f, s * 0.86f}, s * 0.76f, Darker(color, 0.12f));
        PaintStandingPawn(canvas, {s * 0.62f, s * 0.94f}, s * 0.76f, color);
    } else {
        PaintStandingPawn(canvas, {s * 0.5f, s * 0.92f}, s * 0.86f, color);
    }
    return std::move(canvas).Take();
}

// A white ring edged in dark ink with a soft white glow, so it stands out on every yard colour and on the
// white squares alike.
PixelImage PaintPawnHighlight(int side) {
    Canvas canvas(side, side);
    const auto s = static_cast<float>(side);
    const Vec2 centre = canvas.centre();
    canvas.DrawShadow(RingShape(centre, s * 0.39f, s * 0.12f), {0, 0}, s * 0.08f, Color{255, 255, 255, 190});
    // Both rings share one radius. The narrower white one goes on top and leaves the ink showing
    // as its edge.
    canvas.Draw(RingShape(centre, s * 0.39f, s * 0.13f), Color{28, 32, 48, 240});
    canvas.Draw(RingShape(centre, s * 0.39f, s * 0.08f), Color{255, 255, 255, 255});
    return std::move(canvas).Take();
}

PixelImage PaintDiceFace(int value, int side) {
    Canvas canvas(side, side);
    const auto s = static_cast<float>(side);
    PaintDiceBody(canvas, s);
    const PipLayout pips = PipsOf(value);
    const float face = s * 0.84f;
    // The pips' origin is lifted by the same 0.015 as the bright face in PaintDiceBody. For a side
    // of 100 the corner is (8, 6.5), so a centre pip lands at (50, 48.5).
    const Vec2 corner = canvas.centre() - Vec2{face / 2, face / 2 + s * 0.015f};
    for (int i = 0; i < pips.count; ++i) {
        const Vec2 at = corner + Vec2{pips.x[i], pips.y[i]} * face;
        const Color ink = value == 1 ? Color{214, 48, 49, 255} : DiceInk();
        const float radius = s * (value == 1 ? 0.1f : 0.075f);
        canvas.Draw(CircleShape(at, radius), RadialGradient(at - Vec2{radius, radius} * 0.3f, radius * 1.3f,
                                                            Lighter(ink, 0.25f), ink));
    }
    return std::move(canvas).Take();
}

PixelImage PaintDiceRolling(int side) {
    Canvas canvas(side, side);
    const auto s = static_cast<float>(side);
    // The streaks must come before the body, which covers their right ends. For a side of 100 they
    // run from x = 4 to 30, while the body begins at about 12.
    for (int streak = 0; streak < 3; ++streak) {
        const float y = s * (0.35f + 0.15f * streak);
        canvas.Draw(CapsuleShape({s * 0.04f, y}, {s * 0.3f, y}, s * 0.018f), Color{255, 255, 255, 170});
    }
    PaintDiceBody(canvas, s * 0.9f);
    // These positions are fractions of the whole picture, not of the face as in PipLayout. The
    // pips are flattened ellipses, to suggest movement.
    for (Vec2 pip : {Vec2{0.38f, 0.38f}, Vec2{0.62f, 0.62f}, Vec2{0.62f, 0.38f}}) {
        canvas.Draw(EllipseShape(pip * s, {s * 0.085f, s * 0.055f}), Color{38, 44, 58, 200});
    }
    return std::move(canvas).Take();
}

PixelImage PaintDiceShadow(int side) {
    Canvas canvas(side, side);
    const auto s = static_cast<float>(side);
    // Slightly larger than the dice body, 0.43 against 0.42 from the centre, so the body's edge is
    // covered too.
    canvas.Draw(RoundedRectShape(canvas.centre(), {s * 0.43f, s * 0.43f}, s * 0.16f), Color{40, 44, 52, 140});
    return std::move(canvas).Take();
}

PixelImage PaintArrow(int side) {
    Canvas canvas(side, side);
    const auto s = static_cast<float>(side);
    const std::vector<Vec2> outline = {{s * 0.36f, s * 0.08f}, {s * 0.64f, s * 0.08f}, {s * 0.64f, s * 0.5f},
                                       {s * 0.86f, s * 0.5f},  {s * 0.5f, s * 0.92f},  {s * 0.14f, s * 0.5f},
                                       {s * 0.36f, s * 0.5f}};
    const Shape arrow = PolygonShape(outline);
    canvas.DrawShadow(arrow, {0, s * 0.03f}, s * 0.04f, Color{0, 0, 0, 90});
    // The white rim is the arrow grown by 0.04 of the side. It is drawn under the coloured arrow,
    // so only the grown part remains visible.
    canvas.Draw(Shape{[&arrow, s](Vec2 p) { return arrow.distance(p) - s * 0.04f; }, {0, 0}, {s, s}},
                Color::White());
    canvas.Draw(arrow, LinearGradient({0, s * 0.1f}, Color{255, 190, 60, 255}, {0, s * 0.9f}, kAccent));
    return std::move(canvas).Take();
}

PixelImage PaintDiceFrame(int side) {
    Canvas canvas(side, side);
    const auto s = static_cast<float>(side);
    canvas.Draw(RoundedRectShape(canvas.centre(), {s * 0.49f, s * 0.49f}, s * 0.2f),
                Color{255, 255, 255, 36});
    // Taking the absolute distance turns the filled shape into a line along its edge, 2.4 pixels
    // wide for a side of 100. The rounded rectangle is stored inside the function because it is a
    // temporary.
    canvas.Draw(Shape{[ring = RoundedRectShape(canvas.centre(), {s * 0.47f, s * 0.47f}, s * 0.19f),
                       s](Vec2 p) { return std::abs(ring.distance(p)) - s * 0.012f; },
                      {0, 0},
                      {s, s}},
                Color{255, 255, 255, 90});
    return std::move(canvas).Take();
}

PixelImage PaintSuperDice(int side) {
    Canvas canvas(side, side);
    const auto s = static_cast<float>(side);
    const Vec2 centre = canvas.centre();
    canvas.DrawShadow(CircleShape(centre, s * 0.4f), {0, 0}, s * 0.1f, Color{255, 200, 40, 160});
    const float half = s * 0.36f;
    canvas.Draw(RoundedRectShape(centre, {half, half}, s * 0.13f), Color{214, 140, 0, 255});
    canvas.Draw(
        RoundedRectShape(centre - Vec2{0, s * 0.015f}, {half - s * 0.025f, half - s * 0.035f}, s * 0.11f),
        LinearGradient(centre - Vec2{half, half}, Color{255, 236, 150, 255}, centre + Vec2{half, half},
                       Color{255, 193, 7, 255}));
    const PipLayout pips = PipsOf(6);
    const float face = half * 2;
    for (int i = 0; i < pips.count; ++i) {
        // Maps the pips from 0..1 onto the full golden body, without the lift used in
        // PaintDiceFace.
        const Vec2 at = centre - Vec2{half, half} + Vec2{pips.x[i], pips.y[i]} * face;
        canvas.Draw(CircleShape(at, s * 0.06f), Color{120, 60, 0, 255});
    }
    // The larger white star lies beneath the red one and forms its rim.
    canvas.Draw(StarShape({s * 0.8f, s * 0.2f}, s * 0.16f, s * 0.07f, 5), Color::White());
    canvas.Draw(StarShape({s * 0.8f, s * 0.2f}, s * 0.12f, s * 0.05f, 5), Color{231, 76, 60, 255});
    return std::move(canvas).Take();
}

PixelImage PaintClockRing(int side) {
    Canvas canvas(side, side);
    const auto s = static_cast<float>(side);
    canvas.Draw(RingShape(canvas.centre(), s * 0.44f, s * 0.09f), Color::White());
    // The slightly grey inner line stays a shade darker than the white around it once the ring is
    // tinted.
    canvas.Draw(RingShape(canvas.centre(), s * 0.44f, s * 0.03f), Color{235, 235, 235, 255});
    return std::move(canvas).Take();
}

}  // namespace tiravel::art
