/*
 * Pins the text form of whole amounts over the full 64-bit range, including its two ends.
 */
#include "menus/PriceText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace tiravel {
namespace {

TEST(PriceTextTests, GroupsThousandsWithBlanksAndPadsToTwoDigits) {
    // Padding counts digits without the sign, so -5 becomes "-05". The first blank appears between
    // 999 and 1000. The minimum has no positive counterpart in 64 bits, so plain negation would
    // overflow on it.
    const struct {
        std::int64_t amount;
        std::string text;
    } cases[] = {
        {0, "00"},
        {5, "05"},
        {-5, "-05"},
        {42, "42"},
        {999, "999"},
        {1000, "1 000"},
        {20400, "20 400"},
        {250000, "250 000"},
        {15000000, "15 000 000"},
        {-1500, "-1 500"},
        {std::numeric_limits<std::int64_t>::max(), "9 223 372 036 854 775 807"},
        {std::numeric_limits<std::int64_t>::min(), "-9 223 372 036 854 775 808"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PriceText(c.amount), c.text) << c.amount;
    }
}

}  // namespace
}  // namespace tiravel
