#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/Object.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace tiravel::sdl {

// A rectangle of whole output pixels, [x0, x1) x [y0, y1).
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    std::int64_t area() const { return empty() ? 0 : std::int64_t{x1 - x0} * (y1 - y0); }
    bool Overlaps(const PixelBox& other) const;
    PixelBox Intersect(const PixelBox& other) const;
    // The smallest box holding both (an empty box adds nothing).
    PixelBox Union(const PixelBox& other) const;
};

// The last frame, kept in a texture of the output's size, with what each drawn object showed and where.
// A new frame redraws only the regions where an object appeared, went, changed its look or moved in the
// draw order (all that is drawn there, clipped to the region) and shows the texture; an unchanged frame
// redraws nothing. A renderer that cannot draw into textures gets the whole frame every time.
//
// Under the regions lies a second texture, the still layer: the backdrop and the longest start of the draw
// order that has kept still for a few frames (the board and the yards, under the pawns). A region copies
// its pixels from there and draws only the objects after it. The layer goes as soon as one of its objects
// changes, and is drawn again, longer or shorter, once the objects have kept still that long.
class FrameCache {
  public:
    // One object as a frame draws it.
    struct Drawn {
        ObjectId id;
        std::uint64_t signature = 0;    // how it is drawn: where, in which tint, showing what, clipped how
        PixelBox ink;                   // the pixels it covers: filled in by Changes
        std::uint32_t stillFrames = 0;  // frames it has been drawn the same: filled in by Changes
    };
    // Where an object that is new or changed would draw.
    using Measure = std::function<PixelBox(std::size_t index)>;

    // The texture takes the output's pixel format, so showing it is a plain copy.
    FrameCache(SDL_Renderer* renderer, std::uint32_t outputFormat)
        : renderer_(renderer), format_(outputFormat) {}
    ~FrameCache();
    FrameCache(const FrameCache&) = delete;
    FrameCache& operator=(const FrameCache&) = delete;

    // Keeps the texture the output's size. A new size or a new `backdrop` (whatever is drawn behind every
    // object) makes the next frame whole.
    void Fit(int width, int height, std::uint64_t backdrop);
    // The texture the frame is drawn into; nullptr when the renderer cannot draw into textures (then draw
    // straight to the output).
    SDL_Texture* texture() const { return texture_; }

    // This frame's objects, in draw order, against the last frame's: fills in every ink (measuring only
    // the objects that are new or changed) and gives the regions to redraw, apart from one another.
    const std::vector<PixelBox>& Changes(std::vector<Drawn>& frame, const Measure& measure);
    // Output pixels the last call of Changes asked to redraw.
    std::int64_t redrawnPixels() const;

    // After Changes: how many of the frame's first objects the still layer should now hold (draw them with
    // the backdrop into stillTexture(), then call HoldStill), or 0 to keep the layer as it is.
    std::size_t StillWanted() const;
    SDL_Texture* stillTexture() const { return still_; }
    void HoldStill(std::size_t length);
    // Objects at the start of this frame that the still layer holds (0: there is no layer).
    std::size_t stillLength() const { return stillLength_; }

  private:
    // Regions beyond this many, or covering more than this share of the output, are drawn as one whole.
    static constexpr std::size_t kMostRegions = 32;
    static constexpr double kWholeShare = 0.6;
    // Frames an object must keep still before the still layer takes it in.
    static constexpr std::uint32_t kStillFrames = 10;

    void FindChanges(std::vector<Drawn>& frame, const Measure& measure);
    void Dirty(const PixelBox& ink);
    void MergeOverlapping();
    std::uint64_t StartSignature(std::size_t length) const;
    void DropStillIfChanged();
    PixelBox Whole() const { return {0, 0, width_, height_}; }
    SDL_Texture* MakeTexture() const;
    void DestroyTextures();

    SDL_Renderer* renderer_;
    std::uint32_t format_;
    SDL_Texture* texture_ = nullptr;
    SDL_Texture* still_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::uint64_t backdrop_ = 0;
    bool whole_ = true;

    std::vector<Drawn> previous_;
    std::unordered_map<std::uint64_t, std::size_t> previousPosition_;  // by object id
    std::vector<bool> seen_;  // by position in previous_: whether this frame still draws it
    std::vector<PixelBox> regions_;
    std::size_t stillLength_ = 0;
    std::uint64_t stillSignature_ = 0;  // of the objects the still layer holds, in order
};

}  // namespace tiravel::sdl
