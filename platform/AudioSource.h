#pragma once

#include <string>
#include <string_view>

#include "platform/Component.h"

namespace tiravel {

// Plays a named sound of the game through the engine's audio output, at the master volume.
class AudioSource : public Component {
  public:
    std::string clip;
    float volume = 1.0f;
    bool loop = false;

    void Play();
    void PlayOneShot(std::string_view sound);
    void Stop();
    bool isPlaying() const;

  private:
    int voice_ = 0;
};

}  // namespace tiravel
