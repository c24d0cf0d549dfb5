/*
 * Plays the demo in-process with fixed seeds and checks the text it prints. The runs share one
 * data folder and one profile, so their order matters: each raises the run count that the last
 * check reads, while the lines of play must not change with it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/HeadlessDemo.h"

namespace tiravel {
namespace {

std::string RunDemo(std::uint64_t seed) {
    LaunchOptions options;
    options.headless = options.demo = true;
    options.profile = "demo-test";
    options.seed = seed;
    std::ostringstream out;
    // EXPECT, because googletest's fatal ASSERT macros do not compile in a function that returns a
    // value.
    EXPECT_EQ(RunHeadlessDemo(options, out), 0);
    return out.str();
}

// Everything but the lines that name the run count and the real time.
std::string GameLines(const std::string& output) {
    std::istringstream lines(output);
    std::string line, kept;
    while (std::getline(lines, line)) {
        if (line.starts_with("[")) {
            kept += line + "\n";
        }
    }
    return kept;
}

TEST(HeadlessDemo, RunsItsTimersOnTheVirtualClockAndEndsThoseOfTheUnloadedScene) {
    const std::filesystem::path dataHome = std::filesystem::path(::testing::TempDir()) / "tiravel-demo-test";
    // Settings left by an earlier execution would push the count checked at the end past 3.
    std::filesystem::remove_all(dataHome);
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    const std::string output = RunDemo(3);
    EXPECT_NE(output.find("[  5.00 s] time is up"), std::string::npos) << output;
    EXPECT_NE(output.find("dice clicked"), std::string::npos) << "the click went through the input path";
    const auto unloaded = output.find("scene unloaded");
    ASSERT_NE(unloaded, std::string::npos);
    EXPECT_EQ(output.find("computer rolls", unloaded), std::string::npos) << output;
    EXPECT_EQ(GameLines(output), GameLines(RunDemo(3))) << "the same seed plays the same";
    // The 3 is the run count, not the seed: two runs with seed 3 came before this one.
    EXPECT_NE(RunDemo(4).find("run 3 of this profile"), std::string::npos)
        << "the profile's settings persist";
}

}  // namespace
}  // namespace tiravel
