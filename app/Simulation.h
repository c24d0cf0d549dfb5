#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/LaunchOptions.h"
#include "core/GameTypes.h"

namespace tiravel {

// What `tiravel --headless --simulate MATCHES --players 2|4 --mode Classic|Master|Quick --seed N
// [--humans K] [--trace FILE]` asks for. With two or more humans the match is pass-and-play: the first K
// seats are human, all played on this device.
struct SimulationOptions {
    int matches = 0;
    int players = 4;
    int humans = 1;
    MyGameMode mode = MyGameMode::Classic;
    std::string traceFile;
};

struct ParsedSimulation {
    std::optional<SimulationOptions> options;
    std::string error;
};

// Reads the simulation's own options out of the arguments the launcher left to the mode.
ParsedSimulation ParseSimulationOptions(const std::vector<std::string>& arguments);

// Whether the launcher's arguments ask for the simulation.
bool SimulationRequested(const LaunchOptions& launch);

// Plays complete offline matches through the real board scene, rules and timers on the virtual clock, the
// local player's turns played by the autoplay driver. Prints one JSON object per match and a summary line
// on `out`; the same seed gives the same output but for the wall time. Returns the program's exit code.
int RunSimulation(const LaunchOptions& launch, const SimulationOptions& options, std::ostream& out,
                  std::ostream& err);
// The same, with the simulation's options read from the launcher's arguments (a usage error gives 2).
int RunSimulation(const LaunchOptions& launch, std::ostream& out, std::ostream& err);

}  // namespace tiravel
