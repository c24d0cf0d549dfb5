/*
 * Plays a series of offline matches on a virtual clock and prints one JSON line for each, then a
 * line of totals. RunSimulation parses the options, opens the trace and drives one Simulator,
 * which keeps the same engine, guest record and backend manager for the whole run. PlayMatch
 * reseeds the engine, resets the shared GameManager state and steps until the menu scene is active
 * again. Autoplay does the pressing in the meantime, while a MatchTracer counts what happens.
 * Because GameManager and the log level are global, one match has to end before the next is
 * prepared.
 */
#include "app/Simulation.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/Autoplay.h"
#include "app/LocalGuestBackend.h"
#include "app/MatchTracer.h"
#include "app/OptionValues.h"
#include "core/GameManager.h"
#include "core/StaticStrings.h"
#include "online/BackendManager.h"
#include "platform/ArtNames.h"
#include "platform/Engine.h"
#include "platform/HeadlessDriver.h"
#include "platform/Log.h"
#include "scenes/GameScene.h"

namespace tiravel {

namespace {

constexpr std::string_view kMenuScene = "MenuScene";
// The simulated player, a new guest in every match.
constexpr const char* kLocalPlayerId = "LocalPlayer";
constexpr const char* kLocalPlayerName = "Player";
// A match still running after this much game time has stalled.
constexpr double kStalledAfterSeconds = 8 * 3600.0;

// Keeps the game's log to warnings and errors for the run, unless the debug log was asked for.
class QuietLog {
  public:
    // The level is read before it is changed, so the destructor can restore it even when nothing
    // was changed.
    explicit QuietLog(bool verbose) : previous_(Log::Logger().level()) {
        if (!verbose) {
            Log::Logger().set_level(spdlog::level::warn);
        }
    }
    ~QuietLog() { Log::Logger().set_level(previous_); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

  private:
    spdlog::level::level_enum previous_;
};

// The simulated device has its sound off: nothing is played and, unlike the headless recorder, nothing is
// kept, however many matches run.
class SilentAudioOutput : public IAudioOutput {
  public:
    int Play(std::string_view /*sound*/, float /*volume*/, bool /*loop*/) override { return 0; }
    void Stop(int /*voice*/) override {}
    bool IsPlaying(int /*voice*/) const override { return false; }
};

class Simulator {
  public:
    // The members are built in the order of their declaration: the driver and the record both take
    // parts of the engine, so engine_ has to come before them.
    Simulator(const LaunchOptions& launch, const SimulationOptions& options, std::ostream* trace)
        : options_(options),
          trace_(trace),
          engine_({.settingsFile = {}, .randomSeed = launch.seed}),
          driver_(engine_),
          record_(engine_.dispatcher(), kLocalPlayerId) {
        engine_.services().backend = &record_;
        engine_.audio().SetOutput(silence_);
        GameScene::Register(engine_.scenes());
        GameScene::EnsureSharedPictures(engine_);
        if (!engine_.scenes().IsRegistered(kMenuScene)) {
            // Leaving a match loads the menu; the simulation only needs the scene to exist.
            engine_.scenes().Register(std::string(kMenuScene), [](Engine&) {});
        }
        GameObject& holder = engine_.CreateObject("BackendManager");
        backend_ = &holder.AddComponent<BackendManager>();
        // The same id the guest record was created with, so the game and its backend agree on who
        // is playing.
        BackendManager::BackendId = kLocalPlayerId;
    }

