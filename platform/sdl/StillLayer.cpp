/*
 * Keeps the unchanging start of the draw order in a texture, so a frame can copy it and draw just
 * the objects after it. The caller brackets a pass with BeginPass and EndPass and calls Visit once
 * per object, which folds the signatures into running_. A complete pass updates the still counts,
 * and WantsRebuild turns them into the target_ of a Rebuild pass. A stale Reuse pass drops the
 * layer and must be followed by a Whole pass.
 */
#include "platform/sdl/StillLayer.h"

#include <SDL2/SDL.h>

namespace tiravel::sdl {
namespace {

void Mix(std::uint64_t& hash, std::uint64_t value) {
    hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
}

}  // namespace

StillLayer::~StillLayer() {
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
}

void StillLayer::Fit(int width, int height) {
    if (width == width_ && height == height_ && texture_ != nullptr) {
        return;
    }
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    width_ = width;
    height_ = height;
    held_ = 0;
    stillFrames_.clear();
    previousRunning_.clear();
    // A renderer that cannot draw into textures simply draws every frame whole.
    texture_ = SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_TARGET, width, height);
    if (texture_ != nullptr) {
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    }
}

void StillLayer::BeginPass(Pass pass) {
    pass_ = pass;
    index_ = 0;
    running_ = 0;
    stale_ = false;
    // A Rebuild pass keeps the lists of the frame before it, because EndPass takes heldAfter_ from
    // them.
    if (pass != Pass::Rebuild) {
        runningAfter_.clear();
        unclipped_.clear();
    }
}

bool StillLayer::Visit(std::uint64_t signature, bool clipOpen) {
    if (stale_) {
        return false;
    }
    const std::size_t position = index_++;
    // Checked before this object is mixed in: with held_ at 3, position 3 finds running_ covering
    // objects 0 to 2, the same span as heldAfter_.
    if (pass_ == Pass::Reuse && position == held_) {
        ShowIfCurrent(clipOpen);
        if (stale_) {
            return false;
        }
    }
    Mix(running_, signature);
    if (pass_ != Pass::Rebuild) {
        runningAfter_.push_back(running_);
        unclipped_.push_back(!clipOpen);
    }
    switch (pass_) {
        case Pass::Reuse:
            return position >= held_;
        case Pass::Rebuild:
            return position < target_;
        case Pass::Whole:
            break;
    }
    return true;
}

// The layer is current when the objects before this point drew as they did when it was made.
void StillLayer::ShowIfCurrent(bool clipOpen) {
    if (running_ != heldAfter_ || clipOpen) {
        stale_ = true;
        return;
    }
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
}

bool StillLayer::EndPass() {
    if (pass_ == Pass::Rebuild) {
        held_ = target_;
        heldAfter_ = runningAfter_[target_ - 1];
        return true;
    }
    if (pass_ == Pass::Reuse && !stale_) {
        if (index_ < held_) {
            stale_ = true;  // objects the layer holds are gone
        } else if (index_ == held_) {
            ShowIfCurrent(false);  // the layer holds the whole frame
        }
    }
    if (stale_) {
        // The lists may be cut short here, so the still counts are left alone until a complete
        // pass.
        held_ = 0;
        return false;
    }
    CountStillFrames();
    return true;
}

void StillLayer::CountStillFrames() {
    stillFrames_.resize(runningAfter_.size(), 0);
    for (std::size_t i = 0; i < runningAfter_.size(); ++i) {
        const bool same = i < previousRunning_.size() && previousRunning_[i] == runningAfter_[i];
        // Running signatures build on each other, so a change at position 2 also restarts the
        // counts of the objects after it.
        stillFrames_[i] = same ? stillFrames_[i] + 1 : 0;
    }
    previousRunning_ = runningAfter_;
}

// The longest start of the draw order that has kept still, ending where the walk can resume unclipped.
std::size_t StillLayer::StillLength() const {
    std::size_t length = 0;
    while (length < stillFrames_.size() && stillFrames_[length] >= kStillFrames) {
        ++length;
    }
    // With 5 still objects and a clip open at positions 5 and 4 but not at 3, the length drops to
    // 3.
    while (length > 0 && length < unclipped_.size() && !unclipped_[length]) {
        --length;
    }
    return length;
}

bool StillLayer::WantsRebuild() {
    if (texture_ == nullptr) {
        return false;
    }
    const std::size_t wanted = StillLength();
    if (wanted == held_) {
        return false;
    }
    // CanReuse stays false until a Rebuild pass ends; with wanted at 0 there is nothing to hold
    // and no rebuild is asked for.
    held_ = 0;
    target_ = wanted;
    return wanted > 0;
}

}  // namespace tiravel::sdl
