#pragma once

#include <filesystem>

namespace tiravel::sdl::testing {

// Where the tests put the pictures they save: screenshots/ under the build directory.
std::filesystem::path ScreenshotFolder();

}  // namespace tiravel::sdl::testing
