#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Audio.h"

struct Mix_Chunk;

namespace tiravel::sdl {

// The window's sound: SDL_mixer playing the sounds the game makes itself (SoundSynth). Without a sound
// device it opens SDL's dummy driver, which plays in silence at the real pace, so the game behaves
// the same; when not even that opens, sounds are dropped with one log line.
class SdlAudioOutput : public IAudioOutput {
  public:
    // `silent` asks for the dummy driver from the start (tests).
    explicit SdlAudioOutput(bool silent = false);
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    int Play(std::string_view sound, float volume, bool loop) override;
    void Stop(int voice) override;
    bool IsPlaying(int voice) const override;

    bool isOpen() const { return open_; }
    // The name of the driver in use ("pulseaudio", "alsa", "dummy"), empty when closed.
    std::string driver() const;

  private:
    struct Sound {
        std::vector<std::int16_t> samples;
        Mix_Chunk* chunk = nullptr;
    };
    struct Voice {
        int channel = -1;
        Mix_Chunk* chunk = nullptr;
    };

    bool Open(bool dummy);
    Mix_Chunk* ChunkOf(std::string_view sound);

    bool open_ = false;
    bool audioSubsystem_ = false;
    int sampleRate_ = 44100;
    std::map<std::string, Sound, std::less<>> sounds_;
    std::map<int, Voice> voices_;
    int nextVoice_ = 1;
};

}  // namespace tiravel::sdl