    // Plays one match from its own seed; nothing when it stalled.
    std::optional<nlohmann::ordered_json> PlayMatch(std::uint64_t seed) {
        // Seeding comes before the preparation and the start of the match, so random draws made in
        // either already come from this match's seed.
        engine_.random().Seed(seed);
        PrepareMatch();
        // PrepareMatch has filled localSeats by now. One human plays the offline mode against
        // computers, and two or more share the device in pass and play.
        if (options_.humans > 1) {
            backend_->PlayPassAndPlay();
        } else {
            backend_->PlayofflineMode();
        }
        const Micros start = engine_.clock().nowMicros();
        // Both live for one match. The tracer's destructor takes its callbacks off the flow, dice
        // and pawns, so nothing calls into it once the match is over.
        MatchTracer tracer(trace_);
        Autoplay autoplay;
        // Returning to the menu is what ends a match here. From the second match on, the menu is
        // also where the previous one ended, so the loop relies on the start call above having
        // already switched scenes.
        while (engine_.scenes().activeSceneName() != kMenuScene) {
            // The clock jumps from event to event. The time of the next press is passed along so
            // that a jump takes account of it.
            driver_.StepToNextEvent(autoplay.NextPressDue());
            // Observing comes before Autoplay acts, so the tracer sees the state this step
            // produced, the results window included, before a press can change it.
            tracer.Observe(engine_);
            autoplay.Tick(engine_);
            // The limit is 8 * 3600 = 28800 seconds of game time, counted from the start of this
            // match and not from that of the run.
            if (engine_.clock().nowMicros() - start > ToMicros(kStalledAfterSeconds)) {
                return std::nullopt;
            }
        }
        auto summary = Summary(seed, tracer.tally(), ToSeconds(engine_.clock().nowMicros() - start));
        summary["stalemate"] = tracer.tally().stalemate;
        return summary;
    }

  private:
    void PrepareMatch() {
        GameManager& game = GameManager::Instance();
        // The record is reset first, because the player data on the next line is built from it.
        // Coins won or lost in one match therefore do not carry over to the next.
        record_.ResetRecord(MyPlayerData::InitialUserData(false));
        game.myPlayerData = MyPlayerData(record_.record(), false);
        game.nameMy = kLocalPlayerName;
        game.avatarMy = art::Avatar(0);
        game.type = options_.players == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
        game.mode = options_.mode;
        game.offlineMode = true;
        game.roomOwner = true;
        // The first entry of the bid table is the stake of every simulated match.
        game.payoutCoins = StaticStrings::bidValues[0];
        game.localSeats.clear();
        // Humans take the first seats and computers the rest. With 4 players and 2 humans the
        // seats are Player 1, Player 2, Computer 3 and Computer 4, and the second field is true
        // for the last two.
        for (int seat = 0; seat < options_.players; ++seat) {
            const bool human = seat < options_.humans;
            game.localSeats.push_back(
                {human ? "Player " + std::to_string(seat + 1) : "Computer " + std::to_string(seat + 1),
                 !human});
        }
    }

    // Runs after the match has been left, so it relies on GameManager still holding the player
    // objects the seats refer to. After a stalemate the order can be shorter than the number of
    // players, because seats still playing have no place.
    nlohmann::ordered_json Summary(std::uint64_t seed, const MatchTally& tally, double seconds) const {
        const GameManager& game = GameManager::Instance();
        nlohmann::ordered_json order = nlohmann::ordered_json::array();
        for (int seat : tally.places) {
            order.push_back(game.playerObjects.at(static_cast<std::size_t>(seat))->id);
        }
        return {{"seed", seed},
                {"players", options_.players},
                {"mode", std::string(ToString(options_.mode))},
                {"order", order},
                {"turns", tally.turns},
                {"rolls", tally.rolls},
                {"moves", tally.moves},
                {"captures", tally.captures},
                {"virtual_seconds", seconds},
                {"coins", std::stoi(record_.record().at(std::string(MyPlayerData::CoinsKey)).value)}};
    }

