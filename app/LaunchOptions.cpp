#include "app/LaunchOptions.h"

#include <algorithm>
#include <charconv>

#include "platform/Log.h"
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

// The options a mode reads itself, each followed by its value.
bool IsModeOption(const std::string& argument) {
    return argument == "--simulate" || argument == "--players" || argument == "--mode" ||
           argument == "--humans" || argument == "--trace" || argument == "--replay" || argument == "--match";
}

// Options that are fine one by one but make no sense together.
std::optional<std::string> RefusedCombination(const LaunchOptions& options) {
    const auto& mode = options.modeArguments;
    if (!options.headless && std::find(mode.begin(), mode.end(), "--simulate") != mode.end()) {
        return "--simulate plays without a window: add --headless";
    }
    return std::nullopt;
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
        } else if (argument == "--seed") {
            const auto seed = value();
            const auto parsed = seed ? ParseSeed(*seed) : std::nullopt;
            if (!parsed) {
                return {std::nullopt, "--seed needs a non-negative whole number"};
            }
            options.seed = *parsed;
            options.seedGiven = true;
        } else if (IsModeOption(argument)) {
            options.modeArguments.push_back(argument);
            if (const auto modeValue = value()) {
                options.modeArguments.push_back(*modeValue);
            }
        } else {
            return {std::nullopt, "unknown option \"" + argument + "\""};
        }
    }
    if (const auto refused = RefusedCombination(options)) {
        return {std::nullopt, *refused};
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
           "                       --mode Classic|Master|Quick, --humans K (pass-and-play), --trace FILE;\n"
           "                       prints one JSON line per match\n"
           "  --replay TRACE       play a recorded match again (--match N, 1 the first); with --headless "
           "print "
           "its final\n"
           "                       positions as one JSON line, or the line and the reason\n"
           "  --profile NAME       the settings profile to use (default: \"default\"); two profiles are two "
           "devices\n"
           "  --seed N             seed of the game's random source (default: 1 headless, a new one in the "
           "window)\n"
           "  --debug-log          turn on the optional debug log lines and show every line in the terminal\n"
           "                       (it always goes to $XDG_STATE_HOME/tiravel/tiravel.log)\n"
           "  --help               print this text\n";
}

void ConfigureLog(const LaunchOptions& options) {
    Log::Outputs outputs;
    outputs.terminalLevel = options.debugLog ? spdlog::level::debug : spdlog::level::warn;
    outputs.file = UserStateFolder() / "tiravel.log";
    if (const auto error = Log::Configure(outputs)) {
        Log::Warn("No log file: {}", *error);
    }
}

std::optional<std::filesystem::path> SettingsFileOf(const LaunchOptions& options) {
    const auto folder = ProfileFolder(options.profile);
    if (!folder) {
        return std::nullopt;
    }
    return *folder / "settings.json";
}

}  // namespace tiravel
