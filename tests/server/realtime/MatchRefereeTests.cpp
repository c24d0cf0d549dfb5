#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "server/realtime/MatchReferee.h"

namespace tiravel::server {
namespace {

using namespace std::chrono_literals;
using Referee = MatchReferee;
using Refusal = Referee::Refusal;
using rules::Mode;

const Referee::Time kStart{};
constexpr Referee::Milliseconds kDeadline = Referee::kTurnTime + Referee::kLatencyAllowance;

// Random bytes given in order, then zeros.
Referee::RandomFill Bytes(std::vector<std::uint8_t> given) {
    auto queue = std::make_shared<std::deque<std::uint8_t>>(given.begin(), given.end());
    return [queue](std::span<std::uint8_t> bytes) {
        for (std::uint8_t& byte : bytes) {
            byte = queue->empty() ? 0 : queue->front();
            if (!queue->empty()) {
                queue->pop_front();
            }
        }
    };
}

// Bytes counting up from 0: every draw differs from the one before.
Referee::RandomFill CountingBytes() {
    auto next = std::make_shared<std::uint8_t>(0);
    return [next](std::span<std::uint8_t> bytes) {
        for (std::uint8_t& byte : bytes) {
            byte = (*next)++;
        }
    };
}

Referee::Seat Human(std::string name, int actor) {
    return {std::move(name), false, actor};
}
Referee::Seat Computer(std::string name) {
    return {std::move(name), true, Referee::kServerActor};
}

Referee::Setup Match(Mode mode, std::vector<Referee::Seat> seats) {
    return {"m-referee", mode, std::move(seats), 500, Referee::kTurnTime};
}

std::vector<Referee::RoomEvent> Events(const Referee::Answer& answer) {
    std::vector<Referee::RoomEvent> events;
    for (const Referee::Announcement& announcement : answer.announcements) {
        if (const auto* event = std::get_if<Referee::RoomEvent>(&announcement)) {
            events.push_back(*event);
        }
    }
    return events;
}

std::vector<int> Fields(const std::string& content) {
    std::vector<int> fields;
    std::stringstream text(content);
    for (std::string field; std::getline(text, field, ';');) {
        fields.push_back(std::stoi(field));
    }
    return fields;
}

// A client that knows nothing but what the referee announces, as every member of the room does: it replays
// the rolls, moves and turn ends on its own board and decides what its human does from that board alone.
class ReplayingClient {
  public:
    explicit ReplayingClient(const rules::MatchState& start) : board_(start) {}

    // What the client owes after the announcements so far.
    enum class Owes { Roll, Move, TurnEnd };

    void Take(const Referee::Answer& answer) {
        for (const Referee::Announcement& announcement : answer.announcements) {
            if (const auto* event = std::get_if<Referee::RoomEvent>(&announcement)) {
                Replay(*event);
            } else if (const auto* result = std::get_if<Referee::Result>(&announcement)) {
                result_ = *result;
            } else {
                seed_ = std::get<Referee::SeedRevealed>(announcement).seed;
            }
        }
    }

    const rules::MatchState& Board() const { return board_; }
    Owes Owed() const { return owes_; }
    const rules::Movable& Movable() const { return movable_; }
    int Roll() const { return roll_; }
    const std::vector<int>& RollsSeen() const { return rollsSeen_; }
    const std::optional<Referee::Result>& Result() const { return result_; }
    const std::optional<rules::DiceSeed>& Seed() const { return seed_; }

  private:
    void Replay(const Referee::RoomEvent& event) {
        if (event.code != 50 && event.code != 51 && event.code != 172) {
            return;  // a finish: the places come with the result
        }
        const std::vector<int> fields = Fields(event.content);
        switch (event.code) {
            case 50: {
                roll_ = fields[0];
                rollsSeen_.push_back(roll_);
                const rules::RollResult rolled = rules::Roll(board_, roll_);
                movable_ = rolled.movable;
                owes_ = rolled.outcome == rules::RollOutcome::Choose ? Owes::Move : Owes::TurnEnd;
                return;
            }
            case 51: {
                const rules::MoveResult moved = rules::ApplyMove(board_, fields[0], fields[2]);
                ASSERT_NE(moved.after, rules::AfterMove::Refused) << "an announced move the rules refuse";
                owes_ = moved.after == rules::AfterMove::AnotherRoll ? Owes::Roll : Owes::TurnEnd;
                return;
            }
            case 172:
                ASSERT_EQ(fields[1], board_.current) << "a turn end for a seat whose turn it is not";
                rules::PassTurn(board_);
                owes_ = Owes::Roll;
                return;
        }
    }

