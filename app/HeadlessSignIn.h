#pragma once

#include <iosfwd>

#include "app/LaunchOptions.h"
#include "platform/PictureDecoder.h"

namespace tiravel {

class Engine;
class HeadlessDriver;

// `tiravel --headless --server URL --profile NAME [--sign-in HOW]`: signs in through the sign-in scene
// with the real clients, loads the record, reaches the lobby and prints one JSON line (playerId, name,
// coins, loggedType, avatar), exit code 0; on failure prints what the player would have seen, exit code 1.
// Signs in through the sign-in scene (registered, with the menu and board scenes, by the caller) as
// `options.signIn` says, until the menu is loaded; otherwise prints what the player would have seen and
// returns false.
bool SignInThroughSplash(Engine& engine, HeadlessDriver& driver, const LaunchOptions& options,
                         std::istream& in, std::ostream& out);

int RunHeadlessSignIn(const LaunchOptions& options, const IPictureDecoder& pictures, std::istream& in,
                      std::ostream& out, std::ostream& err);

}  // namespace tiravel
