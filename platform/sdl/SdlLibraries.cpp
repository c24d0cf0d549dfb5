/*
 * Starts SDL, then SDL_ttf, then SDL_image with PNG support, stopping at the first failure with
 * its error text kept and ok() left false; the destructor shuts them down in reverse order.
 */
#include "platform/sdl/SdlLibraries.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

namespace tiravel::sdl {

SdlLibraries::SdlLibraries(bool withVideo) {
    subsystems_ = SDL_INIT_EVENTS | SDL_INIT_TIMER | (withVideo ? SDL_INIT_VIDEO : 0u);
    if (SDL_InitSubSystem(subsystems_) != 0) {
        error_ = SDL_GetError();
        // Cleared so the destructor skips SDL_QuitSubSystem after a failed start.
        subsystems_ = 0;
        return;
    }
    if (TTF_Init() != 0) {
        error_ = TTF_GetError();
        return;
    }
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
        error_ = IMG_GetError();
        return;
    }
    ok_ = true;
}

SdlLibraries::~SdlLibraries() {
    IMG_Quit();
    if (TTF_WasInit() > 0) {
        TTF_Quit();
    }
    if (subsystems_ != 0) {
        SDL_QuitSubSystem(subsystems_);
    }
    SDL_Quit();
}

}  // namespace tiravel::sdl
