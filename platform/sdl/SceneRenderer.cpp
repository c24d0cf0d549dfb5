/*
 * Flattens the engine's object tree into a list of drawable items, works out which screen areas
 * changed since the last frame and repaints those. Render stores the viewport and caret clock,
 * then Collect walks the tree and fills items_, drawn_ and clips_, where items_[i] and drawn_[i]
 * describe the same object. The frame cache compares the signatures in drawn_ and calls back into
 * Measure for the area an item covers; DrawRegion then paints the items that reach into each
 * changed region. Measuring and painting share the same drawing methods, and Inks decides which of
 * the two is going on. Signature is separate from this path: it hashes the tree without drawing
 * anything.
 */
#include "platform/sdl/SceneRenderer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/ScrollList.h"
#include "platform/Text.h"
#include "platform/Toggle.h"

namespace tiravel::sdl {
namespace {

// A held button and its children are drawn at 95 percent, so a box 200 pixels wide shows 190 wide.
constexpr float kHeldScale = 0.95f;
constexpr Color kHeldTint{215, 215, 215, 255};
// Alpha is below 255 as well, so a disabled body also lets some of what lies behind it through.
constexpr Color kDisabledTint{150, 150, 150, 170};
// What lies on a disabled widget (its label, its glyph) is only dimmed, so it stays readable on the greyed
// body.
constexpr Color kDisabledContentTint{215, 215, 215, 235};
constexpr Color kPlaceholder{150, 150, 160, 255};
constexpr Color kDefaultFieldText{40, 44, 52, 255};
constexpr Color kSwitchOff{170, 176, 186, 255};
// Triangles in a full circle, 3 degrees each. DrawRadial uses a share of them that follows the
// fill: 0.25 takes 30.
constexpr int kRadialSegments = 120;
// Styles of sized copies: the whole picture, or its nine slices with a corner of so many pixels.
constexpr int kWholePicture = 0;
// Added to the rounded corner size, which is at least 0, so a sliced style never equals
// kWholePicture. A corner of 12 pixels gives style 13.
constexpr int kSlicedWithCorner = 1;

// 255 leaves a channel as it is and 0 clears it. The product is computed as int, so it cannot
// overflow, and the division cuts the remainder: 215 * 215 / 255 gives 181.
Color Multiply(Color a, Color b) {
    const auto channel = [](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(x * y / 255);
    };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a)};
}

SDL_FRect ToRect(float x, float y, float w, float h) {
    return SDL_FRect{x, y, w, h};
}

// SDL keeps these values on the texture until they are set again, and textures are shared between
// objects, so a draw has to set its own colour before copying.
void ApplyColor(SDL_Texture* texture, Color color) {
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
}

// The point on the edge of a box centred at the origin, half size (hx, hy), in the direction of `angle`
// measured clockwise from straight up.
Vec2 EdgePoint(float angle, float hx, float hy) {
    // Window y grows downwards, hence the minus on the cosine. The direction is stretched until it
    // meets the nearer pair of sides: for 45 degrees and a half size of (50, 20), tx is about 70.7
    // and ty about 28.3, so the point is (20, -20).
    const float dx = std::sin(angle);
    const float dy = -std::cos(angle);
    // A direction along one axis never meets the sides of the other; the huge value avoids
    // dividing by nearly zero and loses the min below.
    const float tx = std::abs(dx) > 1e-6f ? hx / std::abs(dx) : 1e9f;
    const float ty = std::abs(dy) > 1e-6f ? hy / std::abs(dy) : 1e9f;
    const float t = std::min(tx, ty);
    return {dx * t, dy * t};
}

std::string Masked(const std::string& text) {
    std::string bullets;
    for (unsigned char c : text) {
        // UTF-8 continuation bytes look like 10xxxxxx and are skipped, so a two-byte letter yields
        // one bullet, not two.
        if ((c & 0xC0) != 0x80) {
            bullets += "\xE2\x80\xA2";  // one bullet per character
        }
    }
    return bullets;
}

// A button drawn as a widget (a plain box or one of the stretching shapes) greys out while disabled. Game
// pieces that are buttons (pawns, dice) keep their look: the game shows their state itself, with the
// highlight ring and the dice shadow.
bool LooksLikeAWidget(const GameObject& object) {
    const auto* image = object.GetComponent<Image>();
    if (image == nullptr) {
        return false;  // a piece whose pictures are its children
    }
    // No sprite means the image is a plain coloured box.
    if (image->sprite.empty()) {
        return true;
    }
    const std::string& name = image->sprite.name;
    return name == "button" || name == "panel" || name == "bubble" || name == "circle";
}

// Mixes the value into the running hash in place. The result depends on the order of the calls, so
// two signatures compare only if they feed their values in the same order.
void HashCombine(std::uint64_t& hash, std::uint64_t value) {
    hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
}

