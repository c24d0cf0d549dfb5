/*
 * Records one simulated four-seat match as a trace, then checks that playing the trace again leads
 * to the same board and that a cut or altered trace is refused at the right line. The suite runs
 * the simulation once and keeps the lines in a static vector, which tests copy before they change
 * anything. Most tests write lines to a file, run the headless replay on it and compare its exit
 * code and JSON answer. One test instead steps a director back and forth inside an engine, and the
 * last one parses options without a recording.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/Replay.h"
#include "app/Simulation.h"
#include "core/GameManager.h"
#include "platform/Engine.h"
#include "platform/HeadlessDriver.h"
#include "scenes/ReplayScene.h"

namespace tiravel {
namespace {

// A final newline adds no empty element: "a\nb\n" gives two lines. The size is therefore the
// number of trace lines, which the tests compare with reported line numbers.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// ctest runs every test in a process of its own, side by side: each keeps its files apart.
std::string OwnFile(const std::string& name) {
    // The same name gives the same path within one process, so a test that replays twice
    // overwrites its first file.
    return ::testing::TempDir() + "/" + std::to_string(::getpid()) + "-" + name;
}

// The reverse of Lines: the last line gets its newline too, and element n - 1 becomes line n of
// the file.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + "\n";
    }
    return text;
}

// One recorded match: a four-seat Master simulation (pairs, captures, the home lock) with its trace.
class RecordedMatch : public ::testing::Test {
  protected:
    // Runs before the first test of the suite, so the tests in one process share a single
    // simulation. The fixed seed keeps the choice of match out of chance.
    static void SetUpTestSuite() {
        const std::string file = OwnFile("replay-source.jsonl");
        LaunchOptions launch;
        launch.headless = true;
        launch.seed = 4509;
        launch.modeArguments = {"--simulate", "1", "--players", "4", "--mode", "Master", "--trace", file};
        std::ostringstream out;
        std::ostringstream err;
        ASSERT_EQ(RunSimulation(launch, out, err), 0) << err.str();
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        // The suite owns this vector through a raw static pointer; TearDownTestSuite frees it.
        trace_ = new std::vector<std::string>(Lines(text.str()));
    }
    static void TearDownTestSuite() {
        delete trace_;
        trace_ = nullptr;
    }

    // Where the recording saw every pawn at the end: the last square each walked to, the yard after a
    // capture.
    static nlohmann::json RecordedFinalBoard() {
        // Rebuilds the board from the trace alone, without the game's rules, so that it can serve
        // as an independent answer to the replay. A start line resets the board with four pawns at
        // -1 for each seat, and events other than start, move and capture are passed over.
        nlohmann::json positions;
        for (const std::string& text : *trace_) {
            const auto line = nlohmann::json::parse(text);
            if (line["ev"] == "start") {
                positions = nlohmann::json::array();
                for (std::size_t seat = 0; seat < line["seats"].size(); ++seat) {
                    positions.push_back({-1, -1, -1, -1});
                }
            } else if (line["ev"] == "move") {
                // Overwriting is enough, because the last event of a pawn decides: moves to 0 and
                // then 7, followed by a capture, leave -1.
                positions[line["seat"].get<std::size_t>()][line["pawn"].get<std::size_t>()] = line["to"];
            } else if (line["ev"] == "capture") {
                // Here seat and pawn name the captured pawn, not the one that captured it.
                positions[line["seat"].get<std::size_t>()][line["pawn"].get<std::size_t>()] = -1;
            }
        }
        // The list becomes a JSON object with one key, the same shape the headless replay prints,
        // so the two can be compared whole.
        return {{"positions", positions}};
    }

    struct Outcome {
        int code = 0;
        nlohmann::json line;
    };
    // Returns the exit code together with the JSON the replay printed: the final positions on
    // success, or the line and reason of the fault. Output that is not exactly one JSON document
    // makes the parse throw, which fails the test.
    static Outcome ReplayHeadless(const std::vector<std::string>& lines) {
        const std::string file = OwnFile("replay-under-test.jsonl");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the replay opens it.
        std::ofstream(file) << Joined(lines);
        LaunchOptions launch;
        launch.headless = true;
        launch.modeArguments = {"--replay", file};
        std::ostringstream out;
        std::ostringstream err;
        Outcome outcome;
        outcome.code = RunHeadlessReplay(launch, out, err);
        outcome.line = nlohmann::json::parse(out.str());
        return outcome;
    }
    // The number of the first line (from 1) that says `ev`, after line `after`.
    static std::size_t FirstLine(const std::string& ev, std::size_t after = 0) {
        for (std::size_t i = after; i < trace_->size(); ++i) {
            if (nlohmann::json::parse((*trace_)[i])["ev"] == ev) {
                return i + 1;
            }
        }
        return 0;
    }

    static std::vector<std::string>* trace_;
};

std::vector<std::string>* RecordedMatch::trace_ = nullptr;

TEST_F(RecordedMatch, AReplayThroughTheRulesEndsOnTheBoardTheRecordingSaw) {
    const Outcome outcome = ReplayHeadless(*trace_);
    ASSERT_EQ(outcome.code, 0) << outcome.line.dump();
    EXPECT_EQ(outcome.line, RecordedFinalBoard());
}

TEST_F(RecordedMatch, StepsBackAndForwardLandOnTheSameBoards) {
    // The game manager is shared by the whole process, so the test starts from a fresh one. The
    // inner block ends the engine and driver before the second reset.
    GameManager::ResetInstanceForTests();
    {
        Engine engine(EngineOptions{.settingsFile = {}, .randomSeed = 1});
        HeadlessDriver driver(engine);
        std::optional<ReplayFault> fault;
        ReplayScript script = ReplayScript::Read(Joined(*trace_), 1, fault);
        ASSERT_FALSE(fault);
        ReplayDirector& director = ReplayScene::Build(engine, std::move(script));
        // Paused before the first step, so the replay does not advance by itself and the first
        // NextTurn lands on turn 1.
        director.Pause(true);
        driver.StepOnce();

        std::vector<nlohmann::json> forward;
        for (int turn = 1; turn <= 40; ++turn) {
            director.NextTurn();
            ASSERT_EQ(director.turn(), turn);
            forward.push_back(director.Positions());
        }
        // Without this, a director that never moved a pawn would pass the comparisons below.
        EXPECT_NE(forward.front(), forward.back()) << "the pawns moved";
        // The director stands on turn 40, so the first step back reaches 39, whose board is
        // forward[38].
        for (int turn = 39; turn >= 1; --turn) {
            director.PreviousTurn();
            ASSERT_EQ(director.turn(), turn);
            EXPECT_EQ(director.Positions(), forward[static_cast<std::size_t>(turn - 1)])
                << "back to turn " << turn;
        }
        // The way back ended on turn 1, so the first step on reaches turn 2.
        for (int turn = 2; turn <= 40; ++turn) {
            director.NextTurn();
            EXPECT_EQ(director.Positions(), forward[static_cast<std::size_t>(turn - 1)])
                << "on to turn " << turn;
        }
        EXPECT_TRUE(director.paused()) << "stepping pauses the replay";
        EXPECT_FALSE(director.fault());
    }
    GameManager::ResetInstanceForTests();
}

TEST_F(RecordedMatch, ATruncatedTraceIsReportedAfterItsLastLine) {
    std::vector<std::string> cut(trace_->begin(), trace_->begin() + static_cast<long>(trace_->size() / 2));
    Outcome outcome = ReplayHeadless(cut);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.line["line"], cut.size() + 1);
    EXPECT_EQ(outcome.line["reason"], "the trace ends before the match does");

    // Half a JSON object lacks its closing brace, so the fault now lies on the last line itself
    // and not after it.
    cut.back() = cut.back().substr(0, cut.back().size() / 2);  // cut in the middle of a line
    outcome = ReplayHeadless(cut);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.line["line"], cut.size());
    EXPECT_EQ(outcome.line["reason"], "not a line of a match trace");
}

TEST_F(RecordedMatch, ATamperedMoveIsRefusedByTheRulesAtItsLine) {
    std::vector<std::string> tampered = *trace_;
    const std::size_t number = FirstLine("move", FirstLine("move"));  // the second move of the match
    ASSERT_GT(number, 0u);
    auto move = nlohmann::json::parse(tampered[number - 1]);
    // Moves the target one square on and leaves the roll and the starting square as recorded, so
    // the distance no longer fits.
    move["to"] = move["to"].get<int>() + 1;
    tampered[number - 1] = move.dump();
    const Outcome outcome = ReplayHeadless(tampered);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.line["line"], number);
    EXPECT_NE(outcome.line["reason"].get<std::string>().find("walks to"), std::string::npos)
        << outcome.line.dump();
}

TEST_F(RecordedMatch, AMoveTheRollDoesNotAllowIsRefused) {
    // Early on every pawn is in its yard: after the first roll that is not a six, a pawn is said to enter.
    std::size_t number = 0;
    nlohmann::json roll;
    // The loop condition is tested before the next parse, so `roll` still holds the line that was
    // found when the loop ends.
    for (std::size_t i = 0; i < trace_->size() && number == 0; ++i) {
        roll = nlohmann::json::parse((*trace_)[i]);
        if (roll["ev"] == "roll" && roll["value"] != 6) {
            number = i + 1;
        }
    }
    ASSERT_GT(number, 0u);
    std::vector<std::string> tampered = *trace_;
    tampered.insert(
        tampered.begin() + static_cast<long>(number),
        nlohmann::json{{"ev", "move"}, {"seat", roll["seat"]}, {"pawn", 0}, {"from", -1}, {"to", 0}}.dump());
    const Outcome outcome = ReplayHeadless(tampered);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.line["line"], number + 1);
    EXPECT_NE(outcome.line["reason"].get<std::string>().find("do not let pawn 0"), std::string::npos)
        << outcome.line.dump();
}

// The refused cases lack the file, give match 0 and lack --replay. No test creates t.jsonl, so the
// accepted case concerns the words alone.
TEST(ReplayOptions, NeedATraceAndAMatchFromOne) {
    EXPECT_FALSE(ParseReplayOptions({"--replay"}).options);
    EXPECT_FALSE(ParseReplayOptions({"--replay", "t", "--match", "0"}).options);
    EXPECT_FALSE(ParseReplayOptions({"--match", "2"}).options);
    const auto parsed = ParseReplayOptions({"--replay", "t.jsonl", "--match", "3"});
    ASSERT_TRUE(parsed.options);
    EXPECT_EQ(parsed.options->traceFile, "t.jsonl");
    EXPECT_EQ(parsed.options->match, 3);
}

}  // namespace
}  // namespace tiravel