    // Held by reference: the options must outlive the simulator.
    const SimulationOptions& options_;
    std::ostream* trace_;
    // Before the engine: the engine sends its sounds here until it is gone.
    SilentAudioOutput silence_;
    Engine engine_;
    HeadlessDriver driver_;
    LocalGuestBackend record_;
    BackendManager* backend_ = nullptr;
};

}  // namespace

ParsedSimulation ParseSimulationOptions(const std::vector<std::string>& arguments) {
    SimulationOptions options;
    // Every option is followed by its value.
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        const std::string& argument = arguments[i];
        // A missing last value becomes an empty string, so "--trace" at the end of the list is
        // refused by its own check. When an option is repeated, the later value wins.
        const std::string value = i + 1 < arguments.size() ? arguments[i + 1] : std::string();
        if (argument == "--simulate") {
            const auto matches = ParseNumber<int>(value);
            if (!matches || *matches < 1) {
                return {std::nullopt, "--simulate needs a number of matches of at least 1"};
            }
            options.matches = *matches;
        } else if (argument == "--players") {
            // Compared as text, so a spelling such as "04" is refused too.
            if (value != "2" && value != "4") {
                return {std::nullopt, "--players needs 2 or 4"};
            }
            options.players = value == "2" ? 2 : 4;
        } else if (argument == "--mode") {
            const auto mode = ParseGameMode(value);
            if (!mode) {
                return {std::nullopt, "--mode needs Classic, Master or Quick"};
            }
            options.mode = *mode;
        } else if (argument == "--humans") {
            const auto humans = ParseNumber<int>(value);
            if (!humans || *humans < 1 || *humans > 4) {
                return {std::nullopt, "--humans needs a number of human seats from 1 to 4"};
            }
            options.humans = *humans;
        } else if (argument == "--trace") {
            if (value.empty()) {
                return {std::nullopt, "--trace needs a file"};
            }
            options.traceFile = value;
        } else {
            return {std::nullopt, "unknown option " + argument};
        }
    }
    // Zero can only mean that --simulate was not given, since the loop refuses values below 1.
    if (options.matches == 0) {
        return {std::nullopt, "--simulate needs a number of matches"};
    }
    // Checked after the loop because the options may come in any order: "--humans 4 --players 2"
    // passes both single checks and is refused here.
    if (options.humans > options.players) {
        return {std::nullopt, "--humans needs at most as many humans as --players"};
    }
    return {options, ""};
}

bool SimulationRequested(const LaunchOptions& launch) {
    const auto& arguments = launch.modeArguments;
    return std::find(arguments.begin(), arguments.end(), "--simulate") != arguments.end();
}

// Returns 2 for a usage error and otherwise the result of the overload below, which is 1 when the
// trace cannot be opened or a match stalls, and 0 when all matches were played.
int RunSimulation(const LaunchOptions& launch, std::ostream& out, std::ostream& err) {
    const ParsedSimulation parsed = ParseSimulationOptions(launch.modeArguments);
    if (!parsed.options) {
        err << "tiravel: " << parsed.error << "\n"
            << "Usage: tiravel --headless --simulate MATCHES --players 2|4 --mode Classic|Master|Quick "
               "--seed N [--humans K] [--trace FILE]\n";
        return 2;
    }
    return RunSimulation(launch, *parsed.options, out, err);
}

int RunSimulation(const LaunchOptions& launch, const SimulationOptions& options, std::ostream& out,
                  std::ostream& err) {
    std::ofstream traceFile;
    if (!OpenTraceFile(options.traceFile, traceFile, err)) {
        return 1;
    }
    // Declared before the simulator, so the log stays quiet until the engine is gone. The trace
    // file is declared earlier still, because the simulator keeps a pointer to it and writes all
    // matches into it one after another.
    const QuietLog quiet(launch.debugLog);
    Simulator simulator(launch, options, traceFile.is_open() ? &traceFile : nullptr);
    const auto wallStart = std::chrono::steady_clock::now();
    long long turns = 0;
    int stalemates = 0;
    for (int match = 0; match < options.matches; ++match) {
        // Consecutive seeds: a launch seed of 100 with 3 matches plays 100, 101 and 102.
        const std::uint64_t seed = launch.seed + static_cast<std::uint64_t>(match);
        const auto result = simulator.PlayMatch(seed);
        // A stalled match ends the whole run. The lines of the matches before it are already
        // printed, but no totals follow.
        if (!result) {
            err << "tiravel: the match of seed " << seed << " did not end\n";
            return 1;
        }
        turns += (*result)["turns"].get<long long>();
        stalemates += (*result)["stalemate"].get<bool>() ? 1 : 0;
        out << result->dump() << "\n";
    }
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // The average divides by the number of matches, which the parser keeps at 1 or more: 330 turns
    // over 3 matches give 110. The rate falls back to 0 when no wall time was measured, which
    // avoids a division by zero.
    out << nlohmann::ordered_json{{"matches", options.matches},
                                  {"wall_seconds", wallSeconds},
                                  {"matches_per_second",
                                   wallSeconds > 0 ? options.matches / wallSeconds : 0.0},
                                  {"average_turns", static_cast<double>(turns) / options.matches},
                                  {"stalemates", stalemates}}
               .dump()
        << "\n";
    return 0;
}

}  // namespace tiravel
