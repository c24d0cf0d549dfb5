/*
 * Draws the menu pictograms from a table that pairs a name with a painter function. PaintMenuIcon
 * searches the table, makes a square transparent canvas for the match and lets the painter fill
 * it; a name without an entry gives nothing and no canvas is made. Painters place things as
 * fractions of the side s, so an icon keeps its proportions at other sizes. Blending can add
 * opacity but never remove it, so holes such as the gear's hub are painted in dark blue instead of
 * being cut out.
 */
#include "platform/sdl/art/MenuIcons.h"

#include <cmath>
#include <numbers>

#include "platform/sdl/art/Canvas.h"

namespace tiravel::art {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
const Color kInk = Color::White();

Vec2 OnCircle(Vec2 centre, float radius, float angle) {
    // Angle 0 points right and growing angles turn clockwise, as y runs downwards.
    return centre + Vec2{std::cos(angle), std::sin(angle)} * radius;
}

void Gear(Canvas& c, float s) {
    const Vec2 m = c.centre();
    for (int tooth = 0; tooth < 8; ++tooth) {
        const float a = static_cast<float>(tooth) * kPi / 4;
        // The teeth start at 0.2, inside the disc of 0.28 drawn next, so no gap shows at their
        // roots.
        c.Draw(CapsuleShape(OnCircle(m, s * 0.2f, a), OnCircle(m, s * 0.36f, a), s * 0.07f), kInk);
    }
    c.Draw(CircleShape(m, s * 0.28f), kInk);
    c.Draw(CircleShape(m, s * 0.11f), Color{24, 42, 74, 255});
}

void Person(Canvas& c, Vec2 head, float s, Color color) {
    c.Draw(CircleShape(head, s * 0.11f), color);
    // The body's top, 0.25 - 0.14 = 0.11 below the head's centre, just meets the head's lower
    // edge. s is the icon's side, not the figure's height.
    c.Draw(EllipseShape(head + Vec2{0, s * 0.25f}, {s * 0.19f, s * 0.14f}), color);
}

void Friends(Canvas& c, float s) {
    // The fainter figure goes first so that the opaque one covers it where they overlap.
    Person(c, {s * 0.64f, s * 0.3f}, s, WithAlpha(kInk, 170));
    Person(c, {s * 0.4f, s * 0.36f}, s, kInk);
}

// One friend and a minus: the friend leaves the list.
void Unfriend(Canvas& c, float s) {
    Person(c, {s * 0.38f, s * 0.32f}, s, kInk);
    c.Draw(CapsuleShape({s * 0.62f, s * 0.5f}, {s * 0.86f, s * 0.5f}, s * 0.055f), kInk);
}

// Two chain links: the account linked to the social network.
void Link(Canvas& c, float s) {
    const Vec2 m = c.centre();
    // The centres end up about 0.34 s apart and each ring reaches 0.2 s outwards, so the two bands
    // cross.
    const Vec2 along = Vec2{1, -1} * (s * 0.12f);
    for (const float side : {-1.0f, 1.0f}) {
        const Vec2 centre = m + along * side;
        c.Draw(RingShape(centre, s * 0.17f, s * 0.06f), kInk);
    }
}

void Wheel(Canvas& c, float s) {
    const Vec2 m = c.centre() + Vec2{0, s * 0.03f};
    c.Draw(RingShape(m, s * 0.36f, s * 0.05f), kInk);
    for (int spoke = 0; spoke < 8; ++spoke) {
        // The extra kPi / 8 turns the spokes by 22.5 degrees, so the pointer at the top stands
        // between two of them.
        const float a = static_cast<float>(spoke) * kPi / 4 + kPi / 8;
        c.Draw(CapsuleShape(m, OnCircle(m, s * 0.33f, a), s * 0.025f), kInk);
    }
    c.Draw(CircleShape(m, s * 0.08f), kInk);
    c.Draw(PolygonShape({{s * 0.42f, s * 0.04f}, {s * 0.58f, s * 0.04f}, {s * 0.5f, s * 0.2f}}), kInk);
}

void Shop(Canvas& c, float s) {
    c.Draw(RingShape({s * 0.5f, s * 0.36f}, s * 0.13f, s * 0.04f), kInk);
    c.Draw(RoundedRectShape({s * 0.5f, s * 0.62f}, {s * 0.3f, s * 0.22f}, s * 0.06f), kInk);
    c.Draw(CircleShape({s * 0.38f, s * 0.5f}, s * 0.03f), Color{24, 42, 74, 255});
    c.Draw(CircleShape({s * 0.62f, s * 0.5f}, s * 0.03f), Color{24, 42, 74, 255});
}

void Robot(Canvas& c, float s) {
    c.Draw(CapsuleShape({s * 0.5f, s * 0.1f}, {s * 0.5f, s * 0.24f}, s * 0.03f), kInk);
    c.Draw(CircleShape({s * 0.5f, s * 0.1f}, s * 0.05f), kInk);
    c.Draw(RoundedRectShape({s * 0.5f, s * 0.5f}, {s * 0.32f, s * 0.26f}, s * 0.1f), kInk);
    const Color eye{24, 42, 74, 255};
    c.Draw(CircleShape({s * 0.38f, s * 0.46f}, s * 0.07f), eye);
    c.Draw(CircleShape({s * 0.62f, s * 0.46f}, s * 0.07f), eye);
    c.Draw(RoundedRectShape({s * 0.5f, s * 0.63f}, {s * 0.14f, s * 0.03f}, s * 0.02f), eye);
    c.Draw(RoundedRectShape({s * 0.5f, s * 0.86f}, {s * 0.2f, s * 0.06f}, s * 0.03f), kInk);
}

void Globe(Canvas& c, float s) {
    const Vec2 m = c.centre();
    const float r = s * 0.38f;
    c.Draw(RingShape(m, r, s * 0.045f), kInk);
    c.Draw(CapsuleShape(m - Vec2{r, 0}, m + Vec2{r, 0}, s * 0.022f), kInk);
    c.Draw(CapsuleShape(m - Vec2{0, r}, m + Vec2{0, r}, s * 0.022f), kInk);
    c.Draw(Shape{[m, r, s](Vec2 p) {
                     const Vec2 d = p - m;
                     // Stretching x by 1 / 0.45 turns the circle of radius r into a meridian that
                     // reaches 0.45 r to either side. The distance is taken in the stretched
                     // space, so the line is thinner at its sides than at the poles.
                     const float inner = std::abs(std::hypot(d.x / 0.45f, d.y) - r);
                     return inner - s * 0.022f;
                 },
                 m - Vec2{r, r} - Vec2{4, 4}, m + Vec2{r, r} + Vec2{4, 4}},
           kInk);
    for (float y : {-0.5f, 0.5f}) {
        // Half the chord at that height: at 0.5 r the line reaches 0.866 r to either side and ends
        // on the rim.
        const float half = std::sqrt(1 - y * y) * r;
        c.Draw(CapsuleShape(m + Vec2{-half, y * r}, m + Vec2{half, y * r}, s * 0.02f), kInk);
    }
}

void Key(Canvas& c, float s) {
    c.Draw(RingShape({s * 0.32f, s * 0.5f}, s * 0.15f, s * 0.07f), kInk);
    c.Draw(CapsuleShape({s * 0.46f, s * 0.5f}, {s * 0.86f, s * 0.5f}, s * 0.05f), kInk);
    c.Draw(CapsuleShape({s * 0.74f, s * 0.5f}, {s * 0.74f, s * 0.66f}, s * 0.045f), kInk);
    c.Draw(CapsuleShape({s * 0.84f, s * 0.5f}, {s * 0.84f, s * 0.62f}, s * 0.045f), kInk);
}

void Pencil(Canvas& c, float s) {
    c.Draw(CapsuleShape({s * 0.28f, s * 0.72f}, {s * 0.72f, s * 0.28f}, s * 0.1f), kInk);
    // The triangle's base is about as wide as the body, 0.2 s, and its tip lies on the body's own
    // diagonal.
    c.Draw(PolygonShape({{s * 0.14f, s * 0.86f}, {s * 0.2f, s * 0.66f}, {s * 0.34f, s * 0.8f}}), kInk);
}

void Video(Canvas& c, float s) {
    c.Draw(RoundedRectShape(c.centre(), {s * 0.38f, s * 0.28f}, s * 0.08f), kInk);
    c.Draw(PolygonShape({{s * 0.42f, s * 0.36f}, {s * 0.64f, s * 0.5f}, {s * 0.42f, s * 0.64f}}),
           Color{24, 42, 74, 255});
}

void Pawns(Canvas& c, float s) {
    // The second pawn is translucent and drawn last, yet leaves the first unchanged where they
    // overlap: white over opaque white stays white.
    for (const auto& [x, alpha] : {std::pair{0.36f, 255}, std::pair{0.64f, 170}}) {
        const auto a = static_cast<std::uint8_t>(alpha);
        c.Draw(CircleShape({s * x, s * 0.3f}, s * 0.11f), WithAlpha(kInk, a));
        c.Draw(PolygonShape({{s * (x - 0.07f), s * 0.38f},
                             {s * (x + 0.07f), s * 0.38f},
                             {s * (x + 0.16f), s * 0.8f},
                             {s * (x - 0.16f), s * 0.8f}}),
               WithAlpha(kInk, a));
    }
}

}  // namespace

std::optional<PixelImage> PaintMenuIcon(std::string_view name, int side) {
    using Painter = void (*)(Canvas&, float);
    constexpr std::pair<std::string_view, Painter> kIcons[] = {
        {"icon_gear", Gear},   {"icon_friends", Friends},   {"icon_wheel", Wheel},
        {"icon_shop", Shop},   {"icon_robot", Robot},       {"icon_globe", Globe},
        {"icon_key", Key},     {"icon_pencil", Pencil},     {"icon_video", Video},
        {"icon_pawns", Pawns}, {"icon_unfriend", Unfriend}, {"icon_link", Link},
    };
    for (const auto& [iconName, paint] : kIcons) {
        if (iconName == name) {
            Canvas canvas(side, side);
            paint(canvas, static_cast<float>(side));
            return std::move(canvas).Take();
        }
    }
    return std::nullopt;
}

}  // namespace tiravel::art
