#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "server/realtime/MatchModes.h"
#include "server/realtime/MatchReplay.h"
#include "wire/WireNames.h"

namespace tiravel::server {
namespace {

using namespace std::chrono_literals;
using Referee = MatchReferee;
using Kind = MatchRecordInput::Kind;

constexpr Referee::Milliseconds kDeadline = Referee::kTurnTime + Referee::kLatencyAllowance;

struct Table {
    const char* what;
    const char* mode;
    std::vector<MatchRecordSeat> seats;
};

void PrintTo(const Table& table, std::ostream* out) {
    *out << table.what;
}

// A match played through a referee the way the room plays it: what fell due is played before each request,
// and every announced event goes in the record as the room sends it, with the inputs the events do not
// show beside it. The humans roll, sometimes with a super dice, move a random legal pawn, and now and then
// stall until the clock ends their turn; one of three seats leaves.
class RecordedPlay {
  public:
    RecordedPlay(const Table& table, unsigned seed) : random(seed) {
        match.start = {"m-replay", "room-replay", 1, table.mode, 500, table.seats, {}};
        Referee::Setup setup{match.start.matchId, *ModeNamed(table.mode), {}, 500, Referee::kTurnTime};
        for (const MatchRecordSeat& seat : table.seats) {
            setup.seats.push_back({seat.name, seat.computer, seat.actor});
        }
        referee = std::make_unique<Referee>(std::move(setup), [this](std::span<std::uint8_t> bytes) {
            for (std::uint8_t& byte : bytes) {
                byte = static_cast<std::uint8_t>(random());
                drawn.push_back(byte);
            }
        });
        secret = {rules::HexText(referee->SecretSeed()), rules::HexText(drawn)};
        match.start.properties[std::string(wire::RoomProperty::kDiceCommitment)] =
            rules::HexText(referee->Commitment());
        Relayed(174, MatchReferee::kServerActor);
        for (const MatchRecordSeat& seat : table.seats) {
            if (!seat.computer) {
                const std::string nonce =
                    rules::HexText(std::vector<std::uint8_t>(16, static_cast<std::uint8_t>(seat.actor)));
                secret.inputs.push_back({Count(), Kind::Nonce, seat.actor, nonce});
                EXPECT_FALSE(referee->TakeNonce(seat.actor, *rules::ParseHex(nonce)).refused);
                Relayed(179, seat.actor);
            }
        }
        Take(referee->Start(now));
    }

    // Plays one step of the match: a computer's, a stall's end, or a human's request.
    void Step() {
        const int seat = referee->Board().current;
        const MatchRecordSeat& playing = match.start.seats[static_cast<std::size_t>(seat)];
        if (playing.computer || std::bernoulli_distribution(0.03)(random)) {
            now = *referee->NextDue();
            Take(referee->Advance(now));
            return;
        }
        now += std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 4000)(random));
        Take(referee->Advance(now));
        if (referee->Outcome() || referee->Board().current != seat) {
            return;
        }
        const int actor = playing.actor;
        if (leaver == actor && referee->TurnNumber() > 6) {
            leaver = 0;
            secret.inputs.push_back({Count(), Kind::Leave, actor, {}});
            Take(referee->Leave(actor, now));
            return;
        }
        if (referee->RollDue(actor)) {
            if (std::bernoulli_distribution(0.15)(random)) {
                const int value = std::uniform_int_distribution<int>(1, 6)(random);
                secret.inputs.push_back({Count(), Kind::SuperDice, actor, std::to_string(value)});
                Take(referee->RollSuperDice(actor, value, now));
            } else {
                Take(referee->RequestRoll(actor, now));
            }
            return;
        }
        std::vector<int> movable;
        for (int pawn = 0; pawn < rules::kPawnsPerSeat; ++pawn) {
            if (rules::CanMove(referee->Board(), seat, pawn, lastRoll)) {
                movable.push_back(pawn);
            }
        }
        if (!movable.empty()) {
            const int pawn =
                movable[std::uniform_int_distribution<std::size_t>(0, movable.size() - 1)(random)];
            const Referee::Answer moved = referee->Move(actor, seat, pawn, lastRoll, now);
            if (!moved.refused) {
                Take(moved);
                return;
            }
        }
        Take(referee->EndTurn(actor, referee->TurnNumber(), now));
    }

    std::int64_t Count() const { return static_cast<std::int64_t>(match.events.size()); }

