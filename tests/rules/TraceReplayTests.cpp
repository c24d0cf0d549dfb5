// The recorded matches of the scene's simulation played again on the rules alone: every computer roll and
// choice, every capture, pair link, finish, turn and stalemate the core decides must be the recorded one.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "rules/Rules.h"

namespace tiravel::rules {
namespace {

using nlohmann::json;

// Reads one JSON value per line, in file order. A file that cannot be opened yields an empty
// vector, which the test rejects before it replays anything; a line that is not valid JSON makes
// parse throw.
std::vector<json> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<json> lines;
    for (std::string text; std::getline(in, text);) {
        lines.push_back(json::parse(text));
    }
    return lines;
}

// Any name other than Master or Quick counts as Classic, so an unknown mode shows up not here but
// as a difference later in the replay, if at all.
Mode ModeNamed(const std::string& name) {
    return name == "Master" ? Mode::Master : name == "Quick" ? Mode::Quick : Mode::Classic;
}

// Every part goes through stod and is then cast, so one function serves the dice and the delays:
// "3,6" as int gives 3 and 6. A part that does not begin with a number makes stod throw.
template <class T>
std::vector<T> SplitNumbers(const std::string& text) {
    std::vector<T> numbers;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, ',');) {
        numbers.push_back(static_cast<T>(std::stod(part)));
    }
    return numbers;
}

// The trace line an event of the core is written as; nullopt for what the trace does not write.
std::optional<json> TraceLineOf(const MatchEvent& event, int mover) {
    switch (event.kind) {
        case EventKind::Moved:
            return json{{"ev", "move"},
                        {"seat", event.seat},
                        {"pawn", event.pawn},
                        {"from", event.from},
                        {"to", event.to}};
        // The event names the captured pawn and its seat but the trace also wants the capturer,
        // which is why the caller passes the moving seat as `mover`.
        case EventKind::Captured:
            return json{{"ev", "capture"}, {"seat", event.seat}, {"pawn", event.pawn}, {"by", mover}};
        case EventKind::Paired:
            return json{{"ev", "pair"}, {"seat", event.seat}, {"pawn", event.pawn}, {"with", event.other}};
        case EventKind::Finished:
            return json{{"ev", "finish"}, {"seat", event.seat}, {"place", event.other}};
        case EventKind::Home:
            return std::nullopt;
    }
    return std::nullopt;
}

// Plays one recorded match on the core from its `board` line; stops at the first difference.
class RecordedMatch {
  public:
    RecordedMatch(const std::vector<json>& lines, std::size_t board) : lines_(lines), next_(board) {}

    // Each pass takes one line and lets PlayRoll take the lines its move produced. The asserts
    // return from this function at once, while failed expectations inside PlayRoll end the loop
    // through HasFailure, since a state that has diverged would only produce follow-on errors.
    void Play() {
        SetUp();
        bool turnOver = true;
        bool first = true;
        while (next_ < lines_.size() && !HasFailure()) {
            const json& line = lines_[next_++];
            const std::string ev = line["ev"];
            if (ev == "turn") {
                ASSERT_TRUE(turnOver) << Where() << "a turn began before the last one ended";
                const int seat = line["seat"];
                if (!first) {
                    // The first turn has no predecessor, so its seat is taken from the trace.
                    // Later seats are compared before BeginTurn, while the state still stands at
                    // the previous turn.
                    ASSERT_EQ(NextSeat(state_), seat) << Where();
                }
                first = false;
                BeginTurn(state_, seat);
                turnOver = false;
                // Looks ahead without taking the line; the loop skips it on its next pass. After a
                // stalemate `turnOver` stays false, so another turn line would fail and the match
                // is expected to go on to its end line.
                const bool stalemate = lines_[next_]["ev"] == "stalemate";
                ASSERT_EQ(Stalemate(state_), stalemate) << Where();
            } else if (ev == "roll") {
                turnOver = PlayRoll(line);
            } else if (ev == "stalemate") {
                continue;
            } else if (ev == "end") {
                std::vector<int> places(state_.places.begin(), state_.places.begin() + state_.placeCount);
                EXPECT_EQ(line["places"].get<std::vector<int>>(), places) << Where();
                return;
            } else {
                // Also catches surplus records: a capture or finish line that the core produced no
                // event for is left over by PlayRoll and arrives here.
                FAIL() << Where() << "a line the core did not make: " << line.dump();
            }
        }
    }

    // The end line has already been taken when Play returns, so this is the index of the next
    // match's board line, or the size of the file after the last match.
    std::size_t End() const { return next_; }
    static bool HasFailure() { return ::testing::Test::HasFatalFailure() || ::testing::Test::HasFailure(); }