    rules::MatchState board_;
    Owes owes_ = Owes::Roll;
    rules::Movable movable_;
    int roll_ = 0;
    std::vector<int> rollsSeen_;
    std::optional<Referee::Result> result_;
    std::optional<rules::DiceSeed> seed_;
};

// Plays a match to its end through the referee alone: the humans roll, move a random legal pawn, end their
// turns, send their digests, and now and then stall until the referee's clock ends their turn.
struct PlayedMatch {
    int turns = 0;
    int timeouts = 0;
};
PlayedMatch PlayToTheEnd(Referee& referee, ReplayingClient& client, std::mt19937& random) {
    PlayedMatch played;
    Referee::Time now = kStart;
    const auto& seats = referee.Match().seats;
    std::bernoulli_distribution stalls(0.02);
    std::uniform_int_distribution<int> thinking(0, 4000);
    int digestSentFor = 0;
    for (int step = 0; step < 100000 && !referee.Outcome(); ++step) {
        const int seat = referee.Board().current;
        const Referee::Seat& playing = seats[static_cast<std::size_t>(seat)];
        if (referee.TurnNumber() != digestSentFor) {
            digestSentFor = referee.TurnNumber();
            for (const Referee::Seat& member : seats) {
                if (!member.computer) {
                    const Referee::Answer checked = referee.CheckDigest(member.actor, digestSentFor, seat,
                                                                        rules::BoardDigest(client.Board()));
                    EXPECT_FALSE(checked.refused) << checked.refused->detail;
                }
            }
        }
        if (playing.computer || stalls(random)) {
            now = *referee.NextDue();
            played.timeouts += playing.computer ? 0 : 1;
            client.Take(referee.Advance(now));
            continue;
        }
        now += std::chrono::milliseconds(thinking(random));
        Referee::Answer answer;
        switch (client.Owed()) {
            case ReplayingClient::Owes::Roll:
                answer = referee.RequestRoll(playing.actor, now);
                break;
            case ReplayingClient::Owes::Move: {
                const auto& movable = client.Movable();
                std::uniform_int_distribution<int> pick(0, movable.count - 1);
                answer =
                    referee.Move(playing.actor, seat, movable.pawns[static_cast<std::size_t>(pick(random))],
                                 client.Roll(), now);
                break;
            }
            case ReplayingClient::Owes::TurnEnd:
                answer = referee.EndTurn(playing.actor, referee.TurnNumber(), now);
                break;
        }
        EXPECT_FALSE(answer.refused) << answer.refused->detail;
        client.Take(answer);
        EXPECT_EQ(client.Board(), referee.Board())
            << "a client that replays the announcements keeps the board";
    }
    played.turns = referee.TurnNumber();
    return played;
}

struct WholeMatch {
    Mode mode;
    std::vector<Referee::Seat> seats;
    const char* what;
};

void PrintTo(const WholeMatch& match, std::ostream* out) {
    *out << match.what;
}

class WholeMatchTest : public testing::TestWithParam<WholeMatch> {};

TEST_P(WholeMatchTest, EndsWithEveryPlaceByTheRecordAndEveryRollProvedByTheRevealedSeed) {
    int timeouts = 0;
    for (unsigned matchSeed = 1; matchSeed <= 4; ++matchSeed) {
        SCOPED_TRACE("match " + std::to_string(matchSeed));
        std::mt19937 random(matchSeed);
        Referee referee(Match(GetParam().mode, GetParam().seats), [&](std::span<std::uint8_t> bytes) {
            for (std::uint8_t& byte : bytes) {
                byte = static_cast<std::uint8_t>(random());
            }
        });
        const rules::Sha256Digest published = referee.Commitment();
        for (const Referee::Seat& seat : GetParam().seats) {
            if (!seat.computer) {
                const std::vector<std::uint8_t> nonce(16, static_cast<std::uint8_t>(seat.actor));
                EXPECT_FALSE(referee.TakeNonce(seat.actor, nonce).refused);
            }
        }
        ReplayingClient client(referee.Board());
        client.Take(referee.Start(kStart));
        const PlayedMatch played = PlayToTheEnd(referee, client, random);
        timeouts += played.timeouts;

        ASSERT_TRUE(referee.Outcome()) << "no end after " << played.turns << " turns";
        const Referee::Result& result = *referee.Outcome();
        EXPECT_EQ(client.Result(), result) << "the result is announced";
        std::vector<int> places = result.places;
        std::sort(places.begin(), places.end());
        EXPECT_EQ(std::adjacent_find(places.begin(), places.end()), places.end()) << "a seat placed twice";
        if (!result.stalemate) {
            std::vector<int> everySeat(GetParam().seats.size());
            std::iota(everySeat.begin(), everySeat.end(), 0);
            EXPECT_EQ(places, everySeat) << "the places are a permutation of the seats";
        }

        const rules::DiceEvidence& evidence = referee.Evidence();
        ASSERT_TRUE(client.Seed());
        EXPECT_EQ(evidence.seed, *client.Seed());
        EXPECT_EQ(evidence.commitment, published);
        EXPECT_EQ(evidence.nonces.size(), static_cast<std::size_t>(std::count_if(
                                              GetParam().seats.begin(), GetParam().seats.end(),
                                              [](const Referee::Seat& seat) { return !seat.computer; })));
        const rules::DiceVerdict verdict = rules::VerifyDice(evidence);
        EXPECT_TRUE(verdict.Passed()) << verdict.reason;
        std::vector<int> provedValues;
        for (const rules::DiceRoll& roll : evidence.rolls) {
            provedValues.push_back(roll.value);
        }
        EXPECT_EQ(client.RollsSeen(), provedValues) << "every announced roll is one the seed proves";
        const bool computersSeated = std::any_of(GetParam().seats.begin(), GetParam().seats.end(),
                                                 [](const Referee::Seat& seat) { return seat.computer; });
        EXPECT_EQ(std::any_of(
                      evidence.rolls.begin(), evidence.rolls.end(),
                      [](const rules::DiceRoll& roll) { return roll.stream == rules::DiceStream::Computer; }),
                  computersSeated)
            << "computer seats roll from their own stream";
    }
    EXPECT_GT(timeouts, 0) << "some stalls were ended by the clock";
}

INSTANTIATE_TEST_SUITE_P(
    EveryMode, WholeMatchTest,
    testing::Values(WholeMatch{Mode::Classic, {Human("ann", 1), Computer("c1_BOT")}, "ClassicTwo"},
                    WholeMatch{Mode::Master, {Human("ann", 1), Computer("c1_BOT")}, "MasterTwo"},
                    WholeMatch{Mode::Quick, {Human("ann", 1), Computer("c1_BOT")}, "QuickTwo"},
                    WholeMatch{Mode::Classic,
                               {Human("ann", 1), Computer("c1_BOT"), Human("bob", 3), Computer("c3_BOT")},
                               "ClassicFour"},
                    WholeMatch{Mode::Master,
                               {Human("ann", 1), Computer("c1_BOT"), Human("bob", 3), Computer("c3_BOT")},
                               "MasterFour"},
                    WholeMatch{Mode::Quick,
                               {Human("ann", 2), Human("bob", 5), Human("cid", 7), Human("dee", 9)},
                               "QuickFourHumans"}),
    [](const testing::TestParamInfo<WholeMatch>& info) { return std::string(info.param.what); });

// ---- refusals

// Two humans, ann (actor 1) at seat 0 with the first turn, bob (actor 2) at seat 1.
Referee TwoHumans() {
    return Referee(Match(Mode::Classic, {Human("ann", 1), Human("bob", 2)}), Bytes({0}));
}

struct RefusedRequest {
    const char* what;
    std::function<void(Referee&)> before;
    std::function<Referee::Answer(Referee&)> request;
    Refusal reason;
};

const std::vector<std::uint8_t> kNonce(16, 0x42);

TEST(MatchRefereeTest, RefusesWhatTheTurnDoesNotAllowAndChangesNothing) {
    const auto nothing = [](Referee&) {};
    const auto six = [](Referee& r) { r.RollSuperDice(1, 6, kStart); };
    const std::vector<RefusedRequest> cases{
        {"a roll out of turn", nothing, [](Referee& r) { return r.RequestRoll(2, kStart); },
         Refusal::NotYourTurn},
        {"a second roll", six, [](Referee& r) { return r.RequestRoll(1, kStart); }, Refusal::RollNotDue},
        {"a second super dice", six, [](Referee& r) { return r.RollSuperDice(1, 6, kStart); },
         Refusal::RollNotDue},
        {"a move before the roll", nothing, [](Referee& r) { return r.Move(1, 0, 0, 6, kStart); },
         Refusal::MoveNotDue},
        {"a move of another seat's pawn", six, [](Referee& r) { return r.Move(1, 1, 0, 6, kStart); },
         Refusal::NotYourPawn},
        {"a move by other steps than the roll", six, [](Referee& r) { return r.Move(1, 0, 0, 5, kStart); },
         Refusal::WrongSteps},
        {"a pawn in the yard moved by a 3",
         [](Referee& r) {
             r.RollSuperDice(1, 6, kStart);
             r.Move(1, 0, 0, 6, kStart);
             r.RollSuperDice(1, 3, kStart);
         },
         [](Referee& r) { return r.Move(1, 0, 1, 3, kStart); }, Refusal::MoveNotAllowed},
        {"a pawn the seat does not have", six, [](Referee& r) { return r.Move(1, 0, 4, 6, kStart); },
         Refusal::MoveNotAllowed},
        {"a turn end for another turn", nothing, [](Referee& r) { return r.EndTurn(1, 2, kStart); },
         Refusal::WrongTurn},
        {"a turn end from another seat", nothing, [](Referee& r) { return r.EndTurn(2, 1, kStart); },
         Refusal::NotYourTurn},
        {"a nonce after the first roll", [](Referee& r) { r.RequestRoll(1, kStart); },
         [](Referee& r) { return r.TakeNonce(2, kNonce); }, Refusal::NonceRefused},
        {"a second nonce", [](Referee& r) { r.TakeNonce(1, kNonce); },
         [](Referee& r) { return r.TakeNonce(1, kNonce); }, Refusal::NonceRefused},
        {"a super dice of 7", nothing, [](Referee& r) { return r.RollSuperDice(1, 7, kStart); },
         Refusal::BadValue},
        {"a roll from a member without a seat", nothing, [](Referee& r) { return r.RequestRoll(9, kStart); },
         Refusal::NotASeat},
        {"a digest for a turn not begun", nothing,
         [](Referee& r) { return r.CheckDigest(1, 2, 1, rules::BoardDigest(r.Board())); },
         Refusal::WrongTurn},
    };
    for (const RefusedRequest& refused : cases) {
        SCOPED_TRACE(refused.what);
        Referee referee = TwoHumans();
        referee.Start(kStart);
        refused.before(referee);
        const rules::MatchState board = referee.Board();
        const rules::DiceEvidence evidence = referee.Evidence();
        const int turn = referee.TurnNumber();

        const Referee::Answer answer = refused.request(referee);
        ASSERT_TRUE(answer.refused);
        EXPECT_EQ(answer.refused->reason, refused.reason) << answer.refused->detail;
        EXPECT_TRUE(answer.announcements.empty()) << "a refusal goes to the sender alone";
        EXPECT_EQ(referee.Board(), board);
        EXPECT_EQ(referee.TurnNumber(), turn);
        EXPECT_EQ(referee.Evidence().rolls, evidence.rolls);
        EXPECT_EQ(referee.Evidence().nonces, evidence.nonces);
    }
}

TEST(MatchRefereeTest, AfterTheEndNothingIsTaken) {
    std::mt19937 random(7);
    Referee referee(Match(Mode::Quick, {Human("ann", 1), Human("bob", 2)}), CountingBytes());
    ReplayingClient client(referee.Board());
    client.Take(referee.Start(kStart));
    PlayToTheEnd(referee, client, random);
    ASSERT_TRUE(referee.Outcome());
    const rules::MatchState board = referee.Board();
    const int turn = referee.TurnNumber();

    const Referee::Time later = kStart + 24h;
    for (const Referee::Answer& answer :
         {referee.RequestRoll(1, later), referee.RequestRoll(2, later), referee.RollSuperDice(1, 6, later),
          referee.Move(1, 0, 0, 6, later), referee.Move(2, 1, 0, 6, later), referee.EndTurn(1, turn, later),
          referee.EndTurn(2, turn, later), referee.TakeNonce(1, kNonce)}) {
        ASSERT_TRUE(answer.refused);
        EXPECT_EQ(answer.refused->reason, Refusal::MatchOver);
        EXPECT_TRUE(answer.announcements.empty());
    }
    EXPECT_TRUE(referee.Advance(later).announcements.empty());
    EXPECT_EQ(referee.NextDue(), std::nullopt);
    EXPECT_EQ(referee.Board(), board);
}

TEST(MatchRefereeTest, NoResultBeforeTheMovesArePlayed) {
    Referee referee = TwoHumans();
    referee.Start(kStart);
    // Both seats end turn after turn: the clock of a match nobody plays runs, the match does not end.
    for (int turn = 1; turn <= 50; ++turn) {
        const int actor = referee.Board().current == 0 ? 1 : 2;
        ASSERT_FALSE(referee.EndTurn(actor, turn, kStart).refused);
    }
    EXPECT_FALSE(referee.Outcome());
    EXPECT_TRUE(referee.Evidence().rolls.empty());
}

// ---- clocks

TEST(MatchRefereeTest, AStalledTurnEndsExactlyAtItsDeadlineAndNotBefore) {
    Referee referee = TwoHumans();
    referee.Start(kStart);
    EXPECT_TRUE(referee.Advance(kStart + kDeadline - 1ms).announcements.empty());
    EXPECT_EQ(referee.TurnNumber(), 1);

    const std::vector<Referee::RoomEvent> ended = Events(referee.Advance(kStart + kDeadline));
    EXPECT_EQ(ended, (std::vector<Referee::RoomEvent>{{172, "1;0", Referee::kServerActor, true}}));
    EXPECT_EQ(referee.Board().current, 1);
    EXPECT_EQ(referee.TurnNumber(), 2);

    // The next turn's clock starts at the deadline, not at the late call.
    EXPECT_TRUE(referee.Advance(kStart + 2 * kDeadline - 1ms).announcements.empty());
    EXPECT_EQ(Events(referee.Advance(kStart + 2 * kDeadline)),
              (std::vector<Referee::RoomEvent>{{172, "2;1", Referee::kServerActor, true}}));
}

TEST(MatchRefereeTest, ARollGivesAFullTurnToMoveAndAMoveNotMadeIsLost) {
    Referee referee = TwoHumans();
    referee.Start(kStart);
    const Referee::Time rolled = kStart + 10s;
    EXPECT_EQ(Events(referee.RollSuperDice(1, 6, rolled)),
              (std::vector<Referee::RoomEvent>{{50, "6;0", 1, true}}));
    EXPECT_TRUE(referee.Advance(rolled + kDeadline - 1ms).announcements.empty());
    EXPECT_EQ(Events(referee.Advance(rolled + kDeadline)),
              (std::vector<Referee::RoomEvent>{{172, "1;0", Referee::kServerActor, true}}));
    EXPECT_EQ(referee.Board().Pawn(0, 0).position, rules::kYard) << "no move is made for the seat";
    EXPECT_EQ(referee.Board().current, 1);
}

// A super dice is paid before the referee takes it: a roll is due only to the seat whose turn it is, until
// it has rolled.
TEST(MatchRefereeTest, ARollIsDueOnlyToTheCurrentSeatBeforeItsRoll) {
    Referee referee = TwoHumans();
    EXPECT_FALSE(referee.RollDue(1)) << "before the first turn";
    referee.Start(kStart);
    EXPECT_TRUE(referee.RollDue(1));
    EXPECT_FALSE(referee.RollDue(2));
    EXPECT_FALSE(referee.RollDue(7)) << "no seat";
    referee.RollSuperDice(1, 6, kStart);
    EXPECT_FALSE(referee.RollDue(1)) << "a move is owed";
}

TEST(MatchRefereeTest, ALateRequestFindsItsTurnEnded) {
    Referee referee = TwoHumans();
    referee.Start(kStart);
    const Referee::Answer answer = referee.RequestRoll(1, kStart + kDeadline);
    ASSERT_TRUE(answer.refused);
    EXPECT_EQ(answer.refused->reason, Refusal::NotYourTurn);
    EXPECT_EQ(Events(answer), (std::vector<Referee::RoomEvent>{{172, "1;0", Referee::kServerActor, true}}))
        << "the turn end the clock made still goes to the room";
    EXPECT_TRUE(referee.Evidence().rolls.empty());
}

TEST(MatchRefereeTest, AComputerSeatRollsAtThePublishedDelay) {
    Referee referee(Match(Mode::Classic, {Computer("c0_BOT"), Human("ann", 1)}), CountingBytes());
    ASSERT_EQ(referee.FirstSeat(), 0) << "byte 0 draws seat 0";
    const std::string text = referee.DelaysText();
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), Referee::kComputerDelayCount - 1);
    std::vector<Referee::Milliseconds> delays;
    std::stringstream entries(text);
    for (std::string entry; std::getline(entries, entry, ',');) {
        delays.emplace_back(std::llround(std::stod(entry) * 1000));
        EXPECT_GE(delays.back(), 2000ms) << entry;
        EXPECT_LE(delays.back(), 2500ms) << entry;
    }
    EXPECT_NE(delays[1], delays[2]);