std::uint64_t Bits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Each channel is widened before its shift, which keeps alpha out of an int's sign bit. {8, 12,
// 20, 255} packs to 0xFF140C08.
std::uint64_t Bits(Color color) {
    return static_cast<std::uint64_t>(color.r) | static_cast<std::uint64_t>(color.g) << 8 |
           static_cast<std::uint64_t>(color.b) << 16 | static_cast<std::uint64_t>(color.a) << 24;
}

// What the object's own components show.
void ComponentsSignature(const GameObject& object, std::uint64_t& hash) {
    // Shared by SignatureOf and DrawnSignature. A new component property that affects the picture
    // belongs here, or neither the whole-tree hash nor the per-object one notices it changing.
    if (const auto* image = object.GetComponent<Image>()) {
        HashCombine(hash, std::hash<std::string>{}(image->sprite.name));
        // Pixels count by their address, not their contents: a picture shows as changed when it
        // gets another buffer.
        HashCombine(hash, reinterpret_cast<std::uintptr_t>(image->sprite.pixels.get()));
        HashCombine(hash, Bits(image->color));
        HashCombine(hash, Bits(image->fillAmount()));
        // Doubling leaves the lowest bit free for the flag, so no two combinations share a number.
        HashCombine(hash,
                    static_cast<std::uint64_t>(image->fillMethod) * 2 + (image->preserveAspect ? 1 : 0));
    }
    if (const auto* text = object.GetComponent<Text>()) {
        HashCombine(hash, std::hash<std::string>{}(text->text));
        HashCombine(hash, Bits(text->color));
        // Size, alignment and weight sit in separate bits as long as alignment values stay below
        // 4: size 40, alignment 1 and bold give 320 + 2 + 1 = 323.
        HashCombine(hash, static_cast<std::uint64_t>(text->fontSize) * 8 +
                              static_cast<std::uint64_t>(text->alignment) * 2 + (text->bold ? 1 : 0));
    }
    if (const auto* button = object.GetComponent<Button>()) {
        HashCombine(hash, (button->isHeld ? 2u : 0u) | (button->interactable ? 1u : 0u));
    }
    if (const auto* toggle = object.GetComponent<Toggle>()) {
        HashCombine(hash, toggle->isOn() ? 7u : 5u);
    }
    if (const auto* field = object.GetComponent<InputField>()) {
        HashCombine(hash, std::hash<std::string>{}(field->text()));
        HashCombine(hash, field->isFocused() ? 11u : 13u);
    }
    if (const auto* list = object.GetComponent<ScrollList>()) {
        HashCombine(hash, Bits(list->scrollOffset()));
    }
}

void SignatureOf(const GameObject& object, std::uint64_t& hash) {
    // Hidden objects end the walk for their whole subtree. Hiding or showing one takes its values
    // out of the hash or puts them in, which is what makes the change visible.
    if (!object.activeInHierarchy()) {
        return;
    }
    const RectTransform& t = object.transform();
    // Local values are enough here, because the parents' values go into the same hash and a moved
    // parent changes it too.
    for (float value : {t.anchoredPosition.x, t.anchoredPosition.y, t.sizeDelta.x, t.sizeDelta.y,
                        t.localScale.x, t.localScale.y, t.rotation}) {
        HashCombine(hash, Bits(value));
    }
    ComponentsSignature(object, hash);
    // Separates trees that hold the same objects in another nesting.
    HashCombine(hash, object.childCount());
    for (std::size_t i = 0; i < object.childCount(); ++i) {
        SignatureOf(object.GetChild(i), hash);
    }
}

// Buttons and scroll lists draw nothing themselves; they change the tint, shrink or clip of
// others. An object with only those gets no item, but its children are still walked.
bool HasSomethingToDraw(const GameObject& object) {
    return object.GetComponent<Image>() != nullptr || object.GetComponent<Text>() != nullptr ||
           object.GetComponent<Toggle>() != nullptr || object.GetComponent<InputField>() != nullptr;
}

// The whole pixels a box touches.
PixelBox Covering(float x, float y, float w, float h) {
    // The right and bottom edges are exclusive: x 10.2 with width 5.5 ends at 15.7 and gives the
    // columns from 10 up to, not including, 16.
    return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)),
            static_cast<int>(std::ceil(x + w)), static_cast<int>(std::ceil(y + h))};
}

bool CaretShown(const InputField& field, double caretClock) {
    // The caret is on for the first 0.55 of each unit of the clock: 12.3 shows it, 12.7 hides it.
    // DrawnSignature and DrawInputField both ask here, so a blink is noticed exactly when the
    // drawing changes.
    return field.isFocused() && std::fmod(caretClock, 1.0) < 0.55;
}

}  // namespace

// The sprites and labels are held by reference and must outlive the renderer. RenderContext
// ensures it by declaring scene_ last, so it is destroyed first.
SceneRenderer::SceneRenderer(SDL_Renderer* renderer, SpriteTextures& sprites, TextTextures& labels,
                             std::uint32_t outputFormat)
    : renderer_(renderer), sprites_(sprites), labels_(labels), frame_(renderer, outputFormat) {}

