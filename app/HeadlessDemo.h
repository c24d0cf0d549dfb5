#pragma once

#include <ostream>

#include "app/LaunchOptions.h"

namespace tiravel {

// `tiravel --headless --demo`: builds a small test scene, runs its timers on the virtual clock, clicks its
// button through the input path and prints what happened, with the game time of each line.
int RunHeadlessDemo(const LaunchOptions& options, std::ostream& out);

}  // namespace tiravel
