/*
 * Works out which parts of the output must be drawn again by comparing this frame's objects with
 * the last frame's. The caller runs Fit first, then Changes, which fills in the inks, collects and
 * merges the dirty regions and stores the frame for the next comparison. StillWanted reads that
 * stored frame, and HoldStill records what the caller has put into the still layer. The cache
 * draws no objects itself; it only makes, hands out and destroys the textures.
 */
#include "platform/sdl/FrameCache.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace tiravel::sdl {
namespace {

std::uint64_t Key(ObjectId id) {
    // Generation in the high half, index in the low: generation 2, index 5 gives 0x200000005. The
    // same index with a new generation therefore counts as another object.
    return static_cast<std::uint64_t>(id.generation) << 32 | id.index;
}

void Mix(std::uint64_t& hash, std::uint64_t value) {
    // The old hash feeds into each step, so the order of the values matters as well as the values.
    hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
}

}  // namespace

bool PixelBox::Overlaps(const PixelBox& other) const {
    // The boxes are half-open, so two that merely share an edge, such as x 0 to 10 and x 10 to 20,
    // do not overlap.
    return !empty() && !other.empty() && x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1;
}

PixelBox PixelBox::Intersect(const PixelBox& other) const {
    // Boxes that lie apart give an inverted box, which empty() reports as empty.
    return {std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1), std::min(y1, other.y1)};
}

PixelBox PixelBox::Union(const PixelBox& other) const {
    if (empty()) {
        return other;
    }
    if (other.empty()) {
        return *this;
    }
    return {std::min(x0, other.x0), std::min(y0, other.y0), std::max(x1, other.x1), std::max(y1, other.y1)};
}

FrameCache::~FrameCache() {
    DestroyTextures();
}

void FrameCache::DestroyTextures() {
    for (SDL_Texture* texture : {texture_, still_}) {
        if (texture != nullptr) {
            SDL_DestroyTexture(texture);
        }
    }
    texture_ = nullptr;
    still_ = nullptr;
}

SDL_Texture* FrameCache::MakeTexture() const {
    SDL_Texture* texture = SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_TARGET, width_, height_);
    if (texture != nullptr) {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    }
    return texture;
}

void FrameCache::Fit(int width, int height, std::uint64_t backdrop) {
    // Tested before the early return below, since the backdrop can change while the size stays the
    // same.
    if (backdrop != backdrop_) {
        backdrop_ = backdrop;
        whole_ = true;
    }
    if (width == width_ && height == height_ && texture_ != nullptr) {
        return;
    }
    DestroyTextures();
    width_ = width;
    height_ = height;
    // The new textures hold nothing of the last frame, so the next one has to be drawn in full.
    whole_ = true;
    texture_ = MakeTexture();
    still_ = texture_ != nullptr ? MakeTexture() : nullptr;
}

const std::vector<PixelBox>& FrameCache::Changes(std::vector<Drawn>& frame, const Measure& measure) {
    regions_.clear();
    if (texture_ == nullptr) {
        regions_.push_back(Whole());
        return regions_;  // nothing is kept, so nothing needs comparing
    }
    if (whole_) {
        // A full redraw still measures every ink, because the next frame needs them to know what
        // area a changed object leaves behind.
        for (std::size_t i = 0; i < frame.size(); ++i) {
            frame[i].ink = measure(i);
        }
        regions_.push_back(Whole());
        whole_ = false;
        stillLength_ = 0;
    } else {
        FindChanges(frame, measure);
        MergeOverlapping();
    }
    // From here on previous_ means the current frame; the still layer check and the position table
    // below both depend on that.
    previous_ = frame;
    DropStillIfChanged();
    previousPosition_.clear();
    for (std::size_t i = 0; i < previous_.size(); ++i) {
        previousPosition_.emplace(Key(previous_[i].id), i);
    }
    return regions_;
}