// The viewport, the caret clock and the two backdrop colours do not enter this number; it covers
// the tree alone.
std::uint64_t SceneRenderer::Signature(const Engine& engine) {
    std::uint64_t hash = 0;
    engine.ForEachRoot([&](GameObject& root) { SignatureOf(root, hash); });
    return hash;
}

void SceneRenderer::Render(const Engine& engine, const Viewport& viewport, double caretClock) {
    // Both are stored before Collect runs, because ToWindow, the text scale and the caret part of
    // DrawnSignature read them.
    viewport_ = viewport;
    caretClock_ = caretClock;
    Collect(engine);
    frame_.Fit(static_cast<int>(viewport.windowSize.x), static_cast<int>(viewport.windowSize.y),
               BackdropSignature());
    // Collect leaves the ink boxes in drawn_ empty, and DrawRegion skips items by them, so this
    // has to come before any drawing. The index handed to the callback fits items_ because both
    // lists are filled together.
    const auto& regions = frame_.Changes(drawn_, [this](std::size_t i) { return Measure(items_[i]); });
    // FillBox relies on this mode for translucent colours; DrawBackdrop switches it and puts it
    // back.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    if (frame_.texture() != nullptr) {
        DrawKeptFrame(regions);
    } else {
        // Without a kept texture, the backdrop and the items go straight to the current target.
        DrawRegion(Whole(), 0, items_.size());
    }
    // The clip of the last item would otherwise go on cutting whatever is drawn next.
    SDL_RenderSetClipRect(renderer_, nullptr);
    sprites_.EndFrame();
    labels_.EndFrame();
}

// Brings the kept frame up to date (the still layer first, if it is to hold something new) and shows it.
void SceneRenderer::DrawKeptFrame(const std::vector<PixelBox>& regions) {
    // The current target may be the window or a texture, so it is remembered and restored rather
    // than assumed to be the window.
    SDL_Texture* screen = SDL_GetRenderTarget(renderer_);
    // The still layer comes before the regions, since DrawRegion copies from it and starts at
    // stillLength(). It is itself drawn from item 0, which paints the backdrop and avoids copying
    // the layer into itself.
    if (const std::size_t still = frame_.StillWanted(); still > 0) {
        SDL_SetRenderTarget(renderer_, frame_.stillTexture());
        DrawRegion(Whole(), 0, still);
        frame_.HoldStill(still);
    }
    SDL_SetRenderTarget(renderer_, frame_.texture());
    for (const PixelBox& region : regions) {
        DrawRegion(region, frame_.stillLength(), items_.size());
    }
    SDL_SetRenderTarget(renderer_, screen);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderCopy(renderer_, frame_.texture(), nullptr, nullptr);
}

PixelBox SceneRenderer::Whole() const {
    return {0, 0, static_cast<int>(viewport_.windowSize.x), static_cast<int>(viewport_.windowSize.y)};
}

void SceneRenderer::Collect(const Engine& engine) {
    // The three lists are emptied together, because items hold indices into clips_ and share their
    // own index with drawn_.
    items_.clear();
    drawn_.clear();
    clips_.clear();
    // Roots are placed relative to the middle of the layout, as children are placed relative to
    // their parent's centre.
    const Placement top{kReferenceLayout * 0.5f, {1, 1}, 1, {}, Color::White()};
    engine.ForEachRoot([&](GameObject& root) { CollectObject(root, top, -1); });
}

