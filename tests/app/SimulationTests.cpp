/*
 * Plays matches without a window through RunSimulation and checks what it reports. Simulate fills
 * in the launch options, catches the two output streams and parses standard output as one JSON
 * object per line. A run of n matches gives n match lines and then one closing line, which is why
 * two matches are expected to give three. A trace, when asked for, goes to a file of its own,
 * which the last test compares with the match line. Option parsing is checked separately, without
 * playing.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "app/Simulation.h"

namespace tiravel {
namespace {

// A trailing newline adds no element, since getline stops at the end of the text. A blank or
// non-JSON line in the middle makes json::parse throw, so stray output fails the calling test.
std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

struct SimulationRun {
    int code = 0;
    std::vector<nlohmann::json> lines;
    std::string errors;
};

// The seed travels in the launch options and not among the arguments, so a test can repeat the
// same arguments under another seed. The output is parsed whatever the exit code is; callers check
// the code before they index into the lines.
SimulationRun Simulate(std::vector<std::string> arguments, std::uint64_t seed) {
    LaunchOptions launch;
    launch.headless = true;
    launch.seed = seed;
    launch.modeArguments = std::move(arguments);
    std::ostringstream out;
    std::ostringstream err;
    SimulationRun run;
    run.code = RunSimulation(launch, out, err);
    run.lines = JsonLines(out.str());
    run.errors = err.str();
    return run;
}

TEST(SimulationOptions, RefuseWhatTheyCannotPlay) {
    // The first list spells out its type so that the plain braces after it can be read as the same
    // type. The cases after "x" begin with a valid "--simulate 2", up to the last, which leaves it
    // out, so the rest of the arguments must cause the refusal: a seat count of 3, a trace without
    // its file, or 3 humans on 2 seats.
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{"--simulate", "0"},
                                                  {"--simulate", "x"},
                                                  {"--simulate", "2", "--players", "3"},
                                                  {"--simulate", "2", "--mode", "Fast"},
                                                  {"--simulate", "2", "--trace"},
                                                  {"--simulate", "2", "--loud"},
                                                  {"--simulate", "2", "--humans", "0"},
                                                  {"--simulate", "2", "--players", "2", "--humans", "3"},
                                                  {"--players", "2"}}) {
        EXPECT_FALSE(ParseSimulationOptions(wrong).options) << wrong.back();
    }
    // The counterpart to the refusals: values that differ from one another show that each option
    // reaches its own field.
    const auto parsed = ParseSimulationOptions({"--simulate", "7", "--players", "2", "--mode", "Quick"});
    ASSERT_TRUE(parsed.options);
    EXPECT_EQ(parsed.options->matches, 7);
    EXPECT_EQ(parsed.options->players, 2);
    EXPECT_EQ(parsed.options->mode, MyGameMode::Quick);
    EXPECT_EQ(parsed.options->humans, 1) << "one human, the local player, unless asked";
    const auto together = ParseSimulationOptions({"--simulate", "1", "--players", "4", "--humans", "2"});
    ASSERT_TRUE(together.options);
    EXPECT_EQ(together.options->humans, 2);
}

// A simulated device is signed out: it plays for practice, and a new guest's 2000 coins stay as they are.
constexpr int kGuestCoins = 2000;

class WholeMatches : public ::testing::TestWithParam<int> {};

// Runs once with two seats and once with four, and checks both match lines before the closing
// line.
TEST_P(WholeMatches, EndWithEverySeatPlacedAndTheCoinsUntouched) {
    const int seats = GetParam();
    const SimulationRun run =
        Simulate({"--simulate", "2", "--players", std::to_string(seats), "--mode", "Classic"}, 11);
    ASSERT_EQ(run.code, 0) << run.errors;
    // An ASSERT, because the loop below indexes the first two lines and would read past the end of
    // a shorter list.
    ASSERT_EQ(run.lines.size(), 3u);
    for (std::size_t match = 0; match < 2; ++match) {
        const auto& line = run.lines[match];
        const auto order = line["order"].get<std::vector<std::string>>();
        ASSERT_EQ(order.size(), static_cast<std::size_t>(seats)) << line.dump();
        // A set drops duplicates, so equal sizes mean that no name occurs twice. Together with the
        // size check above, that leaves as many different names as there are seats.
        EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), order.size())
            << "each seat placed once";
        EXPECT_NE(std::find(order.begin(), order.end(), "LocalPlayer"), order.end());
        EXPECT_EQ(line["coins"].get<int>(), kGuestCoins) << line.dump();
        EXPECT_GT(line["turns"].get<int>(), 0);
        EXPECT_GE(line["rolls"].get<int>(), line["turns"].get<int>()) << "every turn rolls at least once";
        // Match number m is played from the starting seed plus m, so this run reports 11 and then
        // 12. That lets a single match of a long run be played again alone.
        EXPECT_EQ(line["seed"].get<int>(), 11 + static_cast<int>(match));
    }
    EXPECT_EQ(run.lines.back()["matches"].get<int>(), 2);
}

INSTANTIATE_TEST_SUITE_P(TwoAndFourSeats, WholeMatches, ::testing::Values(2, 4));

// The second match of a run from seed 3 has seed 4, so it must equal the first match of a run from
// seed 4. Whole JSON lines are compared, so nothing in a match line may depend on its place in the
// run or on state left by the match before.
TEST(Simulation, EveryMatchIsTheSameFromItsOwnSeedWhateverCameBefore) {
    const SimulationRun run = Simulate({"--simulate", "2", "--players", "4", "--mode", "Quick"}, 3);
    const SimulationRun second = Simulate({"--simulate", "1", "--players", "4", "--mode", "Quick"}, 4);
    ASSERT_EQ(run.code, 0);
    ASSERT_EQ(second.code, 0);
    ASSERT_EQ(run.lines.size(), 3u);
    EXPECT_EQ(run.lines[1], second.lines.front());
    EXPECT_NE(run.lines[0], run.lines[1]);
}

TEST(Simulation, TheTraceTellsTheMatchFromBoardToEnd) {
    const std::string file = ::testing::TempDir() + "/simulation-trace.jsonl";
    const SimulationRun run =
        Simulate({"--simulate", "1", "--players", "2", "--mode", "Master", "--trace", file}, 5);
    ASSERT_EQ(run.code, 0) << run.errors;
    // The file is read as soon as RunSimulation returns, so the trace has to be completely written
    // by then.
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const auto trace = JsonLines(text.str());
    // Board, start and end make three lines, so more than three means that something was recorded
    // between them.
    ASSERT_GT(trace.size(), 3u);
    EXPECT_EQ(trace[0]["ev"], "board");
    EXPECT_EQ(trace[0]["N"], 57);
    EXPECT_EQ(trace[0]["paths"].size(), 2u);
    EXPECT_EQ(trace[1]["ev"], "start");
    EXPECT_EQ(trace[1]["bt"].get<std::string>().find(';') != std::string::npos, true);
    EXPECT_EQ(trace.back()["ev"], "end");
    EXPECT_EQ(trace.back()["places"].size(), 2u);

    int moves = 0;
    int turns = 0;
    for (const auto& line : trace) {
        if (line["ev"] == "move") {
            ++moves;
            const int from = line["from"];
            const int to = line["to"];
            // A move from -1 must land on 0 whatever was rolled. Other moves go forward by one to
            // six: from 10 to 15 passes, while 10 to 17 or 10 to 10 fails.
            EXPECT_TRUE(from == -1 ? to == 0 : (to > from && to - from <= 6)) << line.dump();
        } else if (line["ev"] == "turn") {
            ++turns;
        }
    }
    // The trace and the match line must agree: a move or turn missing from either one makes the
    // counts differ.
    EXPECT_EQ(moves, run.lines[0]["moves"].get<int>());
    EXPECT_EQ(turns, run.lines[0]["turns"].get<int>());
}

}  // namespace
}  // namespace tiravel