// An object redraws where it was and where it is when it changed. One drawn before an object it used to
// follow redraws where it is: where the two overlap, the other one is now under it.
void FrameCache::FindChanges(std::vector<Drawn>& frame, const Measure& measure) {
    seen_.assign(previous_.size(), false);
    std::size_t latest = 0;  // the furthest position in the last frame of the objects so far
    bool any = false;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        Drawn& now = frame[i];
        const auto found = previousPosition_.find(Key(now.id));
        if (found == previousPosition_.end()) {
            now.ink = measure(i);
            Dirty(now.ink);
            continue;
        }
        const std::size_t position = found->second;
        const Drawn& before = previous_[position];
        seen_[position] = true;
        if (before.signature != now.signature) {
            // The old ink clears the place it left and the new ink draws the place it takes.
            Dirty(before.ink);
            now.ink = measure(i);
            Dirty(now.ink);
        } else if (any && position < latest) {
            // With A, B, C last time and B, A, C now, B sets latest to 1. A, at position 0, is
            // then behind it and redraws, while C at position 2 stays still.
            now.ink = before.ink;
            Dirty(now.ink);
        } else {
            now.ink = before.ink;
            now.stillFrames = before.stillFrames + 1;
        }
        if (!any || position > latest) {
            latest = position;
            any = true;
        }
    }
    // Objects no longer drawn leave their old area to be painted over.
    for (std::size_t position = 0; position < previous_.size(); ++position) {
        if (!seen_[position]) {
            Dirty(previous_[position].ink);
        }
    }
}

void FrameCache::Dirty(const PixelBox& ink) {
    const PixelBox shown = ink.Intersect(Whole());
    if (!shown.empty()) {
        regions_.push_back(shown);
    }
}

// Overlapping regions become one, so no pixel is drawn twice; too many or too large, the whole frame.
void FrameCache::MergeOverlapping() {
    // Far too many regions skip the pairwise search below, whose cost grows quickly with their
    // number.
    if (regions_.size() > kMostRegions * 2) {
        regions_.assign(1, Whole());
        return;
    }
    // A merged box may reach regions already passed, so the search starts over after each merge.
    // It ends because every merge removes one region.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < regions_.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < regions_.size(); ++j) {
                if (regions_[i].Overlaps(regions_[j])) {
                    regions_[i] = regions_[i].Union(regions_[j]);
                    regions_.erase(regions_.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
        }
    }
    // On a 1000 x 500 output the limit is 300000 pixels; anything above it becomes one whole
    // redraw.
    if (regions_.size() > kMostRegions ||
        static_cast<double>(redrawnPixels()) > kWholeShare * static_cast<double>(Whole().area())) {
        regions_.assign(1, Whole());
    }
}

// One number for the objects at the start of the frame, in order, and how each is drawn.
std::uint64_t FrameCache::StartSignature(std::size_t length) const {
    std::uint64_t hash = 0;
    for (std::size_t i = 0; i < length; ++i) {
        Mix(hash, Key(previous_[i].id));
        Mix(hash, previous_[i].signature);
    }
    return hash;
}

void FrameCache::DropStillIfChanged() {
    // The length test must come first, as StartSignature would otherwise read past the end of a
    // shorter frame.
    if (stillLength_ > previous_.size() || StartSignature(stillLength_) != stillSignature_) {
        stillLength_ = 0;
    }
}

std::size_t FrameCache::StillWanted() const {
    if (still_ == nullptr) {
        return 0;
    }
    std::size_t length = 0;
    // Stops at the first object that has not been still long enough: still counts of 12, 10, 3, 15
    // give a length of 2, because the layer can only hold an unbroken start of the draw order.
    while (length < previous_.size() && previous_[length].stillFrames >= kStillFrames) {
        ++length;
    }
    return length == stillLength_ ? 0 : length;
}

void FrameCache::HoldStill(std::size_t length) {
    // Signs the objects of the stored frame, so it must follow Changes for the same frame, with a
    // length no greater than the frame's.
    stillLength_ = length;
    stillSignature_ = StartSignature(length);
}

std::int64_t FrameCache::redrawnPixels() const {
    std::int64_t pixels = 0;
    for (const PixelBox& region : regions_) {
        pixels += region.area();
    }
    return pixels;
}

}  // namespace tiravel::sdl
