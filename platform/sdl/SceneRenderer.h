#pragma once

#include <cstdint>
#include <vector>

#include "platform/Math.h"
#include "platform/sdl/SpriteTextures.h"
#include "platform/sdl/StillLayer.h"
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
// What keeps still at the start of the draw order (the board, the yards) is drawn once into a still layer
// and shown from there while it does not change.
class SceneRenderer {
  public:
    SceneRenderer(SDL_Renderer* renderer, SpriteTextures& sprites, TextTextures& labels,
                  std::uint32_t outputFormat);

    // The whole frame: bars outside the layout, the layout's background, then the tree.
    void Render(const Engine& engine, const Viewport& viewport, double caretClock);

    // A number that changes whenever what Render would draw changes (positions, sizes, pictures,
    // colours, fills, texts, what is shown): the window skips frames while it stays the same.
    static std::uint64_t Signature(const Engine& engine);

    // Drawn objects the still layer holds now.
    std::size_t stillLength() const { return still_.length(); }

    Color background = {24, 42, 74, 255};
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

    // One walk of the tree for the still layer's pass; false when a Reuse pass found the layer stale.
    bool DrawPass(const Engine& engine, StillLayer::Pass pass);
    void DrawBackdrop();
    void DrawObject(const GameObject& object, const Placement& placement);
    std::uint64_t DrawnSignature(const GameObject& object, const Box& box, Color tint) const;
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
    void PushClip(const Box& box);
    void PopClip();

    SDL_Renderer* renderer_;
    SpriteTextures& sprites_;
    TextTextures& labels_;
    Viewport viewport_;
    double caretClock_ = 0;
    std::vector<Box> clips_;
    StillLayer still_;
};

}  // namespace tiravel::sdl
