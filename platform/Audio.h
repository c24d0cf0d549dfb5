#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tiravel {

// Where sounds go: the window's mixer, or the headless recorder below. Sounds are named ("dice", "step").
class IAudioOutput {
  public:
    virtual ~IAudioOutput() = default;
    // Starts a sound; returns a voice number for Stop.
    virtual int Play(std::string_view sound, float volume, bool loop) = 0;
    virtual void Stop(int voice) = 0;
    virtual bool IsPlaying(int voice) const = 0;
};

// Headless output: remembers what was played, plays nothing.
class RecordingAudioOutput : public IAudioOutput {
  public:
    int Play(std::string_view sound, float volume, bool loop) override {
        played_.emplace_back(sound);
        static_cast<void>(volume);
        playing_.push_back(loop);  // a one-shot sound has no length here
        return static_cast<int>(played_.size());
    }
    void Stop(int voice) override {
        if (voice > 0 && static_cast<std::size_t>(voice) <= playing_.size()) {
            playing_[static_cast<std::size_t>(voice) - 1] = false;
        }
    }
    bool IsPlaying(int voice) const override {
        return voice > 0 && static_cast<std::size_t>(voice) <= playing_.size() &&
               playing_[static_cast<std::size_t>(voice) - 1];
    }
    const std::vector<std::string>& played() const { return played_; }

  private:
    std::vector<std::string> played_;
    std::vector<bool> playing_;
};

// The global volume and the output sounds go to.
class AudioSystem {
  public:
    explicit AudioSystem(IAudioOutput& output) : output_(&output), initial_(&output) {}
    IAudioOutput& output() const { return *output_; }
    void SetOutput(IAudioOutput& output) { output_ = &output; }
    // Back to the output the system was made with (a window closing before its engine ends).
    void ResetOutput() { output_ = initial_; }
    float masterVolume() const { return masterVolume_; }
    void SetMasterVolume(float volume) { masterVolume_ = volume < 0 ? 0 : (volume > 1 ? 1 : volume); }

  private:
    IAudioOutput* output_;
    IAudioOutput* initial_;
    float masterVolume_ = 1.0f;
};

}  // namespace tiravel