void SceneRenderer::CollectObject(const GameObject& object, const Placement& placement, int clip) {
    if (!object.activeInHierarchy()) {
        return;
    }
    const RectTransform& transform = object.transform();
    // Offsets are in the parent's scaled units: a parent centred at (100, 50) with scale 2 puts a
    // child offset by (10, 0) at (120, 50).
    const Vec2 centre = placement.parentPosition + transform.anchoredPosition * placement.parentScale;
    const Vec2 scale = placement.parentScale * transform.localScale;
    // A zero scale would be inherited by the children, so the whole subtree is left out.
    if (scale.x == 0 || scale.y == 0) {
        return;
    }
    Placement own = placement;
    // The object's own tint and the one passed to its children are kept apart, because a disabled
    // button treats them differently.
    Color contentTint = placement.tint;
    if (const auto* button = object.GetComponent<Button>()) {
        if (button->isHeld && button->CanPress()) {
            // Shrinks about the button's own centre, inside whatever shrink its parents already have.
            own.pressOffset = placement.pressOffset + centre * ((1 - kHeldScale) * placement.pressScale);
            // With no outer shrink and a centre at 100, the offset is 5 and the scale 0.95: the
            // centre stays at 100 * 0.95 + 5 = 100, while an edge at 140 moves to 138.
            own.pressScale = placement.pressScale * kHeldScale;
            own.tint = Multiply(own.tint, kHeldTint);
            contentTint = own.tint;
        } else if (!button->interactable && LooksLikeAWidget(object)) {
            own.tint = Multiply(own.tint, kDisabledTint);
            // Starts from the parent's tint, not from the button's greyed one, so the two disabled
            // tints do not add up on the content.
            contentTint = Multiply(placement.tint, kDisabledContentTint);
        }
    }
    const Box box = ToWindow(centre, transform.sizeDelta * scale, own);
    if (HasSomethingToDraw(object)) {
        // The absolute value keeps the text size positive under a mirrored scale. Scale 1 in a
        // held button with a viewport scale of 2 gives 1.9 pixels per unit.
        const float pixelsPerUnit = std::abs(scale.y) * own.pressScale * viewport_.scale;
        // The item points into the engine's tree, so it is valid only until that tree changes;
        // Render collects anew before using items. The two pushes belong together, as the lists
        // share an index.
        items_.push_back({&object, box, pixelsPerUnit, own.tint, clip});
        drawn_.push_back({object.id(), DrawnSignature(object, box, own.tint, clip), {}});
    }

    int childClip = clip;
    // The new clip applies to the children; the list's own image was pushed above with the outer
    // clip.
    if (object.GetComponent<ScrollList>() != nullptr) {
        PixelBox cut = Covering(box.x, box.y, box.w, box.h);
        // The cut already includes the outer one, so an item needs a single clip index even inside
        // nested lists.
        if (clip >= 0) {
            cut = cut.Intersect(clips_[static_cast<std::size_t>(clip)]);
        }
        // Taken before the push, so it is the index the new box will get.
        childClip = static_cast<int>(clips_.size());
        clips_.push_back(cut);
    }
    Placement children = own;
    children.parentPosition = centre;
    children.parentScale = scale;
    children.tint = contentTint;
    for (std::size_t i = 0; i < object.childCount(); ++i) {
        CollectObject(object.GetChild(i), children, childClip);
    }
}

// How the object is drawn: where, in which tint, showing what, cut to which box.
std::uint64_t SceneRenderer::DrawnSignature(const GameObject& object, const Box& box, Color tint,
                                            int clip) const {
    std::uint64_t hash = 0;
    // Uses the final window box, so an object counts as changed when a parent or the viewport
    // moves it, though its own transform stayed the same.
    for (float value : {box.x, box.y, box.w, box.h}) {
        HashCombine(hash, Bits(value));
    }
    HashCombine(hash, Bits(tint));
    HashCombine(hash, Bits(object.transform().rotation));
    ComponentsSignature(object, hash);
    if (const auto* field = object.GetComponent<InputField>()) {
        HashCombine(hash, CaretShown(*field, caretClock_) ? 17u : 19u);
    }
    if (clip >= 0) {
        const PixelBox& cut = clips_[static_cast<std::size_t>(clip)];
        // The edges are hashed, not the index: another list appearing earlier in the tree shifts
        // the indices without changing what this object shows.
        for (int edge : {cut.x0, cut.y0, cut.x1, cut.y1}) {
            HashCombine(hash, static_cast<std::uint64_t>(edge));
        }
    }
    return hash;
}

// What is drawn behind every object: the bars, the layout's background and where it sits.
std::uint64_t SceneRenderer::BackdropSignature() const {
    // The window size is missing here because Render hands it to the frame cache separately.
    std::uint64_t hash = 0;
    HashCombine(hash, Bits(background));
    HashCombine(hash, Bits(bars));
    for (float value : {viewport_.offset.x, viewport_.offset.y, viewport_.scale}) {
        HashCombine(hash, Bits(value));
    }
    return hash;
}

PixelBox SceneRenderer::Measure(const Item& item) {
    // Runs the real drawing code with painting held back: Inks answers false and gathers the boxes
    // in ink_. A new drawing routine must therefore ask Inks before it touches the target, or it
    // would paint during measuring. An item that draws nothing ends with the empty box set here.
    measuring_ = true;
    ink_ = {};
    DrawComponents(*item.object, item.box, item.pixelsPerUnit, item.tint);
    measuring_ = false;
    return item.clip < 0 ? ink_ : ink_.Intersect(clips_[static_cast<std::size_t>(item.clip)]);
}

void SceneRenderer::DrawRegion(const PixelBox& region, std::size_t first, std::size_t end) {
    // Must precede DrawBackdrop, which fills the area of currentClip_.
    SetClip(region);
    // The still layer already contains the backdrop and the items before `first`, so one copy
    // replaces them all. Source and target are the same rectangle because the layer is laid out
    // like the frame.
    if (first > 0) {
        const SDL_Rect rect{region.x0, region.y0, region.x1 - region.x0, region.y1 - region.y0};
        SDL_RenderCopy(renderer_, frame_.stillTexture(), &rect, &rect);
    } else {
        DrawBackdrop();
    }
    for (std::size_t i = first; i < end; ++i) {
        const Item& item = items_[i];
        if (!drawn_[i].ink.Overlaps(region)) {
            continue;
        }
        const PixelBox cut =
            item.clip < 0 ? region : region.Intersect(clips_[static_cast<std::size_t>(item.clip)]);
        if (cut.empty()) {
            continue;
        }
        // Set for each item, so the cut of a scroll list does not carry over to the next item.
        SetClip(cut);
        DrawComponents(*item.object, item.box, item.pixelsPerUnit, item.tint);
    }
}

