/*
 * Paints smooth-edged shapes into an RGBA byte buffer. A Shape tells how far a point is from its
 * outline, a Paint tells which colour a point has, and Draw asks for both at the middle of the
 * pixels inside the shape's bounds. The distance becomes a coverage between 0 and 1, and Blend
 * lays the colour over the pixel with that weight, so later calls cover earlier ones. DrawShadow
 * and Blit end in the same Blend. Take hands the buffer over and has to be the last call on a
 * canvas.
 */
#include "platform/sdl/art/Canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tiravel::art {
namespace {

float Length(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}
float Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}

Vec2 Min(Vec2 a, Vec2 b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y)};
}
Vec2 Max(Vec2 a, Vec2 b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y)};
}

std::uint8_t ToByte(float value) {
    // Adding 0.5 before the cast rounds to the nearest value; the clamp comes first, so the
    // highest sum is 255.5, which still truncates to 255.
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f) + 0.5f);
}

// Distance from p to the segment a-b.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float lengthSquared = Dot(ab, ab);
    // t is where p falls along the segment, held to 0..1 so that points beyond an end measure to
    // that end. A segment of no length would divide by zero and takes t = 0, the distance to a.
    const float t = lengthSquared > 0 ? std::clamp(Dot(p - a, ab) / lengthSquared, 0.0f, 1.0f) : 0.0f;
    return Length(p - (a + ab * t));
}

}  // namespace

Shape CircleShape(Vec2 centre, float radius) {
    // Draw still gives colour up to half a pixel outside the outline; the extra pixel keeps that
    // soft edge within the bounds.
    const Vec2 reach{radius + 1, radius + 1};
    return {[=](Vec2 p) { return Length(p - centre) - radius; }, centre - reach, centre + reach};
}

Shape RingShape(Vec2 centre, float radius, float width) {
    const Vec2 reach{radius + width + 1, radius + width + 1};
    // The radius runs along the middle of the band: radius 10 and width 4 cover distances 8 to 12
    // from the centre.
    return {[=](Vec2 p) { return std::abs(Length(p - centre) - radius) - width * 0.5f; }, centre - reach,
            centre + reach};
}

Shape RoundedRectShape(Vec2 centre, Vec2 halfSize, float cornerRadius) {
    const float radius = std::min({cornerRadius, halfSize.x, halfSize.y});
    const Vec2 inner = halfSize - Vec2{radius, radius};
    const Vec2 reach = halfSize + Vec2{1, 1};
    return {[=](Vec2 p) {
                // q is the point's offset from the corner of the inner rectangle, folded into one
                // quadrant by abs. With a half size of 10 x 6 and a radius of 2, a point 11 to the
                // right has q = (3, -4) and gets 3 + 0 - 2 = 1, one pixel outside; the centre has
                // q = (-8, -4) and gets 0 - 4 - 2 = -6.
                const Vec2 q{std::abs(p.x - centre.x) - inner.x, std::abs(p.y - centre.y) - inner.y};
                const float outside = Length(Max(q, {0, 0}));
                const float inside = std::min(std::max(q.x, q.y), 0.0f);
                return outside + inside - radius;
            },
            centre - reach, centre + reach};
}

Shape CapsuleShape(Vec2 from, Vec2 to, float halfWidth) {
    const Vec2 reach{halfWidth + 1, halfWidth + 1};
    return {[=](Vec2 p) { return SegmentDistance(p, from, to) - halfWidth; }, Min(from, to) - reach,
            Max(from, to) + reach};
}

Shape PolygonShape(std::vector<Vec2> corners) {
    // The list must not be empty. The bounds are gathered here, before the corners move into the
    // closure.
    Vec2 low = corners.front();
    Vec2 high = corners.front();
    for (Vec2 c : corners) {
        low = Min(low, c);
        high = Max(high, c);
    }
    return {[corners = std::move(corners)](Vec2 p) {
                float nearest = 1e9f;
                bool inside = false;
                for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
                    const Vec2 a = corners[i];
                    const Vec2 b = corners[j];
                    nearest = std::min(nearest, SegmentDistance(p, a, b));
                    // Even-odd test: each edge crossed by a ray to the right flips inside. A level
                    // edge fails the first comparison, so the division never sees b.y equal to
                    // a.y.
                    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
                        inside = !inside;
                    }
                }
                return inside ? -nearest : nearest;
            },
            low - Vec2{1, 1}, high + Vec2{1, 1}};
}

