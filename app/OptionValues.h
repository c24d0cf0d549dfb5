#pragma once

#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/GameTypes.h"
#include "platform/TextFields.h"

namespace tiravel {

// The values the command line's options take.

// A game mode by its name: "Classic", "Master" or "Quick".
std::optional<MyGameMode> ParseGameMode(std::string_view text);

// Opens `file` for the match trace at `path` when one was asked for (a path not empty); false, with the
// reason told on `err`, when it cannot be written.
bool OpenTraceFile(const std::string& path, std::ofstream& file, std::ostream& err);

}  // namespace tiravel
