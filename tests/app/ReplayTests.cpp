/*
 * Checks that a recorded match trace, one JSON object to a line, replays through the rules to the
 * board it recorded, and that a cut or altered trace is refused at the right line. A simulation
 * run once per suite fills the shared trace_. Tests copy it, or build a refereed trace around its
 * first line, edit single lines of the copy and hand it to ReplayHeadless, which goes through a
 * file and returns the exit code with the printed JSON. Faults count lines from 1 while the
 * vectors count from 0, so line n is edited at index n - 1.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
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
#include "rules/DiceProof.h"
#include "scenes/ReplayScene.h"

namespace tiravel {
namespace {

// The newline that ends the text adds no empty last line, so the size of the result is also the
// number of the last trace line.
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
    return ::testing::TempDir() + "/" + std::to_string(::getpid()) + "-" + name;
}

// The inverse of Lines: a newline follows the last line too, so a trace shortened by whole lines
// still ends in a complete line.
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
    // Runs once per suite, not per test. RefereedTrace inherits it and so records a match of its
    // own before its tests.
    static void SetUpTestSuite() {
        const std::string file = OwnFile("replay-source.jsonl");
        LaunchOptions launch;
        launch.headless = true;
        // A fixed seed, because the tests lean on what this match contains: at least 40 turns, two
        // moves and a roll other than six.
        launch.seed = 4509;
        launch.modeArguments = {"--simulate", "1", "--players", "4", "--mode", "Master", "--trace", file};
        std::ostringstream out;
        std::ostringstream err;
        ASSERT_EQ(RunSimulation(launch, out, err), 0) << err.str();
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        trace_ = new std::vector<std::string>(Lines(text.str()));
    }
    // Clearing the pointer keeps the next suite, which shares this static member, from seeing a
    // freed recording.
    static void TearDownTestSuite() {
        delete trace_;
        trace_ = nullptr;
    }

    // Where the recording saw every pawn at the end: the last square each walked to, the yard after a
    // capture.
    static nlohmann::json RecordedFinalBoard() {
        // Rebuilt from the trace lines alone, without the rules, so that it can serve as an
        // independent check of the replay. Lines apply in file order and the last one naming a
        // pawn wins: a pawn that moved to 12 and is captured later ends at -1.
        nlohmann::json positions;
        for (const std::string& text : *trace_) {
            const auto line = nlohmann::json::parse(text);
            if (line["ev"] == "start") {
                // A start line empties the board, then gives each seat four pawns in the yard,
                // written as -1.
                positions = nlohmann::json::array();
                for (std::size_t seat = 0; seat < line["seats"].size(); ++seat) {
                    positions.push_back({-1, -1, -1, -1});
                }
            } else if (line["ev"] == "move") {
                positions[line["seat"].get<std::size_t>()][line["pawn"].get<std::size_t>()] = line["to"];
            } else if (line["ev"] == "capture") {
                // The seat and pawn of a capture line are those of the captured pawn, not of the
                // one that took it.
                positions[line["seat"].get<std::size_t>()][line["pawn"].get<std::size_t>()] = -1;
            }
        }
        return {{"positions", positions}};
    }

    // On success code is 0 and line holds the final positions; on a fault code is 1 and line holds
    // the number of the faulty line with the reason.
    struct Outcome {
        int code = 0;
        nlohmann::json line;
    };
    static Outcome ReplayHeadless(const std::vector<std::string>& lines) {
        const std::string file = OwnFile("replay-under-test.jsonl");
        // The temporary stream closes at the end of this statement, so the whole trace is on disk
        // before the replay opens the file.
        std::ofstream(file) << Joined(lines);
        LaunchOptions launch;
        launch.headless = true;
        launch.modeArguments = {"--replay", file};
        std::ostringstream out;
        std::ostringstream err;
        Outcome outcome;
        outcome.code = RunHeadlessReplay(launch, out, err);
        // Expects exactly one JSON value on the output; nothing printed, or extra text around it,
        // throws and fails the test.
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

    // Owned by the suite and shared by its tests, which must copy it before changing a line.
    static std::vector<std::string>* trace_;
};

std::vector<std::string>* RecordedMatch::trace_ = nullptr;

// The whole output is compared, so a missing seat or an extra key fails as well as a wrong square.
TEST_F(RecordedMatch, AReplayThroughTheRulesEndsOnTheBoardTheRecordingSaw) {
    const Outcome outcome = ReplayHeadless(*trace_);
    ASSERT_EQ(outcome.code, 0) << outcome.line.dump();
    EXPECT_EQ(outcome.line, RecordedFinalBoard());
}

TEST_F(RecordedMatch, StepsBackAndForwardLandOnTheSameBoards) {
    // The game manager is one instance for the process: it is reset before the engine is built and
    // again after the inner block has destroyed the engine.
    GameManager::ResetInstanceForTests();
    {
        Engine engine(EngineOptions{.settingsFile = {}, .randomSeed = 1});
        HeadlessDriver driver(engine);
        std::optional<ReplayFault> fault;
        ReplayScript script = ReplayScript::Read(Joined(*trace_), 1, fault);
        ASSERT_FALSE(fault);
        ReplayDirector& director = ReplayScene::Build(engine, std::move(script));
        // Paused before the first step, so that the turns below advance only by NextTurn and the
        // first call lands on turn 1.
        director.Pause(true);
        driver.StepOnce();

        // Entry turn - 1 holds the board after that turn; both later passes compare against it.
        std::vector<nlohmann::json> forward;
        for (int turn = 1; turn <= 40; ++turn) {
            director.NextTurn();
            ASSERT_EQ(director.turn(), turn);
            forward.push_back(director.Positions());
        }
        EXPECT_NE(forward.front(), forward.back()) << "the pawns moved";
        // The director stands on turn 40 here, so the first step back lands on 39. The loop ends
        // on turn 1, which is why the pass after it starts at 2.
        for (int turn = 39; turn >= 1; --turn) {
            director.PreviousTurn();
            ASSERT_EQ(director.turn(), turn);
            EXPECT_EQ(director.Positions(), forward[static_cast<std::size_t>(turn - 1)])
                << "back to turn " << turn;
        }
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

    // Half a JSON object cannot be parsed, so this time the fault is on the last line itself, 50
    // in the same example, and no longer one past it.
    cut.back() = cut.back().substr(0, cut.back().size() / 2);  // cut in the middle of a line
    outcome = ReplayHeadless(cut);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.line["line"], cut.size());
    EXPECT_EQ(outcome.line["reason"], "not a line of a match trace");
}

TEST_F(RecordedMatch, ATamperedMoveIsRefusedByTheRulesAtItsLine) {
    std::vector<std::string> tampered = *trace_;
    // The inner call gives the first move's line number, and the outer search goes on from the
    // line below it.
    const std::size_t number = FirstLine("move", FirstLine("move"));  // the second move of the match
    ASSERT_GT(number, 0u);
    auto move = nlohmann::json::parse(tampered[number - 1]);
    // One square too far for the roll, while seat, pawn and starting square stay as recorded, so
    // only the destination can be refused.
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
    // The loop stops as soon as number is set, which leaves the matching line in roll for its seat
    // to be used below.
    for (std::size_t i = 0; i < trace_->size() && number == 0; ++i) {
        roll = nlohmann::json::parse((*trace_)[i]);
        if (roll["ev"] == "roll" && roll["value"] != 6) {
            number = i + 1;
        }
    }
    ASSERT_GT(number, 0u);
    std::vector<std::string> tampered = *trace_;
    // Inserting at index number puts the forged move right after the roll, as line number + 1,
    // where the fault is expected.
    tampered.insert(
        tampered.begin() + static_cast<long>(number),
        nlohmann::json{{"ev", "move"}, {"seat", roll["seat"]}, {"pawn", 0}, {"from", -1}, {"to", 0}}.dump());
    const Outcome outcome = ReplayHeadless(tampered);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.line["line"], number + 1);
    EXPECT_NE(outcome.line["reason"].get<std::string>().find("do not let pawn 0"), std::string::npos)
        << outcome.line.dump();
}

// A refereed match of the worked example of docs/protocol.md (seats 0 and 2 human, 1 and 3 computers):
// its board, its dice line, twelve turns of one roll each with the values the seed gives (no pawn is
// moved: a roll needs no move in a trace), the revealed seed and the end.
class RefereedTrace : public RecordedMatch {
  protected:
    static constexpr const char* kSeed = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

    // Computes the value a refereed roll must have. The match id, the nonces and their seats have
    // to agree with those that Trace writes, or even the untouched trace would fail.
    static int Drawn(rules::DiceStream stream, std::uint32_t index) {
        rules::DiceSeed seed{};
        // Bytes counting up from 0, the same ones kSeed spells in hex for the reveal line.
        for (std::size_t i = 0; i < seed.size(); ++i) {
            seed[i] = static_cast<std::uint8_t>(i);
        }
        const std::vector<rules::DiceNonce> nonces = {
            {0, *rules::ParseHex("9f86d081884c7d659a2feaa0c55ad015")},
            {2, *rules::ParseHex("60303ae22b998861bce3b28f33eec1be")}};
        return rules::DiceValue("m-20270104-0041", seed, nonces, stream, index);
    }

    static std::vector<std::string> Trace() {
        std::vector<std::string> lines = {(*trace_)[0]};
        nlohmann::json seats = nlohmann::json::array();
        for (const char* id : {"A0", "_BOT1", "C2", "_BOT3"}) {
            seats.push_back({{"id", id}, {"bot", std::string(id).starts_with("_BOT")}});
        }
        lines.push_back(
            nlohmann::json{{"ev", "start"}, {"mode", "Classic"}, {"seats", seats}, {"first", 0}, {"bt", ""}}
                .dump());
        lines.push_back(
            nlohmann::json{{"ev", "dice"},
                           {"matchId", "m-20270104-0041"},
                           {"commitment", "1d2aaa35a130f6ef1c5d3026217270a7ecaf967c92bbab56dcd58118b98dee45"},
                           {"seat", 0},
                           {"nonce", "9f86d081884c7d659a2feaa0c55ad015"}}
                .dump());
        // One counter per dice stream, indexed by the enum's value. Humans and computers draw
        // separately, so turns 0, 2 and 4 take human rolls 0, 1 and 2, while turns 1, 3 and 5 take
        // computer rolls 0, 1 and 2.
        std::array<std::uint32_t, 2> next{};
        for (int turn = 0; turn < 12; ++turn) {
            const int seat = turn % 4;
            const auto stream = seat % 2 == 0 ? rules::DiceStream::Human : rules::DiceStream::Computer;
            const std::uint32_t index = next[static_cast<std::size_t>(stream)]++;
            lines.push_back(nlohmann::json{{"ev", "turn"}, {"seat", seat}}.dump());
            lines.push_back(nlohmann::json{
                {"ev", "roll"}, {"seat", seat}, {"value", Drawn(stream, index)}, {"index", index}}
                                .dump());
        }
        // Must stay the line before the last: the tests find it at size() - 2 to change or remove
        // it.
        lines.push_back(nlohmann::json{{"ev", "reveal"},
                                       {"matchId", "m-20270104-0041"},
                                       {"seed", kSeed},
                                       {"nonces",
                                        {{{"seat", 0}, {"nonce", "9f86d081884c7d659a2feaa0c55ad015"}},
                                         {{"seat", 2}, {"nonce", "60303ae22b998861bce3b28f33eec1be"}}}}}
                            .dump());
        lines.push_back(
            nlohmann::json{{"ev", "end"}, {"places", nlohmann::json::array()}, {"coins", 0}}.dump());
        return lines;
    }
};

TEST_F(RefereedTrace, RollsThatFollowTheRevealedSeedReplay) {
    const Outcome outcome = ReplayHeadless(Trace());
    EXPECT_EQ(outcome.code, 0) << outcome.line.dump();
}

TEST_F(RefereedTrace, ATamperedRollFailsAtItsLineWithWhatTheSeedGives) {
    std::vector<std::string> tampered = Trace();
    const std::size_t number = 3 + 2 * 5 + 2;  // the sixth turn's roll: seat 1's, computer roll 2
    auto roll = nlohmann::json::parse(tampered[number - 1]);
    ASSERT_EQ(roll["ev"], "roll");
    const int drawn = roll["value"].get<int>();
    // Gives another face that a die can still show, 3 becoming 4 and 6 becoming 1, so the roll can
    // be refused only for differing from the seed.
    roll["value"] = drawn % 6 + 1;
    tampered[number - 1] = roll.dump();
    const Outcome outcome = ReplayHeadless(tampered);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.line["line"], number);
    EXPECT_NE(outcome.line["reason"].get<std::string>().find("(computer 2): announced " +
                                                             std::to_string(drawn % 6 + 1) +
                                                             ", the seed gives " + std::to_string(drawn)),
              std::string::npos)
        << outcome.line.dump();
}

// Another human's super dice looks like a roll the seed does not give: the reveal must list it.
TEST_F(RefereedTrace, AnotherPlayersSuperDicePassesOnlyWhenTheRevealListsIt) {
    std::vector<std::string> trace = Trace();
    const std::size_t number = 3 + 2 * 10 + 2;  // the eleventh turn's roll: seat 2's, the last human roll
    auto roll = nlohmann::json::parse(trace[number - 1]);
    ASSERT_EQ(roll["seat"], 2);
    roll["value"] = roll["value"].get<int>() % 6 + 1;
    trace[number - 1] = roll.dump();
    Outcome outcome = ReplayHeadless(trace);
    EXPECT_EQ(outcome.code, 1) << "a roll passed off as a super dice the reveal does not list";
    EXPECT_EQ(outcome.line["line"], number);

    auto reveal = nlohmann::json::parse(trace[trace.size() - 2]);
    // The list names the roll by its place among all rolls of the match, from 1, and not by its
    // line, 25, or its index in the human stream, 5.
    reveal["superDice"] = {11};
    trace[trace.size() - 2] = reveal.dump();
    outcome = ReplayHeadless(trace);
    EXPECT_EQ(outcome.code, 0) << outcome.line.dump();
}

TEST_F(RefereedTrace, ATraceWithoutItsSeedOrWithAnotherOneFails) {
    std::vector<std::string> unrevealed = Trace();
    // Removes the reveal and keeps the end line, so the match itself is complete and only the seed
    // is lacking.
    unrevealed.erase(unrevealed.end() - 2);
    Outcome outcome = ReplayHeadless(unrevealed);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_NE(outcome.line["reason"].get<std::string>().find("without its revealed seed"), std::string::npos)
        << outcome.line.dump();

    std::vector<std::string> otherSeed = Trace();
    auto reveal = nlohmann::json::parse(otherSeed[otherSeed.size() - 2]);
    // Well-formed hex of the right length, so it is refused for not fitting the commitment and not
    // for its form.
    reveal["seed"] = std::string(64, 'a');
    otherSeed[otherSeed.size() - 2] = reveal.dump();
    outcome = ReplayHeadless(otherSeed);
    EXPECT_EQ(outcome.code, 1);
    // The reveal's own line, 28 of 29: a wrong seed is reported there and not as a mismatch at the
    // first roll.
    EXPECT_EQ(outcome.line["line"], otherSeed.size() - 1);
    EXPECT_NE(outcome.line["reason"].get<std::string>().find("does not match the commitment"),
              std::string::npos)
        << outcome.line.dump();
}

TEST(ReplayOptions, NeedATraceAndAMatchFromOne) {
    // Each refused call breaks one rule: --replay without a file, a match number below 1, and
    // --match without --replay.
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
