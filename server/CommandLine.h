#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/ServerConfig.h"

namespace tiravel::server {

// The options of the tiravel-server program. Parse throws std::invalid_argument with a message for
// the operator on anything it does not understand.
struct CommandLine {
    enum class Mode { Serve, Help, Social };

    Mode mode = Mode::Serve;
    ServerConfig config;
    std::string logLevel = "info";
    enum class LogFormat { Text, Json };
    LogFormat logFormat = LogFormat::Text;
    // The operator's address (/metrics, /healthz, /readyz); without a port, the players' port + 1, or a
    // free one when the players' port is picked.
    std::string adminHost = "127.0.0.1";
    std::optional<std::uint16_t> adminPort;
    // Whether --db (or the config file's db) named the database.
    bool databaseNamed = false;
    // How long SIGTERM waits for the running rooms to end before the server stops anyway.
    std::chrono::seconds drainTime{600};
    // The words after "social": the admin command that edits the social stand-in's graph.
    std::vector<std::string> socialCommand;

    std::uint16_t AdminPort() const;

    // A --config FILE among the arguments is read first, so that every other argument overrides it.
    static CommandLine Parse(const std::vector<std::string>& arguments);
    static std::string Usage();
};

}  // namespace tiravel::server