// The bars, then the layout's background over them; drawn within the clip like everything else.
void SceneRenderer::DrawBackdrop() {
    const SDL_Rect all{currentClip_.x0, currentClip_.y0, currentClip_.x1 - currentClip_.x0,
                       currentClip_.y1 - currentClip_.y0};
    // The bars overwrite what the target held before; blending would let the previous frame take
    // part.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, bars.r, bars.g, bars.b, 255);
    SDL_RenderFillRect(renderer_, &all);
    if (background.a < 255) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);  // else the same, only slower
    }
    FillBox({viewport_.offset.x, viewport_.offset.y, kReferenceLayout.x * viewport_.scale,
             kReferenceLayout.y * viewport_.scale},
            background);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

SceneRenderer::Box SceneRenderer::ToWindow(Vec2 centre, Vec2 size, const Placement& placement) const {
    // The press shrink works in layout units and comes before the viewport. Centre (100, 100),
    // size (40, 20), scale 0.95 and offset (5, 5) give an extent of (38, 19) and a top left of
    // (81, 90.5) in the layout.
    const Vec2 pressed = centre * placement.pressScale + placement.pressOffset;
    const Vec2 extent = size * placement.pressScale;
    const Vec2 topLeft = viewport_.ToWindow(pressed - extent * 0.5f);
    return {topLeft.x, topLeft.y, std::abs(extent.x) * viewport_.scale, std::abs(extent.y) * viewport_.scale};
}

void SceneRenderer::DrawComponents(const GameObject& object, const Box& box, float pixelsPerUnit,
                                   Color tint) {
    // The order is the stacking: the picture at the bottom, then the switch, then the text.
    if (const auto* image = object.GetComponent<Image>()) {
        const float turn = object.transform().rotation;
        // Only a turned picture is looked up here; every other one the way DrawImage draws it.
        const bool turnable = turn != 0 && !image->sprite.empty() && image->fillMethod == FillMethod::None;
        const SpriteTextures::Entry* entry = turnable ? sprites_.Get(image->sprite) : nullptr;
        // Sliced pictures go to DrawImage even with a rotation set, and are drawn upright there.
        if (entry != nullptr && entry->sliceBorder == 0) {
            DrawTurned(*entry, box, Multiply(image->color, tint), turn);
        } else {
            DrawImage(*image, box, tint);
        }
    }
    if (const auto* toggle = object.GetComponent<Toggle>()) {
        DrawToggle(*toggle, box, tint);
    }
    // On an input field the Text component only supplies the style, so it is not drawn as a label
    // of its own.
    if (const auto* field = object.GetComponent<InputField>()) {
        DrawInputField(object, *field, box, pixelsPerUnit, tint);
    } else if (const auto* text = object.GetComponent<Text>()) {
        DrawText(*text, box, pixelsPerUnit, tint);
    }
}

void SceneRenderer::DrawImage(const Image& image, const Box& box, Color tint) {
    const Color color = Multiply(image.color, tint);
    if (color.a == 0 || box.w <= 0 || box.h <= 0) {
        return;
    }
    // An unset sprite and a failed lookup both leave null, and both end as a plain coloured shape.
    const SpriteTextures::Entry* entry = image.sprite.empty() ? nullptr : sprites_.Get(image.sprite);
    const float fill = image.fillAmount();
    if (image.fillMethod == FillMethod::Radial) {
        DrawRadial(entry, box, color, fill);
        return;
    }
    Box shown = box;
    if (image.fillMethod == FillMethod::Horizontal) {
        shown.w = box.w * fill;
    }
    if (entry == nullptr) {
        FillBox(shown, color);
        return;
    }
    // Fits the picture inside the box and centres it: a square picture in a 200 by 100 box becomes
    // 100 by 100, moved right by 50.
    if (image.preserveAspect && entry->width > 0 && entry->height > 0) {
        const float aspect = static_cast<float>(entry->width) / static_cast<float>(entry->height);
        const float w = std::min(box.w, box.h * aspect);
        const float h = w / aspect;
        shown = {box.x + (box.w - w) / 2, box.y + (box.h - h) / 2, w, h};
    }
    if (entry->sliceBorder > 0 && image.fillMethod == FillMethod::None) {
        DrawSliced(*entry, shown, color);
    } else if (image.fillMethod == FillMethod::Horizontal) {
        ApplyColor(entry->texture, color);
        // The picture is cropped by the same share as the box: 80 columns at fill 0.25 show the
        // first 20. At least one column is kept, as a tiny fill would round to none; the check on
        // fill below keeps an empty bar from showing it.
        const SDL_Rect source{0, 0, std::max(1, static_cast<int>(std::lround(entry->width * fill))),
                              entry->height};
        const SDL_FRect target = ToRect(shown.x, shown.y, shown.w, shown.h);
        if (fill > 0 && Inks(shown)) {
            SDL_RenderCopyF(renderer_, entry->texture, &source, &target);
        }
    } else {
        DrawTexture(*entry, shown, color);
    }
}

