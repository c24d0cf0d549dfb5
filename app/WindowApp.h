#pragma once

#include "app/LaunchOptions.h"

namespace tiravel {

// `tiravel` without --headless: the game in a window, from the start screen to the board and back, until
// the player closes the window. Returns the process exit code.
int RunWindowApp(const LaunchOptions& options);

}  // namespace tiravel
