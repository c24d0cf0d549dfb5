// Seats taken at public tables, and leases renewed, through the shared room directory in Redis. Each
// benchmark thread is one server process with its own connection. Start Redis first:
//   scripts/cluster up 1 && build/release/bench/cluster-directory/tiravel-cluster-directory-bench
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "server/realtime/RedisRoomDirectory.h"
#include "server/redis/RedisLease.h"

namespace {

using namespace tiravel::server;

std::string RedisUrl() {
    const char* url = std::getenv("TIRAVEL_BENCH_REDIS");
    return url != nullptr ? url : "redis://127.0.0.1:6390";
}

std::atomic<std::uint64_t> nextName{0};

std::string FreshName() {
    return "bench-" + std::to_string(nextName.fetch_add(1));
}

// Four-seat tables of one filter: one take in four opens a table, the others sit down at one.
void TakeTableSeat(benchmark::State& state) {
    RedisClient client(RedisAddress::Parse(RedisUrl()), {1, std::chrono::milliseconds(1000)});
    if (!client.Answers()) {
        state.SkipWithError("no Redis at TIRAVEL_BENCH_REDIS (scripts/cluster up 1 starts one)");
        return;
    }
    RedisRoomDirectory directory(client, std::chrono::seconds(30));
    const std::string host = "127.0.0.1:" + std::to_string(7361 + state.thread_index());
    for (auto _ : state) {
        const std::string name = FreshName();
        benchmark::DoNotOptimize(
            directory.TakeTableSeat("bench", "ClassicFourPlayer500", 4, name, host, name));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(TakeTableSeat)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();

// One renewal round trip for all of a process' leases.
void RenewLeases(benchmark::State& state) {
    RedisClient client(RedisAddress::Parse(RedisUrl()), {1, std::chrono::milliseconds(1000)});
    if (!client.Answers()) {
        state.SkipWithError("no Redis at TIRAVEL_BENCH_REDIS (scripts/cluster up 1 starts one)");
        return;
    }
    RedisLeases leases(client);
    const std::string holder = FreshName();
    std::vector<std::string> names;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        names.push_back(FreshName());
        leases.Take(names.back(), holder, std::chrono::seconds(30));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(leases.RenewAll(names, holder, std::chrono::seconds(30)));
    }
    for (const std::string& name : names) {
        leases.Release(name, holder);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(RenewLeases)->Arg(1)->Arg(100)->Arg(1000)->UseRealTime();

}  // namespace
