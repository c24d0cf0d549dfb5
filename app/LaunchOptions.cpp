#include "app/LaunchOptions.h"

#include <charconv>

#include "platform/Paths.h"

namespace tiravel {

namespace {

std::optional<std::uint64_t> ParseSeed(const std::string& text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

ParsedLaunch ParseLaunchOptions(const std::vector<std::string>& arguments) {
    LaunchOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size()) {
                return std::nullopt;
            }
            return arguments[++i];
        };
        if (argument == "--headless") {
            options.headless = true;
        } else if (argument == "--demo") {
            options.demo = true;
        } else if (argument == "--debug-log") {
            options.debugLog = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--profile") {
            const auto profile = value();
            if (!profile || !IsValidProfileName(*profile)) {
                return {std::nullopt, "--profile needs a name of letters, digits, '-' or '_' (at most 32)"};
            }
            options.profile = *profile;
        } else if (argument == "--server") {
            const auto server = value();
            if (!server || server->empty()) {
                return {std::nullopt, "--server needs an address such as wss://play.example.org:7350"};
            }
            options.server = *server;
        } else if (argument == "--sign-in") {
            const auto how = value();
            if (!how || !(*how == "guest" || how->starts_with("email:") || how->starts_with("register:") ||
                          how->starts_with("social:"))) {
                return {std::nullopt,
                        "--sign-in needs guest, email:ADDRESS, register:ADDRESS:NICKNAME or social:ID"};
            }
            options.signIn = *how;
            options.signInGiven = true;
        } else if (argument == "--local-port") {
            const auto port = value();
            const auto parsed = port ? ParseSeed(*port) : std::nullopt;
            if (!parsed || *parsed == 0 || *parsed > 65535) {
                return {std::nullopt, "--local-port needs a port number from 1 to 65535"};
            }
            options.localServerPort = static_cast<std::uint16_t>(*parsed);
        } else if (argument == "--seed") {
            const auto seed = value();
            const auto parsed = seed ? ParseSeed(*seed) : std::nullopt;
            if (!parsed) {
                return {std::nullopt, "--seed needs a non-negative whole number"};
            }
            options.seed = *parsed;
            options.seedGiven = true;
        } else {
            options.modeArguments.push_back(argument);
        }
    }
    return {options, ""};
}

std::string LaunchUsage() {
    return "Usage: tiravel [options]\n"
           "  (no options)         play in a window\n"
           "  --headless           run without a window, on a virtual clock\n"
           "  --demo               (with --headless) build a test scene, run its timers and print what "
           "happened\n"
           "  --simulate MATCHES   (with --headless) play offline matches against computer players: "
           "--players 2|4,\n"
           "                       --mode Classic|Master|Quick, --trace FILE; prints one JSON line per "
           "match\n"
           "  --server URL         play on a shared server (wss://HOST:PORT; ws:// only on this machine);\n"
           "                       without it the game runs its own server on 127.0.0.1 (or joins the one\n"
           "                       another window of yours runs)\n"
           "  --local-port N       the port of the game's own server (default: 7350)\n"
           "  --sign-in HOW        (with --headless --server) sign in and print the player as JSON: guest,\n"
           "                       email:ADDRESS, register:ADDRESS:NICKNAME or social:ID; the password "
           "comes\n"
           "                       from TIRAVEL_PASSWORD or the first line of standard input. Without it "
           "the\n"
           "                       stored sign-in runs\n"
           "  --profile NAME       the settings profile to use (default: \"default\"); two profiles are two "
           "devices\n"
           "  --seed N             seed of the game's random source (default: 1 headless, a new one in the "
           "window)\n"
           "  --debug-log          turn on the optional debug log lines\n"
           "  --help               print this text\n";
}

std::optional<std::filesystem::path> SettingsFileOf(const LaunchOptions& options) {
    const auto folder = ProfileFolder(options.profile);
    if (!folder) {
        return std::nullopt;
    }
    return *folder / "settings.json";
}

}  // namespace tiravel
