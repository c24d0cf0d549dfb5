/*
 * Translates rules modes to names and back through one table, so the two directions agree.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "rules/Rules.h"

namespace tiravel::server {

// The rules modes by the names the tables and the records give them.
inline constexpr std::array<std::pair<std::string_view, rules::Mode>, 3> kMatchModes{
    {{"Classic", rules::Mode::Classic}, {"Master", rules::Mode::Master}, {"Quick", rules::Mode::Quick}}};

// A mode the table lacks also comes out as "Classic", so this never fails.
inline std::string_view ModeName(rules::Mode mode) {
    for (const auto& [modeName, named] : kMatchModes) {
        if (named == mode) {
            return modeName;
        }
    }
    return "Classic";
}

// Matches exactly, case included: "classic" yields nothing, with no fallback as in ModeName.
inline std::optional<rules::Mode> ModeNamed(std::string_view name) {
    for (const auto& [modeName, mode] : kMatchModes) {
        if (name == modeName) {
            return mode;
        }
    }
    return std::nullopt;
}

}  // namespace tiravel::server
