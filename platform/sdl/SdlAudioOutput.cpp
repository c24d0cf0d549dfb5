/*
 * Plays named sounds through SDL_mixer and hands back a voice number for each one started. The
 * constructor tries a real device first, then the dummy driver. Play fetches or synthesizes a
 * chunk, starts it on a free channel and records channel and chunk under a new number, which Stop
 * and IsPlaying look up. The samples stay in the sound map for the object's whole life, because
 * the chunks point into them.
 */
#include "platform/sdl/SdlAudioOutput.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/Log.h"
#include "platform/sdl/SoundSynth.h"

namespace tiravel::sdl {
namespace {
constexpr int kChannels = 16;

// While it lives, what the process writes to its standard error goes nowhere. The sound libraries under
// SDL print their own complaints there when they look for a sound card that is not there; the game says
// it once, in its log.
class QuietStandardError {
  public:
    QuietStandardError() {
        // Flushed before the swap, so text already buffered still reaches the real standard error.
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Without a saved descriptor the redirection is skipped, since it could not be undone.
        if (saved_ >= 0 && nowhere >= 0) {
            dup2(nowhere, STDERR_FILENO);
        }
        if (nowhere >= 0) {
            close(nowhere);
        }
    }
    ~QuietStandardError() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_ = -1;
};

}  // namespace

SdlAudioOutput::SdlAudioOutput(bool silent) {
    std::string noSoundCard;
    if (!silent) {
        bool opened = false;
        {
            const QuietStandardError quiet;
            opened = Open(false);
        }
        if (opened) {
            Log::Info("Sound through the {} driver", driver());
            return;
        }
        // Copied before the second Open, which can replace SDL's error text.
        noSoundCard = SDL_GetError();
    }
    if (!Open(true)) {
        Log::Warn("No sound: {}", Mix_GetError());
    } else if (silent) {
        Log::Info("Sound through the {} driver", driver());
    } else {
        Log::Warn("No sound card found ({}): the game plays silently", noSoundCard);
    }
}

SdlAudioOutput::~SdlAudioOutput() {
    // Channels halt first, so nothing is reading a chunk when it is freed; the samples go later,
    // with the map.
    if (open_) {
        Mix_HaltChannel(-1);
    }
    for (auto& [name, sound] : sounds_) {
        Mix_FreeChunk(sound.chunk);
    }
    if (open_) {
        Mix_CloseAudio();
    }
    if (audioSubsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool SdlAudioOutput::Open(bool dummy) {
    if (dummy) {
        // SDL picks its driver during initialization, so the variable has to be set before that.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return false;
    }
    if (Mix_OpenAudio(sampleRate_, AUDIO_S16SYS, 1, 1024) != 0) {
        // Undone so that a second attempt initializes afresh and can pick the dummy driver.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    audioSubsystem_ = true;
    open_ = true;
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    // The device may run at another rate than requested; sounds are synthesized at the rate
    // reported here, or their pitch would be off.
    if (Mix_QuerySpec(&frequency, &format, &channels) != 0) {
        sampleRate_ = frequency;
    }
    Mix_AllocateChannels(kChannels);
    return true;
}

std::string SdlAudioOutput::driver() const {
    const char* name = open_ ? SDL_GetCurrentAudioDriver() : nullptr;
    return name ? name : "";
}

// An unknown name is cached too, with a null chunk, so it is warned about once.
Mix_Chunk* SdlAudioOutput::ChunkOf(std::string_view sound) {
    if (const auto found = sounds_.find(sound); found != sounds_.end()) {
        return found->second.chunk;
    }
    Sound made{SynthesizeSound(sound, sampleRate_), nullptr};
    if (made.samples.empty()) {
        Log::Warn("No sound named \"{}\"", sound);
    } else {
        made.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(made.samples.data()),
                                       static_cast<Uint32>(made.samples.size() * sizeof(std::int16_t)));
    }
    // The chunk plays straight from the samples, which stay in the map (a vector's buffer does not move
    // when the vector itself is moved).
    return sounds_.emplace(std::string(sound), std::move(made)).first->second.chunk;
}

int SdlAudioOutput::Play(std::string_view sound, float volume, bool loop) {
    if (!open_) {
        return 0;
    }
    Mix_Chunk* chunk = ChunkOf(sound);
    if (chunk == nullptr) {
        return 0;
    }
    const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0) {
        return 0;  // every channel busy: the sound is skipped
    }
    // A channel keeps the volume of its previous sound, so it is set at each start: 0.5 gives 64
    // of 128.
    Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    // A voice that ended can stay in the map until its channel is reused. Dropping it here keeps
    // one voice per channel, so an old number cannot stop the new sound.
    std::erase_if(voices_, [channel](const auto& item) { return item.second.channel == channel; });
    const int voice = nextVoice_++;
    voices_[voice] = Voice{channel, chunk};
    return voice;
}

void SdlAudioOutput::Stop(int voice) {
    const auto found = voices_.find(voice);
    if (found == voices_.end()) {
        return;
    }
    if (IsPlaying(voice)) {
        Mix_HaltChannel(found->second.channel);
    }
    voices_.erase(found);
}

bool SdlAudioOutput::IsPlaying(int voice) const {
    const auto found = voices_.find(voice);
    return open_ && found != voices_.end() && Mix_Playing(found->second.channel) != 0 &&
           Mix_GetChunk(found->second.channel) == found->second.chunk;
}

}  // namespace tiravel::sdl
