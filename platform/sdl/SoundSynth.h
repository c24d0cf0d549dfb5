#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tiravel::sdl {

// The game's sounds, made by the program: short mono 16-bit tunes and noises for each name of
// ArtNames.h (dice rattle, step, capture, home, my turn, opponent's turn, low-time warning, join, leave,
// win, click). Empty for a name it does not make.
std::vector<std::int16_t> SynthesizeSound(std::string_view name, int sampleRate);

}  // namespace tiravel::sdl
