#pragma once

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
    // The words after "social": the admin command that edits the social stand-in's graph.
    std::vector<std::string> socialCommand;

    static CommandLine Parse(const std::vector<std::string>& arguments);
    static std::string Usage();
};

}  // namespace tiravel::server
