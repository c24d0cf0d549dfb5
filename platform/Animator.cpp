/*
 * Runs one clip at a time on a game object. Play selects a clip and applies its first moment at
 * once, then Update adds the frame time and applies the clip again until its duration has passed.
 */
#include "platform/Animator.h"

#include <cmath>

#include "platform/Engine.h"
#include "platform/Log.h"

namespace tiravel {

void Animator::AddClip(std::string name, AnimationClip clip) {
    clips_.insert_or_assign(std::move(name), std::move(clip));
}

void Animator::Play(std::string_view name, std::function<void()> onEnd) {
    const auto found = clips_.find(name);
    if (found == clips_.end()) {
        Log::Warn("Animator of {} has no animation {}", gameObject().name(), name);
        return;
    }
    // Map nodes do not move, so this pointer stays valid when other clips are added.
    playing_ = &found->second;
    current_ = found->first;
    elapsed_ = 0;
    onEnd_ = std::move(onEnd);
    if (playing_->apply) {
        playing_->apply(gameObject(), 0.0f);
    }
}

void Animator::Stop() {
    playing_ = nullptr;
    onEnd_ = nullptr;
}

float Animator::normalizedTime() const {
    if (playing_ == nullptr || playing_->duration <= 0) {
        // A playing clip without a positive duration counts as finished, which also avoids
        // dividing by zero.
        return playing_ ? 1.0f : 0.0f;
    }
    const double t = elapsed_ / playing_->duration;
    return static_cast<float>(playing_->loop ? std::fmod(t, 1.0) : std::min(t, 1.0));
}

void Animator::Update() {
    if (playing_ == nullptr) {
        return;
    }
    elapsed_ += engine().deltaTime();
    const AnimationClip& clip = *playing_;
    if (clip.apply) {
        clip.apply(gameObject(), normalizedTime());
    }
    if (!clip.loop && elapsed_ >= clip.duration) {
        // The callback is moved out and playing_ cleared before the call, so the callback can
        // start another clip without that state being wiped afterwards.
        auto onEnd = std::move(onEnd_);
        playing_ = nullptr;
        if (onEnd) {
            onEnd();
        }
    }
}

}  // namespace tiravel
