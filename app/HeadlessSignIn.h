#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "app/LaunchOptions.h"
#include "app/OnlineServices.h"
#include "platform/CredentialStore.h"
#include "platform/Engine.h"
#include "platform/HeadlessDriver.h"
#include "platform/PictureDecoder.h"
#include "platform/net/ServerAddress.h"

namespace tiravel {

// The game without a window, on a server, as the profile of the options: the engine on the profile's
// settings, stepped by the driver, the profile's credential store and the online services, with the
// sign-in, menu and board scenes registered.
struct HeadlessOnlineGame {
    // The game time of one step of the driver.
    static constexpr double kStepSeconds = 0.02;

    HeadlessOnlineGame(const LaunchOptions& options, std::uint64_t randomSeed,
                       const net::ServerAddress& address, const IPictureDecoder& pictures);

    Engine engine;
    HeadlessDriver driver;
    std::unique_ptr<ICredentialStore> secrets;
    OnlineServices online;
};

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