    std::mt19937 random;
    RecordedMatch match;
    MatchSecret secret;
    std::unique_ptr<Referee> referee;
    std::vector<std::uint8_t> drawn;
    Referee::Time now{};
    int lastRoll = 0;
    int leaver = 3;  // the actor that leaves once, when it holds a seat

  private:
    void Relayed(int code, int sender) {
        match.events.push_back({Count() + 1, code, std::monostate{}, sender});
    }

    void Take(const Referee::Answer& answer) {
        EXPECT_FALSE(answer.refused) << answer.refused->detail;
        for (const Referee::Announcement& announcement : answer.announcements) {
            if (const auto* event = std::get_if<Referee::RoomEvent>(&announcement)) {
                const int sender = event->code == 178 ? Referee::kServerActor : event->sender;
                match.events.push_back({Count() + 1, event->code, event->content, sender});
                if (event->code == 50) {
                    lastRoll = std::stoi(event->content);
                }
            }
        }
    }
};

// The rebuilt referee stands where the first one stood.
void ExpectSameReferee(const Referee& rebuilt, const Referee& first) {
    EXPECT_EQ(rebuilt.Board(), first.Board());
    EXPECT_EQ(rebuilt.TurnNumber(), first.TurnNumber());
    EXPECT_EQ(rebuilt.Evidence().rolls, first.Evidence().rolls);
    EXPECT_EQ(rebuilt.Evidence().nonces, first.Evidence().nonces);
    EXPECT_EQ(rebuilt.Evidence().commitment, first.Evidence().commitment);
    EXPECT_EQ(rebuilt.Outcome(), first.Outcome());
}

class MatchReplayTest : public testing::TestWithParam<Table> {};