  private:
    // Takes the board and start lines, in that order. A failed assert leaves only this function;
    // Play then stops because its loop checks HasFailure first.
    void SetUp() {
        const json& board = lines_[next_++];
        const json& start = lines_[next_++];
        ASSERT_EQ(board["ev"], "board");
        ASSERT_EQ(start["ev"], "start");
        std::vector<int> places;
        for (const json& path : board["paths"]) {
            // The first square of a seat's path tells its place at the board: with a spacing of s,
            // a path that begins at 2s belongs to place 2.
            places.push_back(path[0].get<int>() / kStartSpacing);
        }
        std::array<bool, kMaxSeats> computers{};
        for (std::size_t seat = 0; seat < start["seats"].size() && seat < computers.size(); ++seat) {
            computers[seat] = start["seats"][seat]["bot"].get<bool>();
        }
        // The text holds dice and delays parted by a semicolon: "3,6;0.5" gives the dice 3 and 6
        // and the delay 0.5.
        const std::string bt = start["bt"];
        const auto split = bt.find(';');
        const auto dice = SplitNumbers<int>(bt.substr(0, split));
        const auto delays = SplitNumbers<float>(bt.substr(split + 1));
        state_ = NewMatch({ModeNamed(start["mode"]), places,
                           std::span<const bool>(computers.data(), places.size()), start["first"].get<int>(),
                           dice, delays});
        ASSERT_EQ(state_.seatCount, static_cast<int>(places.size()));
    }

    // True when the turn is over after the roll (and its move).
    bool PlayRoll(const json& line) {
        // Uses EXPECT throughout, because the ASSERT macros need a function that returns void.
        const int seat = line["seat"];
        const int value = line["value"];
        EXPECT_EQ(seat, state_.current) << Where();
        const bool computer = state_.Seat(seat).computer;
        if (computer) {
            ComputerRoll roll;
            EXPECT_TRUE(DrawComputerRoll(state_, roll));
            EXPECT_EQ(roll.value, value) << Where() << "the computer's pre-drawn roll";
        }
        const RollResult result = Roll(state_, value);
        if (result.outcome != RollOutcome::Choose) {
            return true;
        }
        // Has to be read before ApplyMove, as it needs the pair links from before the move and
        // `next_` still at the move line.
        const int starter = RecordedStarter();
        if (computer) {
            const ComputerChoice choice = ChooseComputerMove(state_, result.movable, value);
            EXPECT_EQ(choice.pawn, starter) << Where() << "the computer's choice";
            double delay = 0;
            // A delay is drawn just for choices that think, so the draws keep step with the
            // recording; its value is not compared.
            EXPECT_TRUE(!choice.thinks || DrawThinkingDelay(state_, delay));
        } else if (const int forced = ForcedMove(state_, seat, result.movable); forced != kNoPawn) {
            EXPECT_EQ(forced, starter) << Where() << "the forced move";
        }
        const MoveResult move = ApplyMove(state_, starter, value);
        EXPECT_NE(move.after, AfterMove::Refused) << Where();
        // Events are matched in order, and `next_` advances only for those that have a trace line:
        // Moved, Home, Finished takes two lines, not three.
        for (const MatchEvent& event : move.Events()) {
            if (const auto expected = TraceLineOf(event, seat)) {
                EXPECT_EQ(lines_[next_], *expected) << Where();
                ++next_;
            }
        }
        return move.after != AfterMove::AnotherRoll;
    }

    // The pawn that started the recorded move: a pair's partner sets off first.
    int RecordedStarter() const {
        // If the first move line names pawn 1 and pawn 1 is linked to pawn 3, the pawn to hand to
        // ApplyMove is 3.
        const json& move = lines_[next_];
        const int pawn = move["pawn"];
        const int partner = state_.Pawn(move["seat"], pawn).partner;
        return partner != kNoPawn ? partner : pawn;
    }

    // In Play `next_` is already past the line just read, so it equals that line's number counted
    // from one. In the event loop of PlayRoll the compared line is the one after it.
    std::string Where() const { return "line " + std::to_string(next_) + ": "; }

    // A reference, so the vector must outlive this object.
    const std::vector<json>& lines_;
    std::size_t next_;
    MatchState state_;
};

class TraceReplay : public ::testing::TestWithParam<const char*> {};

// Each file holds three matches back to back. After a failure the test returns, because End would
// then point into the middle of a match.
TEST_P(TraceReplay, TheCoreDecidesEveryRecordedMatchAlike) {
    const std::vector<json> lines =
        ReadLines(std::string(TIRAVEL_GOLDEN_DIR "/") + GetParam() + ".trace.jsonl");
    ASSERT_FALSE(lines.empty());
    int matches = 0;
    for (std::size_t board = 0; board < lines.size(); ++matches) {
        RecordedMatch match(lines, board);
        match.Play();
        if (RecordedMatch::HasFailure()) {
            return;
        }
        board = match.End();
    }
    EXPECT_EQ(matches, 3);
}

INSTANTIATE_TEST_SUITE_P(EveryModeAndSeatCount, TraceReplay,
                         ::testing::Values("Classic-2", "Classic-4", "Master-2", "Master-4", "Quick-2",
                                           "Quick-4"));

}  // namespace
}  // namespace tiravel::rules