    // The first roll waits entry 1, as every client counts the entries.
    referee.Start(kStart);
    EXPECT_TRUE(referee.Advance(kStart + delays[1] - 1ms).announcements.empty());
    const std::vector<Referee::RoomEvent> rolled = Events(referee.Advance(kStart + delays[1]));
    ASSERT_FALSE(rolled.empty());
    EXPECT_EQ(rolled[0].code, 50);
    EXPECT_EQ(rolled[0].sender, Referee::kServerActor);
    EXPECT_EQ(Fields(rolled[0].content)[1], 0);
    EXPECT_EQ(referee.Evidence().rolls.at(0).stream, rules::DiceStream::Computer);
}

TEST(MatchRefereeTest, TheFirstSeatIsDrawnWithoutBias) {
    // For three seats a byte of 255 falls in the incomplete last run and is drawn again.
    const auto seats = std::vector<Referee::Seat>{Human("ann", 1), Human("bob", 2), Human("cid", 3)};
    EXPECT_EQ(Referee(Match(Mode::Classic, seats), Bytes({255, 4})).FirstSeat(), 1);
    EXPECT_EQ(Referee(Match(Mode::Classic, seats), Bytes({254})).FirstSeat(), 2);
}

// ---- super dice

// On the wire a super dice looks like a drawn roll: the referee keeps where each came among the rolls, so
// that a client can read every other roll from the seed.
TEST(MatchRefereeTest, ASuperDiceIsListedByItsPlaceAmongTheRollsAndTakesNoIndex) {
    Referee referee = TwoHumans();
    referee.Start(kStart);
    ASSERT_FALSE(referee.RequestRoll(1, kStart).refused);
    const int drawn = referee.Evidence().rolls.back().value;
    if (drawn == rules::kDiceFaces) {
        ASSERT_FALSE(referee.Move(1, 0, 0, drawn, kStart).refused);  // a six rolls again
    } else {
        ASSERT_FALSE(referee.EndTurn(1, 1, kStart).refused);
    }
    const int roller = referee.RollDue(1) ? 1 : 2;
    ASSERT_FALSE(referee.RollSuperDice(roller, 6, kStart).refused);
    EXPECT_TRUE(referee.RollSuperDice(roller, 6, kStart).refused) << "a refused one is not listed";

    referee.Leave(roller == 1 ? 2 : 1, kStart + 1s);
    ASSERT_TRUE(referee.Outcome());
    EXPECT_EQ(referee.SuperDiceOrdinals(), std::vector<std::uint32_t>{2});
    EXPECT_EQ(referee.Evidence().rolls.size(), 1u) << "the super dice took no index";
    EXPECT_TRUE(rules::VerifyDice(referee.Evidence()).Passed());
}

