// What the checkable dice cost: one roll (an HMAC-SHA256 over the match id, four nonces and the index),
// SHA-256 over a block, and a whole match's check from the revealed seed.

#include <benchmark/benchmark.h>

#include <vector>

#include "rules/DiceProof.h"

namespace tiravel::rules {
namespace {

struct Match {
    std::string matchId = "m-20270104-0041";
    DiceSeed seed{};
    std::vector<DiceNonce> nonces = {{0, std::vector<std::uint8_t>(16, 0x11)},
                                     {1, std::vector<std::uint8_t>(16, 0x22)},
                                     {2, std::vector<std::uint8_t>(16, 0x33)},
                                     {3, std::vector<std::uint8_t>(16, 0x44)}};
};

void DrawOneRoll(benchmark::State& state) {
    const Match match;
    std::uint32_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            DiceValue(match.matchId, match.seed, match.nonces, DiceStream::Human, index++));
    }
}
BENCHMARK(DrawOneRoll);

void HashOneBlock(benchmark::State& state) {
    const std::vector<std::uint8_t> block(Sha256::kBlockBytes, 0x5a);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Sha256::Of(block));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block.size()));
}
BENCHMARK(HashOneBlock);

// A long four-seat match rolls a few hundred times.
void CheckAMatch(benchmark::State& state) {
    const Match match;
    DiceEvidence evidence{
        match.matchId, DiceCommitment(match.matchId, match.seed), match.seed, match.nonces, {}};
    for (std::uint32_t index = 0; index < static_cast<std::uint32_t>(state.range(0)); ++index) {
        evidence.rolls.push_back(
            {DiceStream::Human, index,
             DiceValue(match.matchId, match.seed, match.nonces, DiceStream::Human, index)});
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(VerifyDice(evidence).Passed());
    }
}
BENCHMARK(CheckAMatch)->Arg(400);

}  // namespace
}  // namespace tiravel::rules