// Rebuilt at many points of many matches, the referee stands where the first one stood, owes its step a
// whole time from the resume, and plays on to the same end: the same rolls, the same places.
TEST_P(MatchReplayTest, RebuildsTheRefereeAnywhereAndPlaysOnToTheSameEnd) {
    const Referee::Time resumed = Referee::Time{} + 100h;
    for (unsigned seed = 1; seed <= 3; ++seed) {
        RecordedPlay play(GetParam(), seed);
        for (int step = 0; step < 5000 && !play.referee->Outcome(); ++step) {
            play.Step();
            if (step % 37 != 5) {
                continue;
            }
            SCOPED_TRACE("match " + std::to_string(seed) + ", event " + std::to_string(play.Count()));
            auto rebuilt = ReplayMatch(play.match, play.secret, Referee::kTurnTime, resumed);
            ASSERT_TRUE(std::holds_alternative<ResumedReferee>(rebuilt)) << std::get<std::string>(rebuilt);
            const ResumedReferee& resumedReferee = std::get<ResumedReferee>(rebuilt);
            // Events that end the match, in a record the result did not close, leave the result to send.
            EXPECT_EQ(resumedReferee.unrecorded.announcements.size(), play.referee->Outcome() ? 2u : 0u);
            ExpectSameReferee(*resumedReferee.referee, *play.referee);
            if (play.referee->Outcome()) {
                continue;
            }
            const auto owed = *resumedReferee.referee->NextDue() - resumed;
            const bool human =
                !play.match.start.seats[static_cast<std::size_t>(play.referee->Board().current)].computer;
            if (human) {
                EXPECT_EQ(owed, kDeadline) << "a human's step owed gets its whole time from the resume";
            } else {
                EXPECT_LE(owed, 2500ms) << "a computer's step keeps its delay";
            }
        }
        ASSERT_TRUE(play.referee->Outcome()) << "the match ends";

        // The whole record rebuilds the referee of the ended match, seed revealed, places the same.
        auto whole = ReplayMatch(play.match, play.secret, Referee::kTurnTime, resumed);
        ASSERT_TRUE(std::holds_alternative<ResumedReferee>(whole)) << std::get<std::string>(whole);
        ExpectSameReferee(*std::get<ResumedReferee>(whole).referee, *play.referee);
        EXPECT_EQ(std::get<ResumedReferee>(whole).referee->Evidence().seed, play.referee->Evidence().seed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, MatchReplayTest,
    testing::Values(Table{"ClassicHumanAndComputer", "Classic", {{"ann", false, 1}, {"_BOT0", true, 0}}},
                    Table{"MasterThreeHumansOneLeaves",
                          "Master",
                          {{"ann", false, 1}, {"bob", false, 3}, {"cid", false, 2}}},
                    Table{"QuickFour",
                          "Quick",
                          {{"_BOT1", true, 0}, {"_BOT2", true, 0}, {"ann", false, 2}, {"bob", false, 3}}}),
    [](const testing::TestParamInfo<Table>& info) { return std::string(info.param.what); });

// A match played until the first human moves, for the cases below.
RecordedPlay PlayedAWhile() {
    RecordedPlay play({"", "Classic", {{"ann", false, 1}, {"bob", false, 2}}}, 11);
    for (int step = 0; step < 40; ++step) {
        play.Step();
    }
    return play;
}

// The old run decided what its last answer holds, but died before the record held all of it: nobody saw
// the rest, and the rebuilt referee hands it over to be sent at the resume.
TEST(MatchReplayTest, WhatTheRecordLacksOfTheLastAnswerIsHandedOverToBeSent) {
    RecordedPlay play = PlayedAWhile();
    // Plays until an answer with several events comes, then loses all but its first.
    std::size_t before = 0;
    do {
        before = play.match.events.size();
        play.Step();
    } while (play.match.events.size() < before + 2);
    const std::vector<MatchRecordEvent> lost(
        play.match.events.begin() + static_cast<std::ptrdiff_t>(before) + 1, play.match.events.end());
    play.match.events.resize(before + 1);

    auto rebuilt = ReplayMatch(play.match, play.secret, Referee::kTurnTime, Referee::Time{});
    ASSERT_TRUE(std::holds_alternative<ResumedReferee>(rebuilt)) << std::get<std::string>(rebuilt);
    const ResumedReferee& resumed = std::get<ResumedReferee>(rebuilt);
    ExpectSameReferee(*resumed.referee, *play.referee);
    std::vector<MatchRecordEvent> unrecorded;
    for (const Referee::Announcement& announcement : resumed.unrecorded.announcements) {
        if (const auto* event = std::get_if<Referee::RoomEvent>(&announcement)) {
            const int sender = event->code == 178 ? Referee::kServerActor : event->sender;
            unrecorded.push_back({static_cast<std::int64_t>(before + 2 + unrecorded.size()), event->code,
                                  event->content, sender});
        }
    }
    EXPECT_EQ(unrecorded, lost);
}

TEST(MatchReplayTest, ADamagedRecordRebuildsNothingAndSaysWhy) {
    struct Damage {
        const char* what;
        std::function<void(RecordedMatch&, MatchSecret&, std::vector<MatchRecordInput>&)> damage;
        const char* reason;
    };
    const std::vector<Damage> cases{
        {"another seed", [](auto&, auto& secret, auto&) { secret.seed = std::string(64, 'a'); },
         "commitment"},
        {"a seed that does not read", [](auto&, auto& secret, auto&) { secret.seed = "xyz"; }, "secret"},
        {"the drawn bytes cut short", [](auto&, auto& secret, auto&) { secret.refereeSource.clear(); },
         "run out"},
        {"a roll changed",
         [](auto& match, auto&, auto&) {
             for (MatchRecordEvent& event : match.events) {
                 if (event.code == 50) {
                     const std::string value = std::get<std::string>(event.content);
                     event.content = std::to_string(value[0] == '1' ? 2 : 1) + value.substr(1);
                     return;
                 }
             }
         },
         "is not what"},
        {"an event lost in the middle",
         [](auto& match, auto&, auto&) { match.events.erase(match.events.begin() + 5); }, "skip"},
        {"a super dice forgotten",
         [](auto&, auto&, auto& inputs) {
             std::erase_if(inputs,
                           [](const MatchRecordInput& input) { return input.kind == Kind::SuperDice; });
         },
         "event"},
        {"an unknown mode", [](auto& match, auto&, auto&) { match.start.mode = "Blitz"; }, "mode"},
    };
    RecordedPlay played = PlayedAWhile();
    ASSERT_TRUE(std::any_of(played.secret.inputs.begin(), played.secret.inputs.end(),
                            [](const MatchRecordInput& input) { return input.kind == Kind::SuperDice; }))
        << "the match has a super dice to forget";
    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.what);
        RecordedMatch match = played.match;
        MatchSecret secret = played.secret;
        damage.damage(match, secret, secret.inputs);
        auto rebuilt = ReplayMatch(match, secret, Referee::kTurnTime, Referee::Time{});
        ASSERT_TRUE(std::holds_alternative<std::string>(rebuilt));
        EXPECT_NE(std::get<std::string>(rebuilt).find(damage.reason), std::string::npos)
            << std::get<std::string>(rebuilt);
    }
}

}  // namespace
}  // namespace tiravel::server
