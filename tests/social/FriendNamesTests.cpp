#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "social/FacebookFriendsMenu.h"

namespace tiravel {
namespace {

struct NameCase {
    std::string name;
    std::string shown;
    friend void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }
};

class FriendNames : public ::testing::TestWithParam<NameCase> {};

// Names are counted in characters, so an accented or non-Latin name is neither cut early nor cut inside a
// character.
TEST_P(FriendNames, AreShortenedByCharactersFromFourteenOn) {
    EXPECT_EQ(FacebookFriendsMenu::ShortName(GetParam().name), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Names, FriendNames,
                         ::testing::Values(NameCase{"Alexandra Smith", "Alexandra Sm..."},
                                           NameCase{"Alexandra Smi", "Alexandra Smi"},
                                           NameCase{"Zoë Lefèvre-Dû", "Zoë Lefèvre-..."},
                                           NameCase{"Zoë Lefèvre-D", "Zoë Lefèvre-D"},
                                           NameCase{"Ægir Þórðarsonø", "Ægir Þórðars..."},
                                           NameCase{"山田太郎山田太郎山田太郎山田",
                                                    "山田太郎山田太郎山田太郎..."},
                                           NameCase{"山田太郎", "山田太郎"}, NameCase{"", ""}));

}  // namespace
}  // namespace tiravel