Shape StarShape(Vec2 centre, float outerRadius, float innerRadius, int points, float rotation) {
    std::vector<Vec2> corners;
    for (int i = 0; i < points * 2; ++i) {
        const float radius = i % 2 == 0 ? outerRadius : innerRadius;
        // Minus a quarter turn puts the first tip at the top, as y grows downwards. Five points
        // give ten corners 36 degrees apart, tips and notches in turn; points must be at least 1,
        // or PolygonShape gets an empty list.
        const float angle = rotation - std::numbers::pi_v<float> / 2 + std::numbers::pi_v<float> * i / points;
        corners.push_back(centre + Vec2{std::cos(angle), std::sin(angle)} * radius);
    }
    return PolygonShape(std::move(corners));
}

Shape EllipseShape(Vec2 centre, Vec2 radii) {
    const Vec2 reach = radii + Vec2{1, 1};
    const float smaller = std::min(radii.x, radii.y);
    return {[=](Vec2 p) {
                // Scaled circle distance: exact on the axes, close enough elsewhere for a smooth edge.
                const Vec2 q{(p.x - centre.x) / radii.x, (p.y - centre.y) / radii.y};
                return (Length(q) - 1.0f) * smaller;
            },
            centre - reach, centre + reach};
}

Paint Solid(Color color) {
    return [color](Vec2) { return color; };
}

Paint LinearGradient(Vec2 from, Color fromColor, Vec2 to, Color toColor) {
    const Vec2 axis = to - from;
    // The lower limit keeps the division defined when both ends are the same point; the axis is
    // then zero and fromColor fills the shape.
    const float lengthSquared = std::max(Dot(axis, axis), 1e-6f);
    return [=](Vec2 p) {
        return Mix(fromColor, toColor, std::clamp(Dot(p - from, axis) / lengthSquared, 0.0f, 1.0f));
    };
}

Paint RadialGradient(Vec2 centre, float radius, Color inner, Color outer) {
    return [=](Vec2 p) { return Mix(inner, outer, std::clamp(Length(p - centre) / radius, 0.0f, 1.0f)); };
}

Color Mix(Color a, Color b, float t) {
    const auto lerp = [t](std::uint8_t x, std::uint8_t y) {
        return ToByte(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t);
    };
    return {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), lerp(a.a, b.a)};
}

Color Lighter(Color color, float amount) {
    // White takes on the colour's own alpha, so a translucent colour stays as translucent as it
    // was.
    return Mix(color, WithAlpha(Color::White(), color.a), amount);
}

Color Darker(Color color, float amount) {
    return Mix(color, WithAlpha(Color::Black(), color.a), amount);
}

Color WithAlpha(Color color, std::uint8_t alpha) {
    return {color.r, color.g, color.b, alpha};
}

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), rgba_(static_cast<std::size_t>(width) * height * 4, 0) {}

void Canvas::Draw(const Shape& shape, const Paint& paint) {
    const int x0 = std::max(0, static_cast<int>(std::floor(shape.boundsMin.x)));
    const int y0 = std::max(0, static_cast<int>(std::floor(shape.boundsMin.y)));
    const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(shape.boundsMax.x)));
    const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(shape.boundsMax.y)));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const Vec2 p{x + 0.5f, y + 0.5f};
            // Half a pixel inside the outline counts as full, on the outline as 0.5, half a pixel
            // outside as nothing.
            const float coverage = std::clamp(0.5f - shape.distance(p), 0.0f, 1.0f);
            if (coverage > 0) {
                Blend(x, y, paint(p), coverage);
            }
        }
    }
}

