#pragma once

#include <sys/types.h>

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

    // `cores` (may be empty: anywhere) are the cores the server process is pinned to.
    LoadServer(unsigned networkThreads, const std::vector<int>& cores,
               const std::vector<std::string>& playerIds);
    ~LoadServer();
    LoadServer(const LoadServer&) = delete;
    LoadServer& operator=(const LoadServer&) = delete;

    std::uint16_t Port() const { return port; }
    // A sample of the server's /metrics, scraped from its admin address as an operator would.
    double Metric(const std::string& sample) const;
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
    std::vector<std::string> tokens;
};

}  // namespace tiravel::load