// ---- leavers

TEST(MatchRefereeTest, ALeaverHoldingTheTurnPassesItOnAndIsSkippedAfter) {
    Referee referee(Match(Mode::Classic, {Human("ann", 1), Human("bob", 2), Human("cid", 3)}), Bytes({0}));
    referee.Start(kStart);
    referee.RollSuperDice(1, 6, kStart);
    referee.Move(1, 0, 0, 6, kStart);

    const Referee::Answer left = referee.Leave(1, kStart + 1s);
    EXPECT_EQ(Events(left), (std::vector<Referee::RoomEvent>{{172, "1;0", Referee::kServerActor, true}}));
    EXPECT_EQ(referee.Board().Pawn(0, 0).position, rules::kYard) << "a leaver's pawns go back to the yard";
    EXPECT_FALSE(referee.Board().Seat(0).playing);
    EXPECT_EQ(referee.Board().current, 1);
    ASSERT_FALSE(referee.EndTurn(2, 2, kStart + 2s).refused);
    ASSERT_FALSE(referee.EndTurn(3, 3, kStart + 3s).refused);
    EXPECT_EQ(referee.Board().current, 1) << "the leaver's seat is skipped";
    EXPECT_EQ(referee.RequestRoll(1, kStart + 4s).refused->reason, Refusal::NotYourTurn);
    EXPECT_FALSE(referee.Outcome());
}