void SceneRenderer::DrawTexture(const SpriteTextures::Entry& entry, const Box& box, Color color) {
    if (!Inks(box)) {
        return;
    }
    SDL_Texture* texture = entry.ForWidth(box.w);
    const auto paint = [&] {
        // The copy takes the picture's pixels and alpha unchanged, with no blending and no tint;
        // the colour is applied when the copy is drawn. The blend mode is put back because the
        // same texture is also drawn directly.
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        ApplyColor(texture, Color::White());
        SDL_RenderCopy(renderer_, texture, nullptr, nullptr);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    };
    if (DrawSizedCopy(texture, kWholePicture, box, color, paint)) {
        return;
    }
    ApplyColor(texture, color);
    const SDL_FRect target = ToRect(box.x, box.y, box.w, box.h);
    SDL_RenderCopyF(renderer_, texture, nullptr, &target);
}

void SceneRenderer::DrawTurned(const SpriteTextures::Entry& entry, const Box& box, Color color,
                               float degrees) {
    // Repeats the check in DrawImage, which turned pictures bypass.
    if (color.a == 0 || box.w <= 0 || box.h <= 0) {
        return;
    }
    // The turned picture covers the box that holds the turned rectangle, about the same centre.
    const float radians = degrees * 3.14159265f / 180.0f;
    // Absolute values, because only the extent matters, not the direction: 100 by 20 turned by 90
    // degrees covers 20 by 100.
    const float cosine = std::abs(std::cos(radians));
    const float sine = std::abs(std::sin(radians));
    const float coveredWidth = box.w * cosine + box.h * sine;
    const float coveredHeight = box.w * sine + box.h * cosine;
    if (!Inks({box.x + (box.w - coveredWidth) / 2, box.y + (box.h - coveredHeight) / 2, coveredWidth,
               coveredHeight})) {
        return;
    }
    SDL_Texture* texture = entry.ForWidth(box.w);
    ApplyColor(texture, color);
    // The target is the upright box; SDL turns it clockwise about its centre, as no other pivot is
    // given.
    const SDL_FRect target = ToRect(box.x, box.y, box.w, box.h);
    SDL_RenderCopyExF(renderer_, texture, nullptr, &target, degrees, nullptr, SDL_FLIP_NONE);
}

bool SceneRenderer::DrawSizedCopy(SDL_Texture* source, int style, const Box& box, Color color,
                                  const SizedCopies::Paint& paint) {
    // Whole pixels the way the software renderer takes them from a box (cut, not rounded).
    const int width = static_cast<int>(box.w);
    const int height = static_cast<int>(box.h);
    // The colour is not part of the request, so one copy serves differently tinted objects. Null
    // makes the caller draw from the source directly.
    SDL_Texture* copy = sprites_.copies().Get(source, style, width, height, paint);
    if (copy == nullptr) {
        return false;
    }
    ApplyColor(copy, color);
    const SDL_Rect target{static_cast<int>(box.x), static_cast<int>(box.y), width, height};
    SDL_RenderCopy(renderer_, copy, nullptr, &target);
    return true;
}

// Nine slices: the corners keep their size (in layout units, like the rest of the screen), the edges
// stretch one way and the middle both.
void SceneRenderer::DrawSliced(const SpriteTextures::Entry& entry, const Box& box, Color color) {
    if (!Inks(box)) {
        return;
    }
    // Limited to half of each side so opposite corners cannot overlap: a border of 20 at scale 2
    // wants 40, but a box 60 high allows 30.
    const float corner =
        std::min({static_cast<float>(entry.sliceBorder) * viewport_.scale, box.w / 2, box.h / 2});
    const auto paint = [&] {
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_NONE);  // the slices do not overlap
        // Painted at the origin, as the copy has its own coordinates.
        DrawSlices(entry, {0, 0, std::round(box.w), std::round(box.h)}, corner, Color::White());
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    };
    // The corner is part of the style because boxes of equal size can have different corners when
    // the viewport scale differs.
    if (!DrawSizedCopy(entry.texture, kSlicedWithCorner + static_cast<int>(std::lround(corner)), box, color,
                       paint)) {
        DrawSlices(entry, box, corner, color);
    }
}

