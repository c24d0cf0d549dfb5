/*
 * Hands argument lists straight to the parser, with no program started, and checks both sides of
 * its result: the options when a list is accepted, a message when it is refused. Arguments that
 * belong to one mode are passed on in modeArguments for that mode to read.
 */
#include <gtest/gtest.h>

#include "app/LaunchOptions.h"

namespace tiravel {
namespace {

TEST(LaunchOptions, ReadsTheCommonOptionsAndLeavesTheRestToTheMode) {
    // The simulate option and its 3 stand before further common options, so the parser must go on
    // past them and still keep the leftovers in their given order.
    const auto parsed = ParseLaunchOptions(
        {"--headless", "--simulate", "3", "--profile", "p2", "--seed", "42", "--debug-log"});
    // ASSERT stops the test here on a refusal, since the lines below read an options value that
    // would not exist.
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_TRUE(parsed.options->headless);
    EXPECT_TRUE(parsed.options->debugLog);
    EXPECT_EQ(parsed.options->profile, "p2");
    EXPECT_EQ(parsed.options->seed, 42u);
    EXPECT_EQ(parsed.options->modeArguments, (std::vector<std::string>{"--simulate", "3"}));
}

TEST(LaunchOptions, LeavesPassAndPlayAndReplayToTheirModes) {
    const auto simulate = ParseLaunchOptions({"--headless", "--simulate", "1", "--humans", "2"});
    ASSERT_TRUE(simulate.options) << simulate.error;
    EXPECT_EQ(simulate.options->modeArguments,
              (std::vector<std::string>{"--simulate", "1", "--humans", "2"}));
    const auto replay = ParseLaunchOptions({"--replay", "t.jsonl", "--match", "2"});
    ASSERT_TRUE(replay.options) << replay.error;
    EXPECT_FALSE(replay.options->headless) << "a replay plays in the window too";
    EXPECT_EQ(replay.options->modeArguments,
              (std::vector<std::string>{"--replay", "t.jsonl", "--match", "2"}));
}

TEST(LaunchOptions, RefusesBadValuesWithAMessage) {
    // A missing value is tried for both options, alongside values of the wrong form, such as a
    // profile name with path parts, a negative seed and a seed that is no number.
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"--profile"},
                                                                       {"--profile", "../etc"},
                                                                       {"--profile", ""},
                                                                       {"--seed", "-1"},
                                                                       {"--seed", "x"},
                                                                       {"--seed"}}) {
        const auto parsed = ParseLaunchOptions(arguments);
        EXPECT_FALSE(parsed.options) << arguments.front();
        EXPECT_FALSE(parsed.error.empty());
    }
}

TEST(LaunchOptions, TheTermsAndPrivacyAddressesAreSettingsWithTheGamesOwnPagesAsDefault) {
    const auto defaults = ParseLaunchOptions({});
    ASSERT_TRUE(defaults.options) << defaults.error;
    EXPECT_EQ(defaults.options->legalPages.terms, "https://tiravel.quorvane.com/terms");
    EXPECT_EQ(defaults.options->legalPages.privacy, "https://tiravel.quorvane.com/privacy");

    // Plain http, a port and a query are accepted too: the second address has all three and must
    // come back unchanged.
    const auto chosen = ParseLaunchOptions({"--terms-url", "https://example.org/terms", "--privacy-url",
                                            "http://127.0.0.1:8080/privacy?lang=fr"});
    ASSERT_TRUE(chosen.options) << chosen.error;
    EXPECT_EQ(chosen.options->legalPages.terms, "https://example.org/terms");
    EXPECT_EQ(chosen.options->legalPages.privacy, "http://127.0.0.1:8080/privacy?lang=fr");
}

TEST(LaunchOptions, TakesOnlyWebAddressesForTheTermsAndPrivacy) {
    // Besides other schemes, the list holds addresses without a host, without a scheme, and with a
    // space or a line break inside. Nine values under two options make 18 parses, each of which
    // must fail with a message naming the expected scheme.
    for (const std::string refused :
         {"market://details?id=com.quorvane.tiravel", "file:///etc/passwd", "javascript:alert(1)", "https://",
          "https:///terms", "example.org/terms", "https://example.org/a b", "https://example.org/\nterms",
          ""}) {
        for (const char* option : {"--terms-url", "--privacy-url"}) {
            const auto parsed = ParseLaunchOptions({option, refused});
            EXPECT_FALSE(parsed.options) << option << " " << refused;
            EXPECT_NE(parsed.error.find("https://"), std::string::npos) << parsed.error;
        }
    }
    // Here the option is the last argument, so there is no value to judge at all.
    EXPECT_FALSE(ParseLaunchOptions({"--terms-url"}).options) << "the address is missing";
}

}  // namespace
}  // namespace tiravel