void Canvas::DrawShadow(const Shape& shape, Vec2 offset, float softness, Color color) {
    Shape moved{[&shape, offset](Vec2 p) { return shape.distance(p - offset); },
                shape.boundsMin + offset - Vec2{softness, softness},
                shape.boundsMax + offset + Vec2{softness, softness}};
    const float soft = std::max(softness, 1.0f);
    const int x0 = std::max(0, static_cast<int>(moved.boundsMin.x));
    const int y0 = std::max(0, static_cast<int>(moved.boundsMin.y));
    const int x1 = std::min(width_ - 1, static_cast<int>(moved.boundsMax.x));
    const int y1 = std::min(height_ - 1, static_cast<int>(moved.boundsMax.y));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float d = moved.distance({x + 0.5f, y + 0.5f});
            // The fade spans softness pixels across the outline: with 10 it goes from 1 at 5
            // pixels inside to 0 at 5 outside. Squaring it thins the outer part, leaving 0.25 on
            // the outline itself.
            const float coverage = std::clamp(0.5f - d / soft, 0.0f, 1.0f);
            if (coverage > 0) {
                Blend(x, y, color, coverage * coverage);
            }
        }
    }
}

void Canvas::Blit(const PixelImage& picture, Vec2 at, Vec2 size) {
    if (picture.width <= 0 || picture.height <= 0 || size.x <= 0 || size.y <= 0) {
        return;
    }
    const int x0 = std::max(0, static_cast<int>(at.x));
    const int y0 = std::max(0, static_cast<int>(at.y));
    const int x1 = std::min(width_, static_cast<int>(at.x + size.x));
    const int y1 = std::min(height_, static_cast<int>(at.y + size.y));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Takes the nearest pixel without smoothing: a picture 10 wide, drawn 20 wide from x =
            // 0, reads column 3 for x = 7, as 7.5 / 20 * 10 is 3.75.
            const int sx = std::clamp(static_cast<int>((x + 0.5f - at.x) / size.x * picture.width), 0,
                                      picture.width - 1);
            const int sy = std::clamp(static_cast<int>((y + 0.5f - at.y) / size.y * picture.height), 0,
                                      picture.height - 1);
            const std::size_t i = (static_cast<std::size_t>(sy) * picture.width + sx) * 4;
            const Color source{picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2], 255};
            Blend(x, y, source, picture.rgba[i + 3] / 255.0f);
        }
    }
}

Color Canvas::At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 4;
    return {rgba_[i], rgba_[i + 1], rgba_[i + 2], rgba_[i + 3]};
}

// Straight-alpha "over": the new colour covers `coverage` times its own alpha of the pixel.
void Canvas::Blend(int x, int y, Color color, float coverage) {
    const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 4;
    const float sourceAlpha = color.a / 255.0f * coverage;
    const float destAlpha = rgba_[i + 3] / 255.0f;
    const float outAlpha = sourceAlpha + destAlpha * (1 - sourceAlpha);
    // Nothing there and nothing added: the division below would be by zero.
    if (outAlpha <= 0) {
        return;
    }
    // Weighted by alpha and divided by the result's alpha, as the stored colours are not
    // premultiplied. Source 200 over 100, both at half alpha, gives alpha 0.75 and (100 + 25) /
    // 0.75, about 167.
    const auto channel = [&](std::uint8_t source, std::uint8_t dest) {
        return ToByte((source * sourceAlpha + dest * destAlpha * (1 - sourceAlpha)) / outAlpha);
    };
    rgba_[i] = channel(color.r, rgba_[i]);
    rgba_[i + 1] = channel(color.g, rgba_[i + 1]);
    rgba_[i + 2] = channel(color.b, rgba_[i + 2]);
    rgba_[i + 3] = ToByte(outAlpha * 255);
}

PixelImage Canvas::Take() && {
    return PixelImage{width_, height_, std::move(rgba_)};
}

}  // namespace tiravel::art
