#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tiravel::server {

// A public table's filter "m": the game mode's name, the table type's name and the stake run together
// ("ClassicTwoPlayer500"; the stake a plain decimal, no leading zeros).
struct TableFilter {
    std::string_view mode;  // "Classic", "Master" or "Quick"
    std::string_view type;  // "TwoPlayer", "ThreePlayers" or "FourPlayer"
    int seats = 0;
    std::int64_t stake = 0;
};

std::optional<TableFilter> ReadTableFilter(std::string_view filter);

// A non-negative decimal with nothing around it and no leading zeros.
std::optional<std::int64_t> PlainDecimal(std::string_view text);

}  // namespace tiravel::server