TEST(MatchRefereeTest, TheLastSeatPlayingTakesTheNextPlaceAndTheLeaverNone) {
    Referee referee = TwoHumans();
    referee.Start(kStart);
    const Referee::Answer left = referee.Leave(2, kStart + 1s);
    const Referee::Result first{{0}, false};
    EXPECT_EQ(referee.Outcome(), first);
    ASSERT_EQ(left.announcements.size(), 2u);
    EXPECT_EQ(std::get<Referee::Result>(left.announcements[0]), first);
    EXPECT_EQ(std::get<Referee::SeedRevealed>(left.announcements[1]).seed, referee.Evidence().seed);
    EXPECT_TRUE(rules::VerifyDice(referee.Evidence()).Passed());
}

// ---- digests

TEST(MatchRefereeTest, ADigestThatDiffersNamesTheClient) {
    Referee referee = TwoHumans();
    referee.Start(kStart);
    const int first = rules::BoardDigest(referee.Board());
    referee.RollSuperDice(1, 6, kStart);
    referee.Move(1, 0, 0, 6, kStart);
    referee.RollSuperDice(1, 2, kStart);
    referee.Move(1, 0, 0, 2, kStart);
    referee.EndTurn(1, 1, kStart);

    // A client still behind checks turn 1 against turn 1's board.
    EXPECT_FALSE(referee.CheckDigest(2, 1, 0, first).refused);
    const Referee::Answer differs = referee.CheckDigest(2, 2, 1, first);
    ASSERT_TRUE(differs.refused);
    EXPECT_EQ(differs.refused->reason, Refusal::BoardDiffers);
    EXPECT_NE(differs.refused->detail.find("seat 1"), std::string::npos) << differs.refused->detail;
    EXPECT_FALSE(referee.CheckDigest(1, 2, 1, rules::BoardDigest(referee.Board())).refused);
}

TEST(MatchRefereeTest, RefusesASetupThatIsNoMatch) {
    const auto make = [](std::vector<Referee::Seat> seats) {
        return Referee(Match(Mode::Classic, std::move(seats)), Bytes({}));
    };
    EXPECT_THROW(make({Human("ann", 1)}), std::invalid_argument);
    EXPECT_THROW(make({Human("ann", 1), Human("bob", 1)}), std::invalid_argument);
    EXPECT_THROW(make({Human("ann", 1), Human("bob", Referee::kServerActor)}), std::invalid_argument);
    EXPECT_THROW(make({Human("ann", 1), Computer("")}), std::invalid_argument);
}

}  // namespace
}  // namespace tiravel::server
