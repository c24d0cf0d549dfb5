#pragma once

#include <functional>
#include <vector>

#include "platform/Math.h"
#include "platform/Sprite.h"

namespace tiravel::art {

// A shape as a signed distance in pixels from its outline: negative inside, positive outside. Painting
// through distances gives smooth, anti-aliased edges for free.
struct Shape {
    std::function<float(Vec2)> distance;
    // The pixels the shape can touch: min and max corners.
    Vec2 boundsMin;
    Vec2 boundsMax;
};

Shape CircleShape(Vec2 centre, float radius);
Shape RingShape(Vec2 centre, float radius, float width);
Shape RoundedRectShape(Vec2 centre, Vec2 halfSize, float cornerRadius);
// A thick line with round ends.
Shape CapsuleShape(Vec2 from, Vec2 to, float halfWidth);
// A closed polygon given by its corners in order.
Shape PolygonShape(std::vector<Vec2> corners);
Shape StarShape(Vec2 centre, float outerRadius, float innerRadius, int points, float rotation = 0);
Shape EllipseShape(Vec2 centre, Vec2 radii);

// The colour a shape gets at a point.
using Paint = std::function<Color(Vec2)>;
Paint Solid(Color color);
Paint LinearGradient(Vec2 from, Color fromColor, Vec2 to, Color toColor);
Paint RadialGradient(Vec2 centre, float radius, Color inner, Color outer);

Color Mix(Color a, Color b, float t);
Color Lighter(Color color, float amount);
Color Darker(Color color, float amount);
Color WithAlpha(Color color, std::uint8_t alpha);

// An RGBA picture painted shape by shape, each one over what is there.
class Canvas {
  public:
    Canvas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    Vec2 size() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
    Vec2 centre() const { return size() * 0.5f; }

    void Draw(const Shape& shape, const Paint& paint);
    void Draw(const Shape& shape, Color color) { Draw(shape, Solid(color)); }
    // A soft shadow: the shape blurred by `softness` pixels, offset, in a translucent colour.
    void DrawShadow(const Shape& shape, Vec2 offset, float softness, Color color);
    // Another picture placed with its top-left corner at `at`, scaled to `size`.
    void Blit(const PixelImage& picture, Vec2 at, Vec2 size);

    Color At(int x, int y) const;
    PixelImage Take() &&;

  private:
    void Blend(int x, int y, Color color, float coverage);

    int width_;
    int height_;
    std::vector<std::uint8_t> rgba_;
};

}  // namespace tiravel::art
