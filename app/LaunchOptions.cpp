/*
 * Reads the command line into a LaunchOptions and derives from it what start-up needs: the help
 * text, the log outputs and the path of the profile's settings file. Parsing goes once from left
 * to right, stops at the first argument it refuses and checks combinations only when the whole
 * line is read. Options that belong to one mode are passed on as raw text, in their order. The log
 * and the settings path both take the profile name from the parsed result, so parsing has to come
 * first.
 */
#include "app/LaunchOptions.h"

#include <algorithm>
#include <map>

#include "app/OptionValues.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/services/UrlOpener.h"

namespace tiravel {

namespace {

// The options a mode reads itself (the simulation, the replay, online play), with the number of values
// that follow each.
std::optional<int> ModeOptionValues(const std::string& argument) {
    // A count must match what the option takes. If --online had 2 here, "--online Classic
    // TwoPlayer 100" would leave "100" behind, and the loop in ParseLaunchOptions would refuse it
    // as an unknown option.
    static const std::map<std::string, int> values = {
        {"--simulate", 1},
        {"--players", 1},
        {"--mode", 1},
        {"--humans", 1},
        {"--trace", 1},
        {"--replay", 1},
        {"--match", 1},
        {"--online", 3},
        {"--private-create", 2},
        {"--private-join", 1},
        {"--start-with", 1},
        {"--challenge", 1},
        {"--matches", 1},
        {"--time-scale", 1},
        {"--accept-challenges", 0},
        {"--decline-challenges", 0},
        {"--return-to-match", 0},
    };
    const auto found = values.find(argument);
    // Nothing means that the option is not in the table, while 0 is a known option without values,
    // so a caller has to test the optional and not the number.
    return found == values.end() ? std::nullopt : std::optional(found->second);
}

// Options that are fine one by one but make no sense together.
std::optional<std::string> RefusedCombination(const LaunchOptions& options) {
    // Needs the finished options, because the order on the command line is free: in "--simulate 5
    // --headless" the headless flag is still false at the moment --simulate is read.
    const auto& mode = options.modeArguments;
    if (!options.headless && std::find(mode.begin(), mode.end(), "--simulate") != mode.end()) {
        return "--simulate plays without a window: add --headless";
    }
    return std::nullopt;
}

}  // namespace

// On success the error is empty; on failure there are no options at all, so a caller cannot go on
// with half a command line. A repeated option such as --seed overwrites its earlier value, whereas
// mode options pile up in modeArguments.
ParsedLaunch ParseLaunchOptions(const std::vector<std::string>& arguments) {
    LaunchOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Takes the next argument by moving the loop's own index, so that the loop does not read
        // it as an option: in "--seed 7 --demo" i goes from 0 to 1 here and the loop goes on at 2.
        // It takes whatever follows, even text that begins with dashes. The reference `argument`
        // stays bound to the option's own element, so messages can still name the option
        // afterwards.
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
            // Only sets a flag: the rest of the line is still checked, so "--help --nope" ends in
            // an error and not in the help text.
            options.help = true;
        } else if (argument == "--profile") {
            const auto profile = value();
            // The name becomes part of paths, the log's file name in ConfigureLog and the folder
            // in SettingsFileOf, so it is checked before it is stored.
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
            // Only the kind of sign-in is checked here; what follows the colon is stored as typed.
            if (!how || !(*how == "guest" || how->starts_with("email:") || how->starts_with("register:") ||
                          how->starts_with("social:"))) {
                return {std::nullopt,
                        "--sign-in needs guest, email:ADDRESS, register:ADDRESS:NICKNAME or social:ID"};
            }
            options.signIn = *how;
            options.signInGiven = true;
        } else if (argument == "--local-port") {
            const auto port = value();
            // Parsed wider than a port, so that 65536 fails the range check below instead of
            // wrapping to 0 in 16 bits. The cast further down relies on that check.
            const auto parsed = port ? ParseNumber<std::uint64_t>(*port) : std::nullopt;
            if (!parsed || *parsed == 0 || *parsed > 65535) {
                return {std::nullopt, "--local-port needs a port number from 1 to 65535"};
            }
            options.localServerPort = static_cast<std::uint16_t>(*parsed);
        } else if (argument == "--terms-url" || argument == "--privacy-url") {
            const bool terms = argument == "--terms-url";
            const auto address = value();
            if (!address || !IsWebAddress(*address)) {
                return {std::nullopt,
                        argument + " needs an http:// or https:// address such as https://example.org/" +
                            (terms ? "terms" : "privacy")};
            }
            (terms ? options.legalPages.terms : options.legalPages.privacy) = *address;
        } else if (argument == "--seed") {
            const auto seed = value();
            const auto parsed = seed ? ParseNumber<std::uint64_t>(*seed) : std::nullopt;
            if (!parsed) {
                return {std::nullopt, "--seed needs a non-negative whole number"};
            }
            options.seed = *parsed;
            // The default seed is 1, so the value alone could not tell "--seed 1" from no --seed.
            options.seedGiven = true;
        } else if (const auto count = ModeOptionValues(argument)) {
            // The option goes in ahead of its values, which keeps the list readable from left to
            // right: "--private-create Quick 100" adds three entries.
            options.modeArguments.push_back(argument);
            // Running out of arguments is no error at this point: the list then simply holds fewer
            // values than the table names, and whoever reads modeArguments must allow for that.
            for (int taken = 0; taken < *count; ++taken) {
                if (const auto modeValue = value()) {
                    options.modeArguments.push_back(*modeValue);
                }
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
    // Written by hand next to the parser: a new option needs a line here too. The two legal
    // addresses come from LegalPages and follow it, but the default port and profile are plain
    // text and must be kept equal to the defaults in LaunchOptions.
    return "Usage: tiravel [options]\n"
           "  (no options)         play in a window\n"
           "  --headless           run without a window, on a virtual clock\n"
           "  --demo               (with --headless) build a test scene, run its timers and print what "
           "happened\n"
           "  --simulate MATCHES   (with --headless) play offline matches against computer players: "
           "--players 2|4,\n"
           "                       --mode Classic|Master|Quick, --humans K (pass-and-play), --trace FILE;\n"
           "                       prints one JSON line per match\n"
           "  --online MODE TYPE STAKE\n"
           "                       (with --headless) sign in, take a seat at a public table (MODE Classic|\n"
           "                       Master|Quick, TYPE TwoPlayer|FourPlayer, a table STAKE) and play the "
           "match\n"
           "                       with the autoplay; prints one JSON line per match, exit code 1 when a "
           "match\n"
           "                       is lost before its end. Also: --matches N, --trace FILE, --time-scale F\n"
           "  --private-create MODE STAKE\n"
           "                       (with --headless) open a private room, print its code, start once\n"
           "                       --start-with K players are in; --challenge PLAYER_ID challenges a friend "
           "to it\n"
           "  --private-join CODE  (with --headless) join the private room of that 8-digit code\n"
           "  --accept-challenges, --decline-challenges\n"
           "                       (with --headless) wait for a friend's challenge and answer it\n"
           "  --return-to-match    (with --headless) go back into this profile's running match\n"
           "  --replay TRACE       play a recorded match again (--match N, 1 the first); with --headless "
           "print "
           "its final\n"
           "                       positions as one JSON line, or the line and the reason\n"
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
           "  --terms-url URL      the terms of service the settings window opens (http:// or https://;\n"
           "                       default: " +
           std::string(LegalPages::kDefaultTerms) +
           ")\n"
           "  --privacy-url URL    the privacy policy it opens (default: " +
           std::string(LegalPages::kDefaultPrivacy) +
           ")\n"
           "  --debug-log          turn on the optional debug log lines and show every line in the terminal\n"
           "                       (it always goes to the profile's $XDG_STATE_HOME/tiravel/PROFILE.log)\n"
           "  --help               print this text\n";
}

void ConfigureLog(const LaunchOptions& options) {
    Log::Outputs outputs;
    outputs.terminalLevel = options.debugLog ? spdlog::level::debug : spdlog::level::warn;
    // Two windows on one desktop are two profiles: each keeps its own log.
    outputs.file = UserStateFolder() / (options.profile + ".log");
    // Has to run before the sinks are read below, since the server's logger is to share the ones
    // set up here. A failure is only warned about, and start-up goes on.
    if (const auto error = Log::Configure(outputs)) {
        Log::Warn("No log file: {}", *error);
    }
    // The embedded server logs through spdlog's default logger: its lines go where the game's go, so the
    // terminal shows its warnings and errors and the file all it says.
    const auto& sinks = Log::Logger().sinks();
    // Copies the list of sinks but shares the sinks themselves, so a sink added to the game's
    // logger later would not reach this one.
    auto server = std::make_shared<spdlog::logger>("tiravel-server", sinks.begin(), sinks.end());
    // The logger's own level is applied before any sink sees a line, so the server's debug lines
    // are dropped even with --debug-log.
    server->set_level(spdlog::level::info);
    server->flush_on(spdlog::level::warn);
    // Replaces the default logger for the whole process; what was logged through it before this
    // call went to the previous one.
    spdlog::set_default_logger(std::move(server));
}

// Only builds the path, without looking whether the file exists. Nothing comes back when the
// profile has no folder.
std::optional<std::filesystem::path> SettingsFileOf(const LaunchOptions& options) {
    const auto folder = ProfileFolder(options.profile);
    if (!folder) {
        return std::nullopt;
    }
    return *folder / "settings.json";
}

}  // namespace tiravel
