#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tiravel::load {

// tiravel-server in a child process, so that its memory can be measured apart from the clients'. The
// child issues a realtime token for every load player, as the backend would after sign-in, and hands
// them over with its port. Start it before the parent starts any thread.
class LoadServer {
  public:
    static constexpr const char* kAppId = "3f2c9a4e-6b1d-4e8a-9c57-0d4b8e21a6f3";

    struct Settings {
        unsigned networkThreads = 0;  // 0: one per core it may use
        std::vector<int> cores;       // the cores the server process is pinned to; empty: anywhere
        // Players who stake in refereed matches need accounts with their first coins: each load player is
        // then a guest signed in with its name as custom id, and its player id is the account's.
        bool accounts = false;
        std::chrono::milliseconds turnTime{20'000};
    };

    // `names` are the load players; PlayerIds() gives the id each plays under.
    LoadServer(const Settings& settings, const std::vector<std::string>& names);
    ~LoadServer();
    LoadServer(const LoadServer&) = delete;
    LoadServer& operator=(const LoadServer&) = delete;

    std::uint16_t Port() const { return port; }
    // A sample of the server's /metrics, scraped from its admin address as an operator would.
    double Metric(const std::string& sample) const;
    const std::vector<std::string>& PlayerIds() const { return playerIds; }
    const std::vector<std::string>& Tokens() const { return tokens; }
    // The server process's resident memory in bytes.
    std::size_t ResidentBytes() const;
    // The CPU time the server process has used so far (user and system), in seconds.
    double CpuSeconds() const;

  private:
    pid_t child = -1;
    int stopWrite = -1;  // closing it tells the child to stop
    std::uint16_t port = 0;
    std::uint16_t adminPort = 0;
    std::vector<std::string> playerIds;
    std::vector<std::string> tokens;
};

}  // namespace tiravel::load
