/*
 * Calls the launcher's option parser directly, without starting the program. A parse gives either
 * the options or an error text, and the tests check both outcomes: common options land in their
 * own fields, a mode's arguments are passed on in their order, and bad values are refused with a
 * message. Other tests hold the help text against a list of options and check where log lines end
 * up. The log test changes the environment and the process-wide logger, so it puts both back
 * before it checks anything.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/LaunchOptions.h"
#include "platform/Log.h"

namespace tiravel {
namespace {

TEST(LaunchOptions, ReadsTheCommonOptionsAndLeavesTheRestToTheMode) {
    // The mode's arguments stand between common ones on purpose: --simulate and 3 must come out
    // together and in order, while the options before and after them are taken away.
    const auto parsed = ParseLaunchOptions(
        {"--headless", "--simulate", "3", "--profile", "p2", "--seed", "42", "--debug-log"});
    // Stops the test here when the parse failed, since the lines below dereference the optional.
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

TEST(LaunchOptions, TheHelpListsEveryOptionTheLauncherTakes) {
    const std::string usage = LaunchUsage();
    // Each row is an option followed by as many values as it needs, because an option without its
    // value is refused. The list is kept by hand, so a new option needs a row here to be checked
    // against the help.
    const std::vector<std::vector<std::string>> everyOption = {{"--headless"},
                                                               {"--demo"},
                                                               {"--debug-log"},
                                                               {"--profile", "p"},
                                                               {"--server", "ws://127.0.0.1:1"},
                                                               {"--sign-in", "guest"},
                                                               {"--local-port", "7351"},
                                                               {"--terms-url", "https://example.org/t"},
                                                               {"--privacy-url", "https://example.org/p"},
                                                               {"--seed", "1"},
                                                               {"--simulate", "1"},
                                                               {"--players", "2"},
                                                               {"--mode", "Classic"},
                                                               {"--humans", "2"},
                                                               {"--trace", "t"},
                                                               {"--replay", "t"},
                                                               {"--match", "1"},
                                                               {"--online", "Classic", "TwoPlayer", "500"},
                                                               {"--private-create", "Classic", "500"},
                                                               {"--private-join", "00000001"},
                                                               {"--start-with", "2"},
                                                               {"--challenge", "id"},
                                                               {"--matches", "2"},
                                                               {"--time-scale", "2"},
                                                               {"--accept-challenges"},
                                                               {"--decline-challenges"},
                                                               {"--help"}};
    for (const auto& option : everyOption) {
        // Every row is parsed behind --headless, which --simulate cannot do without. The first row
        // therefore gives --headless twice, and that has to parse as well.
        std::vector<std::string> arguments = {"--headless"};
        arguments.insert(arguments.end(), option.begin(), option.end());
        EXPECT_TRUE(ParseLaunchOptions(arguments).options) << option.front();
        EXPECT_NE(usage.find(option.front()), std::string::npos) << option.front() << " is not in --help";
    }
}

// The embedded server logs through spdlog's default logger, as tiravel-server does.
TEST(LaunchOptions, TheEmbeddedServersInfoLinesGoToTheLogFileAndOnlyItsWarningsToTheTerminal) {
    const auto folder = std::filesystem::temp_directory_path() / "tiravel-launch-log";
    std::filesystem::remove_all(folder);
    // Set before ConfigureLog, so that the log file is opened below the test's folder and not in
    // the user's own state folder.
    setenv("XDG_STATE_HOME", folder.c_str(), 1);
    // The sinks may be made before the capture starts: gtest redirects the file descriptors
    // themselves, so what an existing sink writes to the terminal is caught too.
    ConfigureLog(*ParseLaunchOptions({}).options);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    spdlog::info("an embedded server's info line");
    spdlog::warn("an embedded server's warning");
    // The two streams are joined because the test asks only whether a line reached the terminal,
    // not by which stream.
    const std::string terminal =
        ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    // The file sink may still hold lines in its buffer; without the flush the read below could
    // miss them.
    spdlog::default_logger()->flush();
    std::stringstream file;
    // If the log file did not exist, nothing would be copied and the two file checks at the end
    // would fail.
    file << std::ifstream(folder / "tiravel" / "default.log").rdbuf();  // the default profile's log
    unsetenv("XDG_STATE_HOME");
    // The default logger is shared by the whole test process, so it is configured anew before the
    // folder goes; later tests must not log into a deleted file.
    Log::Configure({spdlog::level::info, std::nullopt});
    std::filesystem::remove_all(folder);

    // The checks work on the strings saved above, so the clean-up has already run whatever they
    // find.
    EXPECT_EQ(terminal.find("an embedded server's info line"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("an embedded server's warning"), std::string::npos) << terminal;
    EXPECT_NE(file.str().find("an embedded server's info line"), std::string::npos) << file.str();
    EXPECT_NE(file.str().find("an embedded server's warning"), std::string::npos) << file.str();
}

TEST(LaunchOptions, RefusesBadValuesWithAMessage) {
    // The rows cover a missing value, an empty one and a malformed one. A profile names its log
    // file, so "../etc" would lead to tiravel/../etc.log, outside the log folder.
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

    // Plain http is accepted as well as https, and the port, path and query must come through
    // unchanged.
    const auto chosen = ParseLaunchOptions({"--terms-url", "https://example.org/terms", "--privacy-url",
                                            "http://127.0.0.1:8080/privacy?lang=fr"});
    ASSERT_TRUE(chosen.options) << chosen.error;
    EXPECT_EQ(chosen.options->legalPages.terms, "https://example.org/terms");
    EXPECT_EQ(chosen.options->legalPages.privacy, "http://127.0.0.1:8080/privacy?lang=fr");
}

TEST(LaunchOptions, TakesOnlyWebAddressesForTheTermsAndPrivacy) {
    // In order: three other schemes, https with no host (once with nothing after it, once with
    // only a path), no scheme at all, a space, a line break, and an empty value.
    for (const std::string refused :
         {"market://details?id=com.quorvane.tiravel", "file:///etc/passwd", "javascript:alert(1)", "https://",
          "https:///terms", "example.org/terms", "https://example.org/a b", "https://example.org/\nterms",
          ""}) {
        for (const char* option : {"--terms-url", "--privacy-url"}) {
            const auto parsed = ParseLaunchOptions({option, refused});
            EXPECT_FALSE(parsed.options) << option << " " << refused;
            // The message has to show the form that is accepted, whichever of the two options was
            // wrong.
            EXPECT_NE(parsed.error.find("https://"), std::string::npos) << parsed.error;
        }
    }
    // Differs from the empty string above: here no argument follows the option at all.
    EXPECT_FALSE(ParseLaunchOptions({"--terms-url"}).options) << "the address is missing";
}

}  // namespace
}  // namespace tiravel
