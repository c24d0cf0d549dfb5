#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/Behaviour.h"

namespace tiravel {

// A named animation: how long it runs and what it does to its object at each moment (t from 0 to 1).
struct AnimationClip {
    double duration = 0.3;
    bool loop = false;
    std::function<void(GameObject&, float t)> apply;
};

// Plays the named animations of its object on the engine clock. Playing a clip replaces the one playing;
// a clip that is not looped ends after its duration and then calls the play's end callback.
class Animator : public Behaviour {
  public:
    void AddClip(std::string name, AnimationClip clip);
    bool HasClip(std::string_view name) const { return clips_.contains(name); }
    // Logs and plays nothing for a name without a clip.
    void Play(std::string_view name, std::function<void()> onEnd = {});
    void Stop();

    bool isPlaying() const { return playing_ != nullptr; }
    const std::string& currentClip() const { return current_; }
    float normalizedTime() const;

  protected:
    void Update() override;
    bool NeedsEveryFrame() const override { return isPlaying(); }

  private:
    std::map<std::string, AnimationClip, std::less<>> clips_;
    const AnimationClip* playing_ = nullptr;
    std::string current_;
    double elapsed_ = 0;
    std::function<void()> onEnd_;
};

}  // namespace tiravel
