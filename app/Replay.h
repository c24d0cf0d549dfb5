#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/LaunchOptions.h"
#include "match/MatchReplay.h"

namespace tiravel {

// What `tiravel [--headless] --replay TRACE [--match N]` asks for: match N of the trace, 1 the first.
struct ReplayOptions {
    std::string traceFile;
    int match = 1;
};

struct ParsedReplay {
    std::optional<ReplayOptions> options;
    std::string error;
};

ParsedReplay ParseReplayOptions(const std::vector<std::string>& arguments);
bool ReplayRequested(const LaunchOptions& launch);

// The match the options name, read from its file; a fault (with its line) when it cannot be read.
ReplayScript ReadReplay(const ReplayOptions& options, std::optional<ReplayFault>& fault);

// Replays on the virtual clock without a window: prints {"positions":[[...],...]} (every pawn's path
// position, seat by seat) and returns 0, or prints {"line":L,"reason":"..."} and returns 1. A usage error
// returns 2.
int RunHeadlessReplay(const LaunchOptions& launch, std::ostream& out, std::ostream& err);

}  // namespace tiravel