// Does not ask Inks itself, so it must be reached through DrawSliced, which has asked already.
void SceneRenderer::DrawSlices(const SpriteTextures::Entry& entry, const Box& box, float corner,
                               Color color) {
    ApplyColor(entry.texture, color);
    const int b = entry.sliceBorder;
    const int sourceX[] = {0, b, entry.width - b, entry.width};
    const int sourceY[] = {0, b, entry.height - b, entry.height};
    // Slice edges on whole pixels, so neighbouring slices meet without a seam of background between them.
    const float targetX[] = {std::round(box.x), std::round(box.x + corner),
                             std::round(box.x + box.w - corner), std::round(box.x + box.w)};
    const float targetY[] = {std::round(box.y), std::round(box.y + corner),
                             std::round(box.y + box.h - corner), std::round(box.y + box.h)};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const SDL_Rect source{sourceX[col], sourceY[row], sourceX[col + 1] - sourceX[col],
                                  sourceY[row + 1] - sourceY[row]};
            const SDL_FRect target = ToRect(targetX[col], targetY[row], targetX[col + 1] - targetX[col],
                                            targetY[row + 1] - targetY[row]);
            // Slices can be empty: when the corner is half the height, the middle row has no room
            // left.
            if (source.w > 0 && source.h > 0 && target.w > 0 && target.h > 0) {
                SDL_RenderCopyF(renderer_, entry.texture, &source, &target);
            }
        }
    }
}

// A clockwise fill from twelve o'clock, drawn as a fan of triangles over the picture.
void SceneRenderer::DrawRadial(const SpriteTextures::Entry* entry, const Box& box, Color color, float fill) {
    if (fill <= 0 || !Inks(box)) {
        return;
    }
    const float hx = box.w / 2;
    const float hy = box.h / 2;
    const SDL_FPoint centre{box.x + hx, box.y + hy};
    const SDL_Color vertexColor{color.r, color.g, color.b, color.a};
    const int segments = std::max(1, static_cast<int>(std::ceil(kRadialSegments * fill)));
    std::vector<SDL_Vertex> vertices;
    vertices.reserve(static_cast<std::size_t>(segments) * 3);
    // Texture coordinates follow the position in the box, so the picture stays in place and the
    // fill only uncovers more of it.
    const auto vertexAt = [&](float angle) {
        const Vec2 edge = EdgePoint(angle, hx, hy);
        // SDL refuses texture coordinates even a rounding error outside 0..1.
        const SDL_FPoint uv{std::clamp(0.5f + edge.x / box.w, 0.0f, 1.0f),
                            std::clamp(0.5f + edge.y / box.h, 0.0f, 1.0f)};
        return SDL_Vertex{{centre.x + edge.x, centre.y + edge.y}, vertexColor, uv};
    };
    const float sweep = 2 * std::numbers::pi_v<float> * fill;
    for (int i = 0; i < segments; ++i) {
        // Each triangle ends at the edge point where the next begins, so the fan has no gaps.
        vertices.push_back(SDL_Vertex{centre, vertexColor, {0.5f, 0.5f}});
        vertices.push_back(vertexAt(sweep * static_cast<float>(i) / segments));
        vertices.push_back(vertexAt(sweep * static_cast<float>(i + 1) / segments));
    }
    // The colour travels in the vertices; without a texture the fan shows as a plain coloured
    // shape.
    SDL_Texture* texture = entry ? entry->texture : nullptr;
    if (texture) {
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    }
    SDL_RenderGeometry(renderer_, texture, vertices.data(), static_cast<int>(vertices.size()), nullptr, 0);
}

void SceneRenderer::DrawText(const Text& text, const Box& box, float pixelsPerUnit, Color tint) {
    const int pixelSize = static_cast<int>(std::lround(static_cast<float>(text.fontSize) * pixelsPerUnit));
    DrawLabel(text.text, pixelSize, text.bold, text.alignment, Multiply(text.color, tint), box);
}

void SceneRenderer::DrawLabel(const std::string& text, int pixelSize, bool bold, TextAlignment alignment,
                              Color color, const Box& box) {
    // The box is cut to whole pixels for the request below, so anything under 1 would ask for a
    // width or height of 0.
    if (text.empty() || color.a == 0 || box.w < 1 || box.h < 1) {
        return;
    }
    const TextTextures::Request request{
        text, pixelSize, bold, static_cast<int>(box.w), static_cast<int>(box.h), alignment};
    const TextTextures::Label* label = labels_.Get(request);
    if (label == nullptr) {
        return;
    }
    const auto w = static_cast<float>(label->width);
    const auto h = static_cast<float>(label->height);
    float x = box.x + (box.w - w) / 2;
    if (alignment == TextAlignment::Left) {
        x = box.x;
    } else if (alignment == TextAlignment::Right) {
        x = box.x + box.w - w;
    }
    // Whole-pixel positions keep the text from being resampled: a label 37 wide centred in a box
    // of 100 starts at 31.5 and is moved to 32.
    const Box shown{std::round(x), std::round(box.y + (box.h - h) / 2), w, h};
    if (!Inks(shown)) {
        return;
    }
    ApplyColor(label->texture, color);
    const SDL_FRect target = ToRect(shown.x, shown.y, shown.w, shown.h);
    SDL_RenderCopyF(renderer_, label->texture, nullptr, &target);
}

