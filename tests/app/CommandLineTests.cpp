/*
 * Runs the built tiravel program as a process of its own and judges it by its exit code, its
 * printed output and the log files it leaves. The fixture points the program's data and state
 * folders below one folder per test, so the runs within a test share what they wrote and the test
 * can read the logs back from there. The folder is removed when the test ends.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/ProgramRun.h"

namespace tiravel {
namespace {

namespace fs = std::filesystem;
using testing::RunProgram;

// The tiravel program refuses what it cannot do with a message and exit code 2, before any window opens.
class TiravelCommandLine : public ::testing::Test {
  protected:
    testing::ProgramResult Run(const std::vector<std::string>& arguments,
                               std::map<std::string, std::optional<std::string>> environment = {}) {
        // Its data, settings and log stay in this test's own folder.
        environment.emplace("XDG_DATA_HOME", (folder / "data").string());
        // A value the caller passes for either XDG variable wins, because emplace leaves an
        // existing key alone.
        environment.emplace("XDG_STATE_HOME", (folder / "state").string());
        return RunProgram(TIRAVEL_PROGRAM, arguments, environment);
    }

    void TearDown() override { fs::remove_all(folder); }

    // The test's name keeps the folders of different tests apart. gtest builds a new fixture for
    // each test, so the name is already known when this member is set.
    fs::path folder =
        fs::temp_directory_path() /
        ("tiravel-cli-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
};

TEST_F(TiravelCommandLine, RefusesWhatItDoesNotKnowWithExitCodeTwo) {
    // The last row is refused for what it lacks: --simulate is a known option but needs --headless
    // beside it.
    const struct {
        std::vector<std::string> arguments;
        std::string says;
    } refused[] = {
        {{"--frobnicate"}, "unknown option \"--frobnicate\""},
        {{"--headless", "--demo", "extra"}, "unknown option \"extra\""},
        {{"--simulate", "3"}, "--simulate plays without a window: add --headless"},
    };
    for (const auto& [arguments, says] : refused) {
        const auto result = Run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.front();
        EXPECT_NE(result.output.find(says), std::string::npos) << result.output;
        EXPECT_NE(result.output.find("Usage: tiravel"), std::string::npos) << result.output;
    }
}

TEST_F(TiravelCommandLine, WithoutADisplayItSaysSoAndSuggestsHeadless) {
    // Both variables have to go: with either one left, the program could still find an X11 or
    // Wayland display on the machine that runs the tests.
    const auto result = Run({}, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find("no display was found"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("--headless"), std::string::npos) << result.output;
}

TEST_F(TiravelCommandLine, TheTerminalShowsWarningsAndTheLogFileEverything) {
    const auto quiet = Run({"--headless", "--demo"});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.output;
    EXPECT_EQ(quiet.output.find("[info]"), std::string::npos) << quiet.output;
    const fs::path logFile = folder / "state" / "tiravel" / "default.log";
    ASSERT_TRUE(fs::exists(logFile));
    EXPECT_GT(fs::file_size(logFile), 0u) << "the info lines went to the file";

    fs::remove_all(folder / "data");  // the same first start again, so the same lines
    const auto verbose = Run({"--headless", "--demo", "--debug-log"});
    ASSERT_EQ(verbose.exitCode, 0) << verbose.output;
    EXPECT_NE(verbose.output.find("[info]"), std::string::npos) << verbose.output;
}

// Two windows on one desktop are two profiles: their lines never mix, and nobody else reads them.
TEST_F(TiravelCommandLine, EachProfileKeepsItsOwnLogReadableByTheUserAlone) {
    for (const std::string profile : {"ann", "ben"}) {
        const auto run = Run({"--headless", "--demo", "--profile", profile});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const fs::path logFile = folder / "state" / "tiravel" / (profile + ".log");
        ASSERT_TRUE(fs::exists(logFile)) << profile;
        // Compared for equality, so the mode must be exactly 0600: one extra bit for the group or
        // for others fails.
        EXPECT_EQ(fs::status(logFile).permissions() & fs::perms::mask,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
}

}  // namespace
}  // namespace tiravel
