/*
 * Splits a table filter into mode, type and stake by matching known prefixes, and gives nothing
 * when a part is missing or unknown.
 */
#include "server/economy/TableFilter.h"

#include <array>
#include <charconv>
#include <utility>

namespace tiravel::server {

std::optional<std::int64_t> PlainDecimal(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so its end must be the text's end:
    // "50x" is refused, as are "007", "-5" and a number beyond 64 bits, while "0" passes.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
        (text.size() > 1 && text.front() == '0') || value < 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<TableFilter> ReadTableFilter(std::string_view filter) {
    static constexpr std::array<std::string_view, 3> kModes = {"Classic", "Master", "Quick"};
    static constexpr std::array<std::pair<std::string_view, int>, 3> kTypes = {
        {{"TwoPlayer", 2}, {"ThreePlayers", 3}, {"FourPlayer", 4}}};
    for (const std::string_view mode : kModes) {
        if (!filter.starts_with(mode)) {
            continue;
        }
        const std::string_view rest = filter.substr(mode.size());
        for (const auto& [type, seats] : kTypes) {
            if (rest.starts_with(type)) {
                if (const auto stake = PlainDecimal(rest.substr(type.size()))) {
                    // The views point at the constant names above, not into the filter, so they
                    // stay valid after it is gone.
                    return TableFilter{mode, type, seats, *stake};
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace tiravel::server
