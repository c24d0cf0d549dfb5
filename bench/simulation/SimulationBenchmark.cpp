/*
 * Measures how many virtual seconds of play the simulation gets through per second of processor
 * time. RunSimulation writes its results into a string, VirtualSeconds adds up the match lengths
 * found there, and the sum over all iterations becomes the reported rate.
 */
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "app/Simulation.h"
#include "platform/Log.h"

namespace tiravel {
namespace {

// Virtual seconds the simulation's output says its matches lasted.
double VirtualSeconds(const std::string& output) {
    double total = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // A line that isn't JSON parses to a discarded value instead of throwing, and is skipped
        // like any line without a length.
        const nlohmann::json match = nlohmann::json::parse(line, nullptr, false);
        if (match.is_object() && match.contains("virtual_seconds")) {
            total += match["virtual_seconds"].get<double>();
        }
    }
    return total;
}

// The matches of `tiravel --headless --simulate 5 --players P --mode M --seed 1`, as the command plays them.
void BM_Simulation(benchmark::State& state, const char* players, const char* mode) {
    Log::Logger().set_level(spdlog::level::off);
    LaunchOptions launch;
    launch.headless = true;
    launch.seed = 1;
    launch.modeArguments = {"--simulate", "5", "--players", players, "--mode", mode};
    double played = 0;
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        RunSimulation(launch, out, err);
        played += VirtualSeconds(out.str());
    }
    // The rate divides the sum by the measured time: 600 virtual seconds played in 2 gives 300.
    state.counters["virtual_s_per_cpu_s"] = benchmark::Counter(played, benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_Simulation, FourSeatClassic, "4", "Classic")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Simulation, TwoSeatMaster, "2", "Master")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tiravel
