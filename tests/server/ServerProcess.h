#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/server/TestDatabase.h"

namespace tiravel::server::testing {

// The tiravel-server program as a child process on free loopback ports, its output in a log file.
class ServerProcess {
  public:
    ServerProcess(const std::string& databaseUrl, const std::filesystem::path& directory,
                  const std::vector<std::string>& extraArguments = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    std::uint16_t Port() const { return port; }
    // The operator's address (/metrics, /healthz, /readyz), from the start-up log.
    std::uint16_t AdminPort() const { return adminPort; }

    // Sends the signal and returns the exit code (or 128 + signal) once the process has ended.
    int Signal(int signal);
    // Sends the signal and returns at once; Exit() then waits for the end.
    void Send(int signal) const;
    // The exit code (or 128 + signal) once the process ends within the timeout; empty if it goes on.
    std::optional<int> Exit(std::chrono::milliseconds timeout);

    std::string Log() const;
    // Waits (bounded) until the log holds `text`; true when it does.
    bool AwaitLog(const std::string& text) const;

  private:
    std::uint16_t AwaitLoggedPort(const std::string& pattern) const;

    std::filesystem::path log;
    pid_t pid = 0;
    std::uint16_t port = 0;
    std::uint16_t adminPort = 0;
};

// Tests of a server process on each kind of database, each with a fresh database and data folder.
class ServerProcessTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        TIRAVEL_REQUIRE_DATABASE(GetParam());
        database = std::make_unique<TestDatabase>(GetParam());
    }

    std::unique_ptr<TestDatabase> database;
    TemporaryDirectory directory;
};

}  // namespace tiravel::server::testing
