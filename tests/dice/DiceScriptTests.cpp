// scripts/dice-proof recomputes the dice with Python's hashlib and hmac alone, and docs/protocol.md prints
// its output as the worked example. These tests hold the three together: the script against this library,
// and every example in the docs against the script.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "rules/DiceProof.h"
#include "tests/support/ProgramRun.h"

namespace tiravel::rules {
namespace {

const std::string kScript = std::string(TIRAVEL_SOURCE_DIR) + "/scripts/dice-proof";
const std::string kProtocolDocs = std::string(TIRAVEL_SOURCE_DIR) + "/docs/protocol.md";

// Runs the script under the TIRAVEL_PYTHON interpreter and returns what it printed. A nonzero exit
// is recorded as a failure but the output is still returned; ASSERT_EQ could not be used here, as
// it needs a function returning void.
std::string RunScript(const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {kScript};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const testing::ProgramResult result = testing::RunProgram(TIRAVEL_PYTHON, words);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

struct ScriptRoll {
    DiceStream stream;
    std::uint32_t index;
    int value;
    int byte;  // the digest byte it was read from
};

struct ScriptOutput {
    std::string commitment;
    std::vector<ScriptRoll> rolls;
};

// Reads the script's output line by line and passes over lines of neither known form, so a caller
// has to check the number of rolls itself. For example, "human 12 = 4 (block 0, byte 1)" gives
// stream Human, index 12, value 4 and byte 1; the block is matched but not kept.
ScriptOutput ParseOutput(const std::string& output) {
    static const std::regex kRoll(R"((human|computer) (\d+) = (\d) \(block (\d+), byte (\d+)\))");
    ScriptOutput parsed;
    std::istringstream lines(output);
    // The match refers into the line it was made from, so its groups must be used before the next
    // line is read.
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("commitment ")) {
            parsed.commitment = line.substr(std::string_view("commitment ").size());
        } else if (std::regex_match(line, match, kRoll)) {
            parsed.rolls.push_back({match[1] == "human" ? DiceStream::Human : DiceStream::Computer,
                                    static_cast<std::uint32_t>(std::stoul(match[2])), std::stoi(match[3]),
                                    std::stoi(match[5])});
        }
    }
    return parsed;
}

TEST(DiceScriptTest, ThePythonRecomputationGivesThisLibrarysCommitmentAndRolls) {
    const std::string matchId = "m-20270104-0041";
    DiceSeed seed{};
    for (std::size_t i = 0; i < seed.size(); ++i) {
        seed[i] = static_cast<std::uint8_t>(i);
    }
    // The seats are out of order, so script and library must both sort them to agree. The one-byte
    // zero nonce shows whether its length and value survive the trip through hex.
    const std::vector<DiceNonce> nonces = {
        {2, *ParseHex("60303ae22b998861bce3b28f33eec1be")},
        {0, *ParseHex("9f86d081884c7d659a2feaa0c55ad015")},
        {3, *ParseHex("00")},
    };
    std::vector<std::string> arguments = {"--match-id", matchId, "--seed",     HexText(seed),
                                          "--human",    "300",   "--computer", "300"};
    for (const DiceNonce& nonce : nonces) {
        // A nonce is passed as seat, colon and hex, as in "3:00".
        arguments.insert(arguments.end(),
                         {"--nonce", std::to_string(nonce.seat) + ":" + HexText(nonce.bytes)});
    }
    const ScriptOutput script = ParseOutput(RunScript(arguments));

    EXPECT_EQ(script.commitment, HexText(DiceCommitment(matchId, seed)));
    // 300 rolls of each stream. Without this check, rolls the parser passed over would go
    // uncompared unnoticed.
    ASSERT_EQ(script.rolls.size(), 600u);
    int skippedBytes = 0;
    for (const ScriptRoll& roll : script.rolls) {
        EXPECT_EQ(roll.value, DiceValue(matchId, seed, nonces, roll.stream, roll.index))
            << DiceStreamName(roll.stream) << " " << roll.index;
        // A roll read from the first byte adds 0, so a sum above 0 means that at least one roll
        // came from a later byte.
        skippedBytes += roll.byte;
    }
    EXPECT_GT(skippedBytes, 0) << "some rolls of the sample must skip a byte, or the rule is not compared";
}

// Every block of docs/protocol.md that begins with "$ scripts/dice-proof ...": the command and its output.
std::map<std::string, std::string> DocumentedRuns() {
    std::ifstream in(kProtocolDocs);
    std::map<std::string, std::string> runs;
    std::string line;
    std::string* output = nullptr;
    while (std::getline(in, line)) {
        if (line.starts_with("$ scripts/dice-proof")) {
            // The pointer stays valid while more runs are added, because a std::map does not move
            // its elements. The command line is the key, so the docs have to show each one only
            // once.
            output = &runs[line];
        } else if (line.starts_with("```")) {
            // The closing fence ends the output; until the next command, lines are ordinary text
            // and are ignored.
            output = nullptr;
        } else if (output != nullptr) {
            *output += line + "\n";
        }
    }
    return runs;
}

TEST(DiceScriptTest, TheDocumentedExamplesAreWhatTheScriptPrints) {
    const std::map<std::string, std::string> runs = DocumentedRuns();
    // A file that cannot be opened yields no lines and so an empty map, and the loop below would
    // then pass without comparing anything.
    ASSERT_FALSE(runs.empty()) << "docs/protocol.md shows no run of scripts/dice-proof";
    for (const auto& [command, documented] : runs) {
        std::vector<std::string> arguments;
        std::istringstream words(command.substr(std::string_view("$ scripts/dice-proof").size()));
        // Words are split at whitespace with no regard for quotes, so a documented argument cannot
        // contain a space.
        for (std::string word; words >> word;) {
            arguments.push_back(word);
        }
        EXPECT_EQ(RunScript(arguments), documented) << command;
    }
}

}  // namespace
}  // namespace tiravel::rules
