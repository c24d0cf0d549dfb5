#pragma once

#include <string>

namespace tiravel::sdl {

// SDL and its font and picture libraries, started for as long as this object lives. The window, the
// offscreen renderer and the sound output all need it first. `withVideo` false starts no display
// connection (offscreen drawing and tests without a display).
class SdlLibraries {
  public:
    explicit SdlLibraries(bool withVideo);
    ~SdlLibraries();
    SdlLibraries(const SdlLibraries&) = delete;
    SdlLibraries& operator=(const SdlLibraries&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

  private:
    bool ok_ = false;
    std::string error_;
    unsigned subsystems_ = 0;
};

}  // namespace tiravel::sdl
