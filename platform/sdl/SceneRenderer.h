#pragma once

#include <cstdint>
#include <vector>

#include "platform/ArtNames.h"
#include "platform/Math.h"
#include "platform/sdl/FrameCache.h"
#include "platform/sdl/SpriteTextures.h"
#include "platform/sdl/TextTextures.h"
#include "platform/sdl/Viewport.h"

struct SDL_Renderer;
struct SDL_FRect;
struct SDL_Texture;

namespace tiravel {
class Engine;
class GameObject;
class Image;
class Text;
class InputField;
class Toggle;
}  // namespace tiravel

namespace tiravel::sdl {

// Draws the engine's object tree in draw order (roots, then each object before its children, siblings in
// order): images with colour and fill, labels, input fields with their caret, toggles as switches, scroll
// lists clipped to their box; a held button shrinks a little and darkens, a disabled one is greyed out.
// The frame is kept: a new one redraws only where something changed (a pulsing ring, a moving pawn, the
// clock's fill), everything else (the board, the yards, the panels) shows as it was drawn.
class SceneRenderer {
  public:
    SceneRenderer(SDL_Renderer* renderer, SpriteTextures& sprites, TextTextures& labels,
                  std::uint32_t outputFormat);

    // The whole frame: bars outside the layout, the layout's background, then the tree.
    void Render(const Engine& engine, const Viewport& viewport, double caretClock);

    // A number that changes whenever what Render would draw changes (positions, sizes, pictures,
    // colours, fills, texts, what is shown): the window skips frames while it stays the same.
    static std::uint64_t Signature(const Engine& engine);

    // Output pixels the last frame redrew.
    std::int64_t redrawnPixels() const { return frame_.redrawnPixels(); }
    // Drawn objects the still layer under the redrawn regions holds now.
    std::size_t stillLength() const { return frame_.stillLength(); }

    Color background = art::kBackground;
    Color bars = {8, 12, 20, 255};

  private:
    // Where an object is drawn: the layout transform of its parent chain, then the shrink of held buttons
    // (a layout point p is drawn at p * pressScale + pressOffset).
    struct Placement {
        Vec2 parentPosition;
        Vec2 parentScale{1, 1};
        float pressScale = 1;
        Vec2 pressOffset;
        Color tint = Color::White();
    };
    struct Box {
        float x = 0, y = 0, w = 0, h = 0;  // window pixels
    };

    // An object with something to draw, as this frame draws it.
    struct Item {
        const GameObject* object = nullptr;
        Box box;
        float pixelsPerUnit = 1;
        Color tint;
        int clip = -1;  // index in clips_ of the scroll list box it is cut to, or -1
    };

    // Walks the tree in draw order into items_ and drawn_.
    void Collect(const Engine& engine);
    void CollectObject(const GameObject& object, const Placement& placement, int clip);
    std::uint64_t DrawnSignature(const GameObject& object, const Box& box, Color tint, int clip) const;
    std::uint64_t BackdropSignature() const;
    // Where an item draws, cut to its clip.
    PixelBox Measure(const Item& item);
    void DrawKeptFrame(const std::vector<PixelBox>& regions);
    PixelBox Whole() const;
    // Draws, cut to `region`, what lies under items_[first] (the backdrop, or the still layer holding the
    // items before it) and then each item up to `end` that reaches into the region.
    void DrawRegion(const PixelBox& region, std::size_t first, std::size_t end);
    void DrawBackdrop();
    void DrawComponents(const GameObject& object, const Box& box, float pixelsPerUnit, Color tint);
    // A picture turned by `degrees` about its centre (a whole picture, not sliced, not filled).
    void DrawTurned(const SpriteTextures::Entry& entry, const Box& box, Color color, float degrees);
    Box ToWindow(Vec2 centre, Vec2 size, const Placement& placement) const;
    void DrawImage(const Image& image, const Box& box, Color tint);
    void DrawText(const Text& text, const Box& box, float pixelsPerUnit, Color tint);
    void DrawInputField(const GameObject& object, const InputField& field, const Box& box,
                        float pixelsPerUnit, Color tint);
    void DrawToggle(const Toggle& toggle, const Box& box, Color tint);
    void DrawLabel(const std::string& text, int pixelSize, bool bold, TextAlignment alignment, Color color,
                   const Box& box);
    void DrawTexture(const SpriteTextures::Entry& entry, const Box& box, Color color);
    void DrawSliced(const SpriteTextures::Entry& entry, const Box& box, Color color);
    void DrawSlices(const SpriteTextures::Entry& entry, const Box& box, float corner, Color color);
    // Draws the sized copy of `source` for `box` if there is one.
    bool DrawSizedCopy(SDL_Texture* source, int style, const Box& box, Color color,
                       const SizedCopies::Paint& paint);
    void DrawRadial(const SpriteTextures::Entry* entry, const Box& box, Color color, float fill);
    void FillBox(const Box& box, Color color);
    // Lets an item's drawing go ahead when drawing, records where it would draw when measuring.
    bool Inks(const Box& box);
    void SetClip(const PixelBox& clip);

    SDL_Renderer* renderer_;
    SpriteTextures& sprites_;
    TextTextures& labels_;
    Viewport viewport_;
    double caretClock_ = 0;
    std::vector<Item> items_;
    std::vector<FrameCache::Drawn> drawn_;
    std::vector<PixelBox> clips_;
    PixelBox currentClip_;
    bool measuring_ = false;
    PixelBox ink_;
    FrameCache frame_;
};

}  // namespace tiravel::sdl
