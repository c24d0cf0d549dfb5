#pragma once

#include <charconv>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/GameTypes.h"

namespace tiravel {

// The values the command line's options take.

// The whole text read as a number; nothing when it is empty or holds anything else.
template <class Number>
std::optional<Number> ParseNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// A game mode by its name: "Classic", "Master" or "Quick".
std::optional<MyGameMode> ParseGameMode(std::string_view text);

// Opens `file` for the match trace at `path` when one was asked for (a path not empty); false, with the
// reason told on `err`, when it cannot be written.
bool OpenTraceFile(const std::string& path, std::ofstream& file, std::ostream& err);

}  // namespace tiravel
