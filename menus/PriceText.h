#pragma once

#include <cstdint>
#include <string>

namespace tiravel {

// A price or a balance as the shop writes it: digits grouped by thousands with a blank between the
// groups, at least two digits (1000 is "1 000", 250000 is "250 000", 5 is "05").
inline std::string PriceText(std::int64_t amount) {
    const bool negative = amount < 0;
    std::string digits = std::to_string(negative ? -amount : amount);
    if (digits.size() < 2) {
        digits.insert(0, "0");
    }
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += ' ';
        }
        grouped += digits[i];
    }
    return negative ? "-" + grouped : grouped;
}

}  // namespace tiravel
