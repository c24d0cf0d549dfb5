/*
 * Paints the game's badges, panels, buttons and avatars, each into a fresh transparent canvas that
 * Take hands out. The functions share no changing state and can be called in any order; within
 * one, the order of the calls is the picture's depth, with shadows and rims before faces and
 * details. Sizes are mostly fractions of the side s, so the pictures scale with it. The
 * stretchable ones measure insets and corners mostly in border widths b instead, which keeps these
 * independent of the side.
 */
#include "platform/sdl/art/Ornaments.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/ArtNames.h"
#include "platform/sdl/art/Canvas.h"

namespace tiravel::art {
namespace {

const Color kGold{255, 193, 7, 255};
const Color kGoldDark{214, 140, 0, 255};

Shape Grown(const Shape& shape, float by) {
    // Taking a constant off the distance moves the outline outwards by that many pixels, and the
    // bounds grow with it. The result refers to the shape passed in, so that shape has to outlive
    // it; the callers here use it up within one Draw call.
    return {[&shape, by](Vec2 p) { return shape.distance(p) - by; }, shape.boundsMin - Vec2{by, by},
            shape.boundsMax + Vec2{by, by}};
}

void PaintCentred(Canvas& canvas, const PixelImage& picture, float height) {
    // The width follows from the picture's proportions: 40 x 20 at a height of 46 becomes 92 wide.
    // Nothing holds it to the canvas; Blit cuts off what sticks out.
    const float width = height * static_cast<float>(picture.width) / static_cast<float>(picture.height);
    canvas.Blit(picture, canvas.centre() - Vec2{width / 2, height / 2}, {width, height});
}

}  // namespace

PixelImage PaintCrown(int side) {
    Canvas canvas(side, side);
    const auto s = static_cast<float>(side);
    const Shape crown = PolygonShape({{s * 0.12f, s * 0.78f},
                                      {s * 0.08f, s * 0.3f},
                                      {s * 0.32f, s * 0.52f},
                                      {s * 0.5f, s * 0.18f},
                                      {s * 0.68f, s * 0.52f},
                                      {s * 0.92f, s * 0.3f},
                                      {s * 0.88f, s * 0.78f}});
    canvas.DrawShadow(crown, {0, s * 0.03f}, s * 0.04f, Color{0, 0, 0, 100});
    // The rim is the same crown grown by 0.03 s, so it has to come before the face that covers its
    // middle.
    canvas.Draw(Grown(crown, s * 0.03f), kGoldDark);
    canvas.Draw(crown, LinearGradient({0, s * 0.2f}, Color{255, 230, 120, 255}, {0, s * 0.8f}, kGold));
    canvas.Draw(RoundedRectShape({s * 0.5f, s * 0.76f}, {s * 0.38f, s * 0.06f}, s * 0.03f), kGoldDark);
    // The tips repeat three corners of the outline above and have to move with them.
    for (Vec2 tip : {Vec2{0.08f, 0.3f}, Vec2{0.5f, 0.18f}, Vec2{0.92f, 0.3f}}) {
        canvas.Draw(CircleShape(tip * s, s * 0.06f), Color{255, 240, 180, 255});
    }
    canvas.Draw(CircleShape({s * 0.5f, s * 0.58f}, s * 0.07f), Color{231, 76, 60, 255});
    canvas.Draw(CircleShape({s * 0.28f, s * 0.64f}, s * 0.045f), Color{46, 134, 222, 255});
    canvas.Draw(CircleShape({s * 0.72f, s * 0.64f}, s * 0.045f), Color{39, 174, 96, 255});
    return std::move(canvas).Take();
}

PixelImage PaintPlaceBadge(int place, const std::optional<PixelImage>& number, int side) {
    static constexpr std::array<Color, 4> kMedals = {Color{255, 193, 7, 255}, Color{176, 190, 197, 255},
                                                     Color{205, 127, 50, 255}, Color{120, 144, 156, 255}};
    // Places beyond 3 share the fourth colour and anything below 1 counts as first: 7 picks index
    // 3, 0 picks index 0.
    const Color medal = kMedals[static_cast<std::size_t>(std::clamp(place, 1, 4) - 1)];
    Canvas canvas(side, side);
    const auto s = static_cast<float>(side);
    const Vec2 centre = canvas.centre();
    canvas.DrawShadow(CircleShape(centre, s * 0.42f), {0, s * 0.03f}, s * 0.04f, Color{0, 0, 0, 100});
    // Larger than the shadow's circle, so only a crescent shows below: the shadow reaches 0.42 +
    // 0.03 + 0.02 = 0.47 downwards against the rim's 0.44.
    canvas.Draw(CircleShape(centre, s * 0.44f), Darker(medal, 0.3f));
    canvas.Draw(CircleShape(centre, s * 0.4f),
                RadialGradient(centre - Vec2{s * 0.1f, s * 0.12f}, s * 0.5f, Lighter(medal, 0.4f), medal));
    canvas.Draw(RingShape(centre, s * 0.33f, s * 0.02f), WithAlpha(Color::White(), 150));
    // Without a number picture the badge is still painted, just blank.
    if (number) {
        PaintCentred(canvas, *number, s * 0.46f);
    }
    return std::move(canvas).Take();
}

PixelImage PaintLock(int side) {
    Canvas canvas(side, side);
    const auto s = static_cast<float>(side);
    const Color metal{96, 106, 124, 255};
    // The ring goes first: the body, whose top is at 0.42 s, hides its lower part and leaves the
    // shackle.
    canvas.Draw(RingShape({s * 0.5f, s * 0.4f}, s * 0.19f, s * 0.08f), Color{160, 168, 182, 255});
    const Shape body = RoundedRectShape({s * 0.5f, s * 0.66f}, {s * 0.3f, s * 0.24f}, s * 0.06f);
    canvas.DrawShadow(body, {0, s * 0.03f}, s * 0.04f, Color{0, 0, 0, 90});
    canvas.Draw(body, LinearGradient({0, s * 0.42f}, Lighter(metal, 0.25f), {0, s * 0.9f}, metal));
    canvas.Draw(CircleShape({s * 0.5f, s * 0.62f}, s * 0.06f), Color{40, 44, 52, 255});
    canvas.Draw(CapsuleShape({s * 0.5f, s * 0.64f}, {s * 0.5f, s * 0.76f}, s * 0.03f),
                Color{40, 44, 52, 255});
    return std::move(canvas).Take();
}

PixelImage PaintLeftRoom(int side) {
    Canvas canvas(side, side);
    const auto s = static_cast<float>(side);
    const Vec2 centre = canvas.centre();
    canvas.Draw(CircleShape(centre, s * 0.44f), Color{192, 57, 43, 235});
    canvas.Draw(CapsuleShape({s * 0.32f, s * 0.32f}, {s * 0.68f, s * 0.68f}, s * 0.06f), Color::White());
    canvas.Draw(CapsuleShape({s * 0.68f, s * 0.32f}, {s * 0.32f, s * 0.68f}, s * 0.06f), Color::White());
    return std::move(canvas).Take();
}

PixelImage PaintCoin(int side) {
    Canvas canvas(side, side);
    const auto s = static_cast<float>(side);
    const Vec2 centre = canvas.centre();
    // The same disc 0.03 s lower leaves a dark edge under the coin; its bottom at 0.97 s still
    // fits the canvas.
    canvas.Draw(CircleShape(centre + Vec2{0, s * 0.03f}, s * 0.44f), kGoldDark);
    canvas.Draw(CircleShape(centre, s * 0.44f), RadialGradient(centre - Vec2{s * 0.12f, s * 0.14f}, s * 0.55f,
                                                               Color{255, 236, 150, 255}, kGold));
    canvas.Draw(RingShape(centre, s * 0.34f, s * 0.03f), kGoldDark);
    canvas.Draw(StarShape(centre, s * 0.22f, s * 0.09f, 5), Color{255, 248, 210, 255});
    return std::move(canvas).Take();
}

PixelImage PaintStar(int side) {
    Canvas canvas(side, side);
    const auto s = static_cast<float>(side);
    // A five-pointed star reaches 0.46 up but only 0.46 * cos 36 degrees, about 0.37, down. Moving
    // the centre down by 0.03 brings the margins closer, to about 0.07 above and 0.10 below.
    const Shape star = StarShape(canvas.centre() + Vec2{0, s * 0.03f}, s * 0.46f, s * 0.2f, 5);
    canvas.Draw(Grown(star, s * 0.02f), kGoldDark);
    canvas.Draw(star, LinearGradient({0, 0}, Color{255, 236, 150, 255}, {0, s}, kGold));
    return std::move(canvas).Take();
}

PixelImage PaintPanel(int side, int border) {
    Canvas canvas(side, side);
    const auto s = static_cast<float>(side);
    const auto b = static_cast<float>(border);
    const Vec2 centre = canvas.centre();
    // Inset and corner radius together stay within one border width: 0.2 b + 0.7 b at the sides,
    // 0.3 b + 0.7 b at the bottom. Cut into nine slices at that width, the curves stay whole in
    // the corner pieces and only straight edges are stretched.
    const Vec2 half{s / 2 - b * 0.2f, s / 2 - b * 0.25f};
    canvas.DrawShadow(RoundedRectShape(centre, half, b * 0.7f), {0, b * 0.1f}, b * 0.15f, Color{0, 0, 0, 70});
    canvas.Draw(RoundedRectShape(centre - Vec2{0, b * 0.05f}, half, b * 0.7f), Color::White());
    return std::move(canvas).Take();
}

PixelImage PaintButton(int side, int border) {
    Canvas canvas(side, side);
    const auto s = static_cast<float>(side);
    const auto b = static_cast<float>(border);
    const Vec2 centre = canvas.centre();
    const Vec2 half{s / 2 - b * 0.1f, s / 2 - b * 0.2f};
    // A darker lip under the face gives the button its depth.
    canvas.Draw(RoundedRectShape(centre + Vec2{0, b * 0.1f}, half, b * 0.8f), Color{200, 200, 200, 255});
    // The face ends 0.3 b above the picture's bottom and the lip 0.1 b, which leaves 0.2 b of lip
    // in view. At the top the face starts higher, at 0.18 b against 0.3 b, and hides the lip.
    canvas.Draw(RoundedRectShape(centre - Vec2{0, b * 0.06f}, half - Vec2{0, b * 0.04f}, b * 0.8f),
                LinearGradient(centre - Vec2{0, s / 2}, Color::White(), centre + Vec2{0, s / 2},
                               Color{236, 236, 236, 255}));
    return std::move(canvas).Take();
}

PixelImage PaintBubble(int side, int border) {
    Canvas canvas(side, side);
    const auto s = static_cast<float>(side);
    const auto b = static_cast<float>(border);
    const Vec2 centre = canvas.centre();
    // The shadow's shape reaches 0.05 b further down than the bubble and is then lowered by 0.08
    // b, so a strip of 0.13 b and its soft edge show beneath.
    canvas.DrawShadow(RoundedRectShape(centre, {s / 2 - b * 0.25f, s / 2 - b * 0.25f}, b * 0.9f),
                      {0, b * 0.08f}, b * 0.15f, Color{0, 0, 0, 60});
    canvas.Draw(RoundedRectShape(centre, {s / 2 - b * 0.25f, s / 2 - b * 0.3f}, b * 0.9f), Color::White());
    return std::move(canvas).Take();
}

PixelImage PaintCover(int side, int border, std::uint8_t alpha) {
    Canvas canvas(side, side);
    const auto s = static_cast<float>(side);
    const auto b = static_cast<float>(border);
    const Vec2 centre = canvas.centre();
    const Vec2 half{s / 2 - 2, s / 2 - 2};
    canvas.Draw(RoundedRectShape(centre, half, b * 0.6f), Color{30, 36, 48, alpha});
    canvas.Draw(Shape{[outer = RoundedRectShape(centre, half - Vec2{b * 0.15f, b * 0.15f}, b * 0.5f),
                       b](Vec2 p) { return std::abs(outer.distance(p)) - b * 0.05f; },
                      {0, 0},
                      {s, s}},
                Color{255, 255, 255, 150});
    return std::move(canvas).Take();
}

PixelImage PaintSquareMarker(int side) {
    Canvas canvas(side, side);
    const auto s = static_cast<float>(side);
    canvas.Draw(RingShape(canvas.centre(), s * 0.4f, s * 0.04f), Color{120, 120, 130, 120});
    return std::move(canvas).Take();
}

PixelImage PaintCircle(int side) {
    Canvas canvas(side, side);
    // Stopping one pixel short keeps the soft rim, which goes half a pixel beyond the outline,
    // inside the picture.
    canvas.Draw(CircleShape(canvas.centre(), static_cast<float>(side) * 0.5f - 1), Color::White());
    return std::move(canvas).Take();
}

PixelImage PaintAvatar(int index, int side) {
    static constexpr std::array<Color, 12> kBackdrops = {
        Color{129, 212, 250, 255}, Color{255, 171, 145, 255}, Color{165, 214, 167, 255},
        Color{206, 147, 216, 255}, Color{255, 224, 130, 255}, Color{128, 203, 196, 255},
        Color{244, 143, 177, 255}, Color{159, 168, 218, 255}, Color{188, 170, 164, 255},
        Color{197, 225, 165, 255}, Color{255, 204, 128, 255}, Color{144, 202, 249, 255}};
    static constexpr std::array<Color, 4> kSkins = {Color{255, 224, 189, 255}, Color{241, 194, 125, 255},
                                                    Color{198, 134, 66, 255}, Color{141, 85, 36, 255}};
    static constexpr std::array<Color, 5> kHair = {Color{45, 35, 30, 255}, Color{120, 72, 40, 255},
                                                   Color{230, 190, 90, 255}, Color{200, 70, 40, 255},
                                                   Color{90, 90, 100, 255}};
    // In C++ the remainder of a negative number is not positive; adding the count and taking the
    // remainder again maps -1 to the last avatar. kAvatarCount must not exceed the 12 backdrops.
    const int i = ((index % kAvatarCount) + kAvatarCount) % kAvatarCount;
    const Color backdrop = kBackdrops[static_cast<std::size_t>(i)];
    const Color skin = kSkins[static_cast<std::size_t>(i % 4)];
    // The features follow from i by different remainders, so an index gives the same face each
    // time. i = 5 gives skin 1, hair (15 + 1) % 5 = 1, a bun and glasses, but no hat or beard.
    const Color hair = kHair[static_cast<std::size_t>((i * 3 + 1) % 5)];
    const int hairStyle = i % 3;  // short, long, a bun
    const bool glasses = i % 4 == 1;
    const bool hat = i % 5 == 3;
    const bool beard = i % 6 == 4;

    Canvas canvas(side, side);
    const auto s = static_cast<float>(side);
    const Vec2 centre = canvas.centre();
    canvas.Draw(CircleShape(centre, s * 0.5f - 1),
                RadialGradient(centre - Vec2{0, s * 0.2f}, s * 0.7f, Lighter(backdrop, 0.35f), backdrop));
    // Shoulders, then the head, then what grows or sits on it.
    const Color shirt = Darker(backdrop, 0.35f);
    canvas.Draw(EllipseShape({s * 0.5f, s * 0.98f}, {s * 0.36f, s * 0.2f}), shirt);
    const Vec2 face{s * 0.5f, s * 0.5f};
    // Long hair has to come before the head, which then covers its middle.
    if (hairStyle == 1) {
        canvas.Draw(RoundedRectShape({s * 0.5f, s * 0.56f}, {s * 0.26f, s * 0.24f}, s * 0.12f), hair);
    }
    canvas.Draw(CircleShape(face, s * 0.24f),
                RadialGradient(face - Vec2{s * 0.06f, s * 0.08f}, s * 0.32f, Lighter(skin, 0.2f), skin));
    canvas.Draw(CircleShape({s * 0.26f, s * 0.52f}, s * 0.045f), skin);
    canvas.Draw(CircleShape({s * 0.74f, s * 0.52f}, s * 0.045f), skin);
    canvas.Draw(EllipseShape({s * 0.5f, s * 0.33f}, {s * 0.24f, s * 0.1f}), hair);
    if (hairStyle == 2) {
        canvas.Draw(CircleShape({s * 0.5f, s * 0.2f}, s * 0.09f), hair);
    }
    if (hat) {
        canvas.Draw(EllipseShape({s * 0.5f, s * 0.31f}, {s * 0.3f, s * 0.05f}), Color{52, 73, 94, 255});
        canvas.Draw(RoundedRectShape({s * 0.5f, s * 0.22f}, {s * 0.17f, s * 0.09f}, s * 0.05f),
                    Color{52, 73, 94, 255});
        canvas.Draw(RoundedRectShape({s * 0.5f, s * 0.28f}, {s * 0.17f, s * 0.02f}, 0),
                    Color{231, 76, 60, 255});
    }
    // Painted before the mouth, which lies within the beard's height of 0.56 s to 0.76 s and would
    // otherwise be hidden.
    if (beard) {
        canvas.Draw(EllipseShape({s * 0.5f, s * 0.66f}, {s * 0.18f, s * 0.1f}), hair);
    }
    const Color ink{40, 40, 48, 255};
    for (float x : {0.41f, 0.59f}) {
        canvas.Draw(CircleShape({s * x, s * 0.5f}, s * 0.028f), ink);
        canvas.Draw(CircleShape({s * (x + 0.008f), s * 0.49f}, s * 0.009f), Color::White());
    }
    if (glasses) {
        for (float x : {0.41f, 0.59f}) {
            canvas.Draw(RingShape({s * x, s * 0.5f}, s * 0.065f, s * 0.015f), ink);
        }
        // The lenses are centred 0.065 s from 0.475 s and 0.525 s, and the bridge runs a little
        // past both points.
        canvas.Draw(CapsuleShape({s * 0.47f, s * 0.49f}, {s * 0.53f, s * 0.49f}, s * 0.008f), ink);
    }
    canvas.Draw(CircleShape({s * 0.34f, s * 0.58f}, s * 0.035f), WithAlpha(Color{255, 120, 120, 255}, 90));
    canvas.Draw(CircleShape({s * 0.66f, s * 0.58f}, s * 0.035f), WithAlpha(Color{255, 120, 120, 255}, 90));
    // A smile: the lower part of a ring.
    const Shape ring = RingShape({s * 0.5f, s * 0.56f}, s * 0.08f, s * 0.02f);
    // The larger of two distances describes the overlap of two shapes: here the ring and
    // everything below 0.585 s. As the ring's centre is at 0.56 s, a bit less than its lower half
    // is left.
    canvas.Draw(Shape{[ring, s](Vec2 p) { return std::max(ring.distance(p), s * 0.585f - p.y); },
                      ring.boundsMin, ring.boundsMax},
                Color{150, 50, 50, 255});
    return std::move(canvas).Take();
}

}  // namespace tiravel::art
