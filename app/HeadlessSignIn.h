#pragma once

#include <iosfwd>

#include "app/LaunchOptions.h"

namespace tiravel {

// `tiravel --headless --server URL --profile NAME [--sign-in HOW]`: signs in through the sign-in scene
// with the real clients, loads the record, reaches the lobby and prints one JSON line (playerId, name,
// coins, loggedType, avatar), exit code 0; on failure prints what the player would have seen, exit code 1.
int RunHeadlessSignIn(const LaunchOptions& options, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace tiravel
