#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tiravel {

// A price or a balance as the shop writes it: digits grouped by thousands with a blank between the
// groups, at least two digits (1000 is "1 000", 250000 is "250 000", 5 is "05").
inline std::string PriceText(std::int64_t amount) {
    const bool negative = amount < 0;
    // The magnitude in unsigned arithmetic, so that the lowest amount has one as well.
    const auto raw = static_cast<std::uint64_t>(amount);
    const std::string digits = std::to_string(negative ? 0 - raw : raw);
    const std::size_t width = digits.size() < 2 ? 2 : digits.size();
    const std::size_t padding = width - digits.size();
    std::string grouped = negative ? "-" : "";
    for (std::size_t i = 0; i < width; ++i) {
        if (i > 0 && (width - i) % 3 == 0) {
            grouped += ' ';
        }
        grouped += i < padding ? '0' : digits[i - padding];
    }
    return grouped;
}

// A coin balance on a label: the price text, but a plain 0 for none.
inline std::string BalanceText(std::int64_t coins) {
    return coins == 0 ? std::string("0") : PriceText(coins);
}

}  // namespace tiravel
