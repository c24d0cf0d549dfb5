/*
 * Parses the replay options and plays a recorded match to its end without a window.
 * RunHeadlessReplay reads the script before it creates an engine, so an unreadable trace is
 * reported without opening a scene. The script is then moved into the replay scene, whose director
 * plays it and yields either the final positions or a fault.
 */
#include "app/Replay.h"

#include <algorithm>

#include "app/OptionValues.h"
#include "platform/Engine.h"
#include "platform/HeadlessDriver.h"
#include "platform/Log.h"
#include "scenes/ReplayScene.h"

namespace tiravel {

ParsedReplay ParseReplayOptions(const std::vector<std::string>& arguments) {
    ReplayOptions options;
    // Every option takes one value.
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        const std::string& argument = arguments[i];
        // An option at the very end of the list gets an empty value, which the branches below have
        // to deal with. For {"--replay", "a.jsonl", "--match", "2"} the loop sees i = 0 and i = 2.
        const std::string value = i + 1 < arguments.size() ? arguments[i + 1] : std::string();
        if (argument == "--replay") {
            if (value.empty()) {
                return {std::nullopt, "--replay needs a trace file"};
            }
            options.traceFile = value;
        } else if (argument == "--match") {
            const auto match = ParseNumber<int>(value);
            if (!match || *match < 1) {
                return {std::nullopt, "--match needs the number of a match, 1 the first"};
            }
            options.match = *match;
        } else {
            return {std::nullopt, "unknown option " + argument};
        }
    }
    // Catches a list that has --match but no --replay.
    if (options.traceFile.empty()) {
        return {std::nullopt, "--replay needs a trace file"};
    }
    return {options, ""};
}

bool ReplayRequested(const LaunchOptions& launch) {
    const auto& arguments = launch.modeArguments;
    return std::find(arguments.begin(), arguments.end(), "--replay") != arguments.end();
}

ReplayScript ReadReplay(const ReplayOptions& options, std::optional<ReplayFault>& fault) {
    return ReplayScript::ReadFile(options.traceFile, options.match, fault);
}

int RunHeadlessReplay(const LaunchOptions& launch, std::ostream& out, std::ostream& err) {
    const ParsedReplay parsed = ParseReplayOptions(launch.modeArguments);
    if (!parsed.options) {
        err << "tiravel: " << parsed.error << "\nUsage: tiravel [--headless] --replay TRACE [--match N]\n";
        return 2;
    }
    const auto report = [&](const ReplayFault& fault) {
        out << nlohmann::json{{"line", fault.line}, {"reason", fault.reason}}.dump() << "\n";
        return 1;
    };
    std::optional<ReplayFault> fault;
    ReplayScript script = ReadReplay(*parsed.options, fault);
    if (fault) {
        return report(*fault);
    }
    const auto level = Log::Logger().level();
    if (!launch.debugLog) {
        Log::Logger().set_level(spdlog::level::warn);
    }
    // Puts the log level back on every return below. Declared before the engine, it is destroyed
    // after it, so the engine's teardown still logs at the quieter level.
    const struct Restore {
        spdlog::level::level_enum level;
        ~Restore() { Log::Logger().set_level(level); }
    } restore{level};
    Engine engine(EngineOptions{.settingsFile = {}, .randomSeed = launch.seed});
    HeadlessDriver driver(engine);
    // The builder moves the script out, so this scene can be built with it just once.
    engine.scenes().Register(std::string(ReplayScene::kName),
                             [&script](Engine& target) { ReplayScene::Build(target, std::move(script)); });
    engine.scenes().LoadScene(ReplayScene::kName);
    ReplayDirector* director = ReplayScene::Director(engine);
    if (director == nullptr) {
        return report({0, "the replay screen did not open"});
    }
    director->Pause(true);
    driver.StepOnce();  // every behaviour of the screen starts
    // A fault already present after the first step skips PlayToEnd. Reading *fault() relies on
    // PlayToEnd leaving a fault behind whenever it returns false.
    if (director->fault() || !director->PlayToEnd()) {
        return report(*director->fault());
    }
    out << director->Positions().dump() << "\n";
    return 0;
}

}  // namespace tiravel
