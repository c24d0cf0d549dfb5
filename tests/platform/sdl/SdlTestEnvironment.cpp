#include "tests/platform/sdl/SdlTestEnvironment.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sdl/SdlLibraries.h"

// Leaks inside the display, font and sound libraries that the sanitizer would report: they belong to
// those libraries' one-time set-up, not to the game.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11\nleak:libxcb\nleak:libXcursor\nleak:libXi\nleak:libXrandr\nleak:libXext\nleak:"
           "libudev\nleak:libpulse\nleak:libpipewire\nleak:libfontconfig\nleak:libasound\nleak:libdbus\nleak:"
           "libSDL2\nleak:libGLX\nleak:libGL\nleak:swrast_dri\nleak:libLLVM\nleak:libgallium\nleak:libEGL\n";
}

namespace {

// SDL opens the X libraries (and the GL ones, for the tests of the OpenGL renderer) itself and closes them
// when it quits, after which the sanitizer can no longer tell whose one-time allocations it sees. Holding
// them open keeps their names for the suppressions above.
const bool kXLibrariesHeld = [] {
    for (const char* library : {"libX11.so.6",          "libX11-xcb.so.1",
                                "libxcb.so.1",          "libXext.so.6",
                                "libXcursor.so.1",      "libXinerama.so.1",
                                "libXi.so.6",           "libXfixes.so.3",
                                "libXrandr.so.2",       "libXss.so.1",
                                "libXxf86vm.so.1",      "libXrender.so.1",
                                "libdbus-1.so.3",       "libudev.so.1",
                                "libasound.so.2",       "libpulse.so.0",
                                "libpipewire-0.3.so.0", "libGL.so.1",
                                "libGLX_mesa.so.0",     "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    }
    return true;
}();

}  // namespace

namespace tiravel::sdl::testing {

std::filesystem::path ScreenshotFolder() {
#ifdef TIRAVEL_SCREENSHOT_DIR
    return TIRAVEL_SCREENSHOT_DIR;
#else
    return std::filesystem::current_path() / "screenshots";
#endif
}

double PixelsApart(const PixelImage& a, const PixelImage& b) {
    if (a.rgba.size() != b.rgba.size()) {
        return 1;
    }
    std::size_t apart = 0;
    for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
        int distance = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            distance += std::abs(int{a.rgba[i + c]} - int{b.rgba[i + c]});
        }
        apart += distance > 48 ? 1 : 0;
    }
    return static_cast<double>(apart) / static_cast<double>(a.rgba.size() / 4);
}

}  // namespace tiravel::sdl::testing
