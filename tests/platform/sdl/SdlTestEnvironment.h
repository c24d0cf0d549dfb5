#pragma once

#include <filesystem>

#include "platform/Sprite.h"

namespace tiravel::sdl::testing {

// Where the tests put the pictures they save: screenshots/ under the build directory.
std::filesystem::path ScreenshotFolder();

// The share of pixels of two pictures of one size that differ by more than the rounding of a scaled copy
// (a step of a few levels at an edge, the copy placed on whole pixels).
double PixelsApart(const PixelImage& a, const PixelImage& b);

}  // namespace tiravel::sdl::testing
