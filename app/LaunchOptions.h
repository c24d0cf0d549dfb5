#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "menus/LegalPages.h"

namespace tiravel {

// What `tiravel` was asked to do, read from its command line.
struct LaunchOptions {
    bool headless = false;
    bool demo = false;
    bool debugLog = false;
    bool help = false;
    std::string profile = "default";
    std::uint64_t seed = 1;
    // Whether --seed was given: the window then plays the same game again, otherwise a new one each time.
    bool seedGiven = false;
    // The shared server to play on ("wss://HOST:PORT"); empty: the local one.
    std::string server;
    // Headless: how to sign in ("guest", "email:ADDRESS", "register:ADDRESS:NICKNAME", "social:ID");
    // empty: the automatic sign-in of the stored "LoggedType".
    std::string signIn;
    bool signInGiven = false;
    // The port the local server prefers.
    std::uint16_t localServerPort = 7350;
    // The terms of service and privacy policy the settings window opens (web addresses only).
    LegalPages legalPages;
    // Options a mode reads itself (e.g. the simulation's), in order.
    std::vector<std::string> modeArguments;
};

// The options, or an error text for the user.
struct ParsedLaunch {
    std::optional<LaunchOptions> options;
    std::string error;
};

ParsedLaunch ParseLaunchOptions(const std::vector<std::string>& arguments);

// The text `--help` prints.
std::string LaunchUsage();

// The terminal shows warnings and errors (everything with --debug-log); everything also goes to a rotating
// log file under the user's state folder.
void ConfigureLog(const LaunchOptions& options);

// The settings file of the profile the options name.
std::optional<std::filesystem::path> SettingsFileOf(const LaunchOptions& options);

}  // namespace tiravel
