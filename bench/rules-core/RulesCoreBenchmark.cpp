// Whole four-seat matches played on the rules core with random rolls, every seat choosing as the computer
// does: the figure beside the scene simulation's (bench/simulation).

#include <benchmark/benchmark.h>

#include <random>

#include "RandomMatch.h"

namespace tiravel::rules {
namespace {

void BM_CoreMatch(benchmark::State& state, Mode mode) {
    std::mt19937 random(20270104u);
    std::int64_t turns = 0;
    std::int64_t moves = 0;
    for (auto _ : state) {
        MatchState match = testing::FreshMatch(mode, 4);
        turns += testing::PlayRandomMatch(match, random, false,
                                          [&](const MatchState&, const MoveResult&) { ++moves; });
        benchmark::DoNotOptimize(match);
    }
    state.counters["matches_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["turns_per_match"] =
        benchmark::Counter(static_cast<double>(turns), benchmark::Counter::kAvgIterations);
    state.counters["moves_per_match"] =
        benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_CoreMatch, FourSeatClassic, Mode::Classic)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CoreMatch, FourSeatMaster, Mode::Master)->Unit(benchmark::kMicrosecond);

// Copying the whole match, as a referee or a look-ahead does before trying a move.
void BM_CopyMatchState(benchmark::State& state) {
    MatchState match = testing::FreshMatch(Mode::Master, 4);
    for (auto _ : state) {
        MatchState copy = match;
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = sizeof(MatchState);
}
BENCHMARK(BM_CopyMatchState);

}  // namespace
}  // namespace tiravel::rules