void SceneRenderer::DrawInputField(const GameObject& object, const InputField& field, const Box& box,
                                   float pixelsPerUnit, Color tint) {
    const auto* style = object.GetComponent<Text>();
    const int fontSize = style ? style->fontSize : 40;
    const int pixelSize = static_cast<int>(std::lround(static_cast<float>(fontSize) * pixelsPerUnit));
    // A fifth of the shorter side: a field of 300 by 60 gets 12 pixels at each end and leaves 276
    // for text.
    const float padding = std::min(box.w, box.h) * 0.2f;
    const Box inner{box.x + padding, box.y, std::max(1.0f, box.w - 2 * padding), box.h};
    const bool empty = field.text().empty();
    const std::string shown =
        empty ? field.placeholder : (field.isPassword ? Masked(field.text()) : field.text());
    const Color color = empty ? kPlaceholder : (style ? style->color : kDefaultFieldText);
    DrawLabel(shown, pixelSize, style && style->bold, TextAlignment::Left, Multiply(color, tint), inner);
    if (CaretShown(field, caretClock_)) {
        float caretX = inner.x;
        if (!empty) {
            // Has to match the request DrawLabel builds for the same text and box, so that the
            // width is that of the label on screen. For an empty field the caret stays in front of
            // the placeholder.
            if (const TextTextures::Label* label =
                    labels_.Get({shown, pixelSize, style && style->bold, static_cast<int>(inner.w),
                                 static_cast<int>(inner.h), TextAlignment::Left})) {
                caretX += static_cast<float>(label->width);
            }
        }
        const float caretHeight = static_cast<float>(pixelSize) * 1.1f;
        FillBox(
            {caretX + 2, box.y + (box.h - caretHeight) / 2, std::max(2.0f, pixelsPerUnit * 3), caretHeight},
            Multiply(kDefaultFieldText, tint));
    }
}

// A switch at the right end of the toggle's box: green with the knob right when on, grey and left when off.
void SceneRenderer::DrawToggle(const Toggle& toggle, const Box& box, Color tint) {
    // The second limit keeps the track within a narrow box. A box of 200 by 50 gives a track 35
    // high and 63 wide, starting 129.5 from the left and leaving 7.5 at the right.
    const float height = std::min(box.h * 0.7f, box.w / 1.8f);
    const float width = height * 1.8f;
    const Box track{box.x + box.w - width - box.h * 0.15f, box.y + (box.h - height) / 2, width, height};
    const Color trackColor = Multiply(toggle.isOn() ? art::kConfirm : kSwitchOff, tint);
    const SpriteTextures::Entry* pill = sprites_.Get(Sprite{"button", nullptr});
    const SpriteTextures::Entry* knob = sprites_.Get(Sprite{"circle", nullptr});
    if (pill) {
        DrawSliced(*pill, track, trackColor);
    } else {
        FillBox(track, trackColor);
    }
    // The knob takes 80 percent of the track's height with a tenth around it: in a track 35 high
    // it is 28 wide with a margin of 3.5.
    const float knobSide = height * 0.8f;
    const float knobX =
        toggle.isOn() ? track.x + track.w - knobSide - height * 0.1f : track.x + height * 0.1f;
    const Box knobBox{knobX, track.y + height * 0.1f, knobSide, knobSide};
    if (knob) {
        DrawTexture(*knob, knobBox, Multiply(Color::White(), tint));
    } else {
        FillBox(knobBox, Multiply(Color::White(), tint));
    }
}

void SceneRenderer::FillBox(const Box& box, Color color) {
    if (!Inks(box)) {
        return;
    }
    // Blending follows the renderer's current draw mode, which Render and DrawBackdrop set.
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    const SDL_FRect rect = ToRect(box.x, box.y, box.w, box.h);
    SDL_RenderFillRectF(renderer_, &rect);
}

bool SceneRenderer::Inks(const Box& box) {
    if (!measuring_) {
        return true;
    }
    // A pixel of room around the box: the renderer rounds a box's corners its own way.
    const PixelBox covered = Covering(box.x, box.y, box.w, box.h);
    // Boxes add up, so an item drawing several parts, such as a switch with its knob, gets one box
    // around them all. Columns 10 to 16 are recorded as 9 to 17.
    ink_ = ink_.Union({covered.x0 - 1, covered.y0 - 1, covered.x1 + 1, covered.y1 + 1});
    return false;
}

void SceneRenderer::SetClip(const PixelBox& clip) {
    // Remembered as well as passed to SDL, because DrawBackdrop takes its fill area from it.
    currentClip_ = clip;
    const SDL_Rect rect{clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0};
    SDL_RenderSetClipRect(renderer_, &rect);
}

}  // namespace tiravel::sdl
