#include "tests/sdl/SdlTestEnvironment.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sdl/SdlLibraries.h"

// Leaks inside the display, font and sound libraries that the sanitizer would report: they belong to
// those libraries' one-time set-up, not to the game.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11\nleak:libxcb\nleak:libfontconfig\nleak:libasound\nleak:libdbus\nleak:libSDL2\n"
           "leak:libGLX\nleak:libGL\nleak:swrast_dri\nleak:libLLVM\nleak:libgallium\nleak:libEGL\n";
}

namespace tiravel::sdl::testing {

std::filesystem::path ScreenshotFolder() {
#ifdef TIRAVEL_SCREENSHOT_DIR
    return TIRAVEL_SCREENSHOT_DIR;
#else
    return std::filesystem::current_path() / "screenshots";
#endif
}

}  // namespace tiravel::sdl::testing
