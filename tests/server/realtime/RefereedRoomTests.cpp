/*
 * Plays whole matches against a running server and checks what the room, the match record and the
 * coin ledger say about them. A SeatClient signs in on the backend connection, uses the token from
 * there to connect on the realtime one, and mirrors the match on its own rules board. That board
 * decides what it raises next, so a refused event means that client and server have drifted apart.
 * Pushes are read in order from one stream per client, and a helper that waits for one of them
 * discards those before it, so the order of the waits in a test matters.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "rules/DiceProof.h"
#include "rules/Rules.h"
#include "server/realtime/MatchReplay.h"
#include "server/realtime/RealtimeJson.h"
#include "tests/server/ServerFixture.h"
#include "wire/WireNames.h"

namespace tiravel::server::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The matches' clock runs this much faster than real time: a 23 s turn step lasts 0.575 s, a computer's
// 2 s thought 50 ms, so that a whole match against a computer takes seconds.
constexpr double kClockRate = 40.0;

// Cuts at each semicolon and keeps empty pieces: "50;3;1" gives three parts, "7;" gives "7" and
// "", and an empty text gives one empty part, so the result is never empty.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find(';', begin)) != std::string::npos; begin = end + 1) {
        parts.push_back(text.substr(begin, end - begin));
    }
    parts.push_back(text.substr(begin));
    return parts;
}

// Event contents are numbers joined by semicolons, so "6;1" becomes 6 and 1. Content that is not a
// string, or a piece that does not start with a number, throws and so fails the test.
std::vector<int> Numbers(const json& content) {
    std::vector<int> numbers;
    for (const std::string& part : Split(content.get<std::string>())) {
        numbers.push_back(std::stoi(part));
    }
    return numbers;
}

// The push name is tested first because replies have no "data" to look into; the && keeps the
// const lookup from reaching for a missing key.
bool IsEvent(const json& message, int code) {
    return message.value("push", "") == "event" && message["data"]["code"] == code;
}

// A signed-in guest with a realtime connection, which plays its seat the way the game's client does:
// it asks for its rolls, moves the first pawn the rules allow, ends its turns and sends its digests, and
// keeps its own board from the room's events.
class SeatClient {
  public:
    // Signing in again with the same customId gives the same player, which is how the tests below
    // come back after a lost connection. The order is fixed: the id comes from the sign-in, the
    // token from the signed-in backend, and connect needs both.
    SeatClient(std::uint16_t port, const std::string& customId) : backend(port, "/backend") {
        id = ServerFixture::SignInGuest(backend, customId);
        const std::string token =
            backend.Ok("getRealtimeToken", {{"appId", ServerFixture::kRealtimeAppId}})["token"];
        realtime.emplace(port, "/realtime");
        connected = realtime->Ok("connect", {{"appId", ServerFixture::kRealtimeAppId},
                                             {"gameVersion", "1.4"},
                                             {"userId", id},
                                             {"auth", {{"username", id}, {"Token", token}}}});
    }

    // Events are paced within the connection's allowance (a bucket, kept a little below the server's), as the
    // game's client paces them.
    void Raise(int code, const json& content) {
        // A seat rebuilding its board runs the same turn code as a playing one; stopping here
        // keeps that code silent and spends none of the allowance.
        if (replaying) {
            return;
        }
        using Seconds = std::chrono::duration<double>;
        // One event a second and one of burst under the server's figures, so that small timing
        // differences between the two buckets do not get an event refused.
        constexpr double kPerSecond = wire::kEventsPerSecond - 1.0;
        const auto now = std::chrono::steady_clock::now();
        // The bucket gains kPerSecond for each second since the last refill, up to its cap, so a
        // long pause earns no more than one burst.
        allowance =
            std::min(wire::kEventBurst - 1.0, allowance + Seconds(now - refilled).count() * kPerSecond);
        refilled = now;
        // Sleeps just long enough for one whole event: with 0.25 left, the wait is 0.75 /
        // kPerSecond seconds. Moving `refilled` past the sleep keeps the slept time from being
        // credited again at the next call.
        if (allowance < 1.0) {
            std::this_thread::sleep_for(Seconds((1.0 - allowance) / kPerSecond));
            refilled = std::chrono::steady_clock::now();
            allowance = 1.0;
        }
        allowance -= 1.0;
        // Nothing waits for an answer here. A refusal comes later as an eventRefused push, which
        // PlayOn collects or a test looks for itself.
        realtime->SendText(
            json{{"id", nextId++}, {"op", "raiseEvent"}, {"args", {{"code", code}, {"content", content}}}}
                .dump());
    }

    std::int64_t LedgerCoins() {
        const json ledger = backend.Ok("getLedger");
        for (const json& row : ledger["rows"]) {
            if (row["key"] == "Coins") {
                return row["balance"].get<std::int64_t>();
            }
        }
        // No balance is negative in these tests, so -1 marks a ledger without a Coins row and
        // fails a comparison with a real balance.
        return -1;
    }
    // The balance as the player's data shows it, a decimal string, to be held against the ledger's
    // own row in LedgerCoins.
    std::int64_t Coins() {
        return std::stoll(backend.Ok("getUserData")["data"]["Coins"]["value"].get<std::string>());
    }

    // Waits for the server's start: its properties, then `startEvent`; sends the nonce and the ready.
    void AwaitStart(int startEvent) {
        // Only properties sent by sender 0, the server, are taken, and a later set replaces an
        // earlier one. Everything else that comes before the start event is dropped.
        while (const std::optional<json> message = realtime->Receive()) {
            if (message->value("push", "") == "roomPropertiesChanged" && (*message)["data"]["sender"] == 0) {
                properties = (*message)["data"]["properties"];
            }
            if (IsEvent(*message, startEvent)) {
                ASSERT_EQ((*message)["data"]["sender"], 0);
                break;
            }
        }
        ASSERT_TRUE(properties.contains("sd")) << "the server publishes the seats before the start";
        seats = Split(properties["sd"]);
        // The position in "sd" is the seat number used in every event. If the id were missing,
        // this would be seats.size(), a seat that never comes to move.
        mySeat = static_cast<int>(std::find(seats.begin(), seats.end(), id) - seats.begin());
        Raise(182, nonce);
        Raise(179, nullptr);
    }

    // Follows the match to its result, playing this seat; returns the matchResult push.
    json PlayToTheEnd(const std::string& mode) {
        // The board must stand before the first BeginTurn, which may already raise the digest and
        // the roll request if this seat moves first.
        SetUpBoard(mode);
        BeginTurn();
        return PlayOn();
    }

    // Back in the match after a lost connection (the reply of rejoinMatch): the board is rebuilt from the
    // record without a word to the room, then the seat plays on from its next turn to the result.
    json ResumeToTheEnd(const json& rejoined, const std::string& mode) {
        // Meant for a client that has not played yet: SetUpBoard makes a new board but leaves the
        // turn number and the roll counters as they are, and those must start from zero to match
        // the record.
        properties = rejoined["record"]["properties"];
        seats = Split(properties["sd"]);
        mySeat = static_cast<int>(std::find(seats.begin(), seats.end(), id) - seats.begin());
        SetUpBoard(mode);
        replaying = true;
        BeginTurn();
        // Recorded events go through the same Follow as live ones, so the turn number, the dice
        // evidence and the board all end where the record ends.
        for (const json& event : rejoined["record"]["events"]) {
            Follow(event);
        }
        // From here on the seat answers for itself again. A request the replay suppressed is not
        // made up for, so a turn of its own already open at the record's end goes on with what the
        // server sends.
        replaying = false;
        return PlayOn();
    }

    WebSocketTestClient backend;
    std::string id;
    std::optional<WebSocketTestClient> realtime;
    json connected;  // the reply to connect
    json properties = json::object();
    std::vector<std::string> seats;
    int mySeat = -1;
    std::string nonce = "00112233445566778899aabbccddeeff";
    std::vector<json> refusals;
    std::vector<json> otherPushes;  // what came beside the events, refusals and the result
    rules::DiceEvidence dice;
    // The next index within each dice stream, by DiceStream value. Humans and computers count
    // separately, so a computer's roll does not shift the index of a human's.
    std::array<std::uint32_t, 2> rollIndex{};

  private:
    void SetUpBoard(const std::string& mode) {
        std::array<int, 4> places{};
        std::array<bool, 4> computers{};
        // With two seats, seat 1 is put on place 2, opposite place 0, instead of beside it. With
        // more seats, each takes the place of its own number.
        const std::array<int, 4> facing{0, 2, 1, 3};
        for (std::size_t seat = 0; seat < seats.size(); ++seat) {
            places[seat] = seats.size() == 2 ? facing[seat] : static_cast<int>(seat);
            computers[seat] = seats[seat].starts_with("_BOT");
        }
        // The spans cover just the seats in use, although the arrays have room for four. "fp" is
        // the seat that moves first, and it must come from the server's properties or the turns
        // would run out of step from the start.
        board = rules::NewMatch({mode == "Quick" ? rules::Mode::Quick : rules::Mode::Classic,
                                 std::span<const int>(places.data(), seats.size()),
                                 std::span<const bool>(computers.data(), seats.size()),
                                 properties["fp"].get<int>(),
                                 {},
                                 {}});
    }

    json PlayOn() {
        // Returns at the result without reading further, so a matchSettled or a chat that follows
        // is still there for the test to wait for.
        while (const std::optional<json> message = realtime->Receive()) {
            const std::string push = message->value("push", "");
            if (push == "matchResult") {
                return (*message)["data"];
            }
            if (push == "eventRefused") {
                refusals.push_back((*message)["data"]);
            } else if (push == "event") {
                Follow((*message)["data"]);
            } else if (!push.empty()) {
                otherPushes.push_back(*message);
            }
        }
        ADD_FAILURE() << "no result came";
        return nullptr;
    }

    // Applies an event without looking at its sender, since the server may act for any seat. A
    // seat's own 51 and 172 are applied when it raises them, so hearing them back as well would
    // apply them twice.
    void Follow(const json& event) {
        const int code = event["code"];
        if (code == 50) {
            // A roll reads "value;seat": "6;1" is a six thrown by seat 1. It is noted as evidence
            // before it is played, with the next index of its stream.
            const std::vector<int> roll = Numbers(event["content"]);
            const auto stream =
                computersSeat(roll[1]) ? rules::DiceStream::Computer : rules::DiceStream::Human;
            dice.rolls.push_back({stream, rollIndex[static_cast<std::size_t>(stream)]++, roll[0]});
            Rolled(roll[1], roll[0]);
        } else if (code == 51) {
            // A move reads "pawn;seat;value". The seat in the middle is not needed, as the board
            // knows whose turn it is.
            const std::vector<int> move = Numbers(event["content"]);
            rules::ApplyMove(board, move[0], move[2]);
        } else if (code == 172) {
            PassTurn();
        }
    }

    bool computersSeat(int seat) const { return seats[static_cast<std::size_t>(seat)].starts_with("_BOT"); }

    void Rolled(int seat, int value) {
        // Every seat's roll has to be put to the board, not just this one's, because the move or
        // turn end that follows is applied on top of it.
        const rules::RollResult result = rules::Roll(board, value);
        // Replaying, the seat's own move and turn end come from the record like everyone's.
        if (seat != mySeat || replaying) {
            return;
        }
        // With nothing to choose there is no move to send, and the turn is ended at once.
        if (result.outcome != rules::RollOutcome::Choose) {
            EndMyTurn();
            return;
        }
        // Any movable pawn would do; taking the first makes the choice depend on the board and
        // roll alone.
        const int pawn = result.movable.List().front();
        Raise(51, std::to_string(pawn) + ";" + std::to_string(seat) + ";" + std::to_string(value));
        // The client's own copy is moved right after the event is raised, and what the rules say
        // comes next decides the request: another roll asks again under the same turn number, a
        // turn's end sends 172.
        switch (rules::ApplyMove(board, pawn, value).after) {
            case rules::AfterMove::AnotherRoll:
                Raise(181, turn);
                break;
            case rules::AfterMove::TurnEnds:
                EndMyTurn();
                break;
            default:
                break;  // a finish: the server ends the turn or the match
        }
    }

    void EndMyTurn() {
        // Raised before PassTurn, which goes on to BeginTurn and increments `turn`. The other way
        // round, ending turn 1 would be announced as the end of turn 2.
        Raise(172, std::to_string(turn) + ";" + std::to_string(mySeat));
        PassTurn();
    }

    void PassTurn() {
        rules::PassTurn(board);
        BeginTurn();
    }

    void BeginTurn() {
        // The number goes from 0 to 1 at the first call and grows by one with each turn of any
        // seat, so all clients and the server count alike.
        ++turn;
        rules::BeginTurn(board, board.current);
        // On a stalemated board no roll is asked for; the seat just waits for the result.
        if (board.current == mySeat && !rules::Stalemate(board)) {
            // The digest is taken after the rules have begun the turn and sent before the roll is
            // asked for, so it describes the board before this turn's dice. The content reads
            // "turn;seat;digest".
            Raise(180, std::to_string(turn) + ";" + std::to_string(mySeat) + ";" +
                           std::to_string(rules::BoardDigest(board)));
            Raise(181, turn);
        }
    }

    // Starts empty rather than full, so the first event may wait a moment for its share.
    double allowance = 0.0;
    std::chrono::steady_clock::time_point refilled = std::chrono::steady_clock::now();
    std::uint64_t nextId = 1;
    rules::MatchState board;
    int turn = 0;
    bool replaying = false;
};

// Drops messages until the event `code` comes; false when it does not.
bool AwaitEvent(SeatClient& client, int code) {
    // What is read on the way is gone for good, so a test that needs an earlier push has to look
    // for it before calling this.
    while (const std::optional<json> message = client.realtime->Receive()) {
        if (IsEvent(*message, code)) {
            return true;
        }
    }
    return false;
}

class RefereedRoomTest : public ServerFixture {
  protected:
    // Reads the rate through the virtual ClockRate, so a fixture that wants another pace overrides
    // that alone.
    void Configure(ServerConfig& config) override { config.matchClockRate = ClockRate(); }
    virtual double ClockRate() const { return kClockRate; }

    SeatClient Guest(const std::string& customId) const { return SeatClient(Port(), customId); }

    // A private room of two for 500 a seat, started by its owner.
    void StartPrivateRoom(SeatClient& owner, SeatClient& guest, const std::string& code,
                          const std::string& mode = "Classic") {
        // The guest has to be in before the owner raises 171: the room holds four, so it is that
        // event and not a full table that starts the match, with whoever is there.
        owner.realtime->Ok("createRoom", {{"name", code},
                                          {"maxPlayers", 4},
                                          {"isVisible", false},
                                          {"customProperties", {{"pc", 500}, {"pm", mode}}}});
        guest.realtime->Ok("joinRoom", {{"name", code}});
        owner.Raise(171, nullptr);
    }
};

// What a restarted server reads of the match, its record and its secret, rebuilds the referee to the
// result the room announced: every input the events do not show was written with them.
void ExpectRecordRebuildsTheResult(MatchRecords& records, const json& result) {
    const std::string matchId = result["matchId"];
    const std::optional<RecordedMatch> record = records.Load(matchId);
    const std::optional<MatchSecret> secret = records.LoadSecret(matchId);
    ASSERT_TRUE(record && secret);
    // Kept in a named variable because `referee` below refers to an object it owns. On failure
    // ReplayMatch gives a text instead, which the assertion prints; gtest evaluates a streamed
    // message only when the check fails, so the std::get there does not throw on success.
    auto rebuilt = ReplayMatch(*record, *secret, MatchReferee::kTurnTime, MatchReferee::Time{});
    ASSERT_TRUE(std::holds_alternative<ResumedReferee>(rebuilt)) << std::get<std::string>(rebuilt);
    const MatchReferee& referee = *std::get<ResumedReferee>(rebuilt).referee;
    ASSERT_TRUE(referee.Outcome());
    // The referee places seat numbers while the result names players, so each seat is translated
    // through the record's start before comparing.
    json places = json::array();
    for (const int seat : referee.Outcome()->places) {
        places.push_back(record->start.seats[static_cast<std::size_t>(seat)].name);
    }
    EXPECT_EQ(places, result["places"]);
    EXPECT_EQ(rules::HexText(referee.Evidence().seed), result["seed"]);
}

// Plays one match through and checks it from three sides: the dice against the revealed seed, the
// record against the announced result, and the settled coins against ledger and player data.
TEST_P(RefereedRoomTest, AMatchAgainstAComputerIsPlayedToItsEndAndEveryBalanceIsTheLedgers) {
    SeatClient ann = Guest("ann");
    ann.realtime->Ok("joinOrCreateRoom", {{"expectedProperties", {{"m", "ClassicTwoPlayer500"}}},
                                          {"maxPlayers", 2},
                                          {"customProperties", {{"m", "ClassicTwoPlayer500"}, {"fp", 1}}}});
    ann.AwaitStart(174);
    EXPECT_EQ(ann.seats.size(), 2u);
    EXPECT_TRUE(std::find(ann.seats.begin(), ann.seats.end(), "_BOT0") != ann.seats.end())
        << "the computer takes the seat nobody came for";
    EXPECT_EQ(ann.Coins(), 1500) << "the server took the stake at the start";

    // Once this returns, matchResult has been read and matchSettled has not, which the wait for
    // the settlement further down relies on.
    const json result = ann.PlayToTheEnd("Classic");
    EXPECT_TRUE(ann.refusals.empty()) << ann.refusals.front().dump();
    ASSERT_EQ(result["places"].size(), 2u);
    EXPECT_FALSE(result["stalemate"].get<bool>());

    // Every roll the client saw follows the revealed seed, its nonce among those the rolls used.
    ann.dice.matchId = ann.properties["mi"];
    const auto commitment = rules::ParseHex(ann.properties["dc"].get<std::string>());
    const auto seed = rules::ParseHex(result["seed"].get<std::string>());
    ASSERT_TRUE(commitment && seed);
    std::copy(commitment->begin(), commitment->end(), ann.dice.commitment.begin());
    std::copy(seed->begin(), seed->end(), ann.dice.seed.begin());
    // One nonce for two seats: the computer contributes none.
    ASSERT_EQ(result["nonces"].size(), 1u);
    EXPECT_EQ(result["nonces"][0]["nonce"], ann.nonce);
    ann.dice.nonces.push_back({result["nonces"][0]["seat"], *rules::ParseHex(ann.nonce)});
    EXPECT_EQ(rules::VerifyDice(ann.dice).fault, rules::DiceFault::None);
    ExpectRecordRebuildsTheResult(Records(), result);

    const std::optional<json> settled = ann.realtime->NextPush("matchSettled");
    ASSERT_TRUE(settled);
    EXPECT_EQ((*settled)["data"]["state"], "settled");
    const std::int64_t coins = std::stoll((*settled)["data"]["values"]["Coins"].get<std::string>());
    EXPECT_EQ(coins, ann.LedgerCoins());
    EXPECT_EQ(coins, ann.Coins());
    // From 2000 coins the stake of 500 leaves 1500; a win adds twice the stake, 1500 + 1000 =
    // 2500, and a loss adds nothing.
    EXPECT_EQ(coins, result["places"][0] == ann.id ? 2500 : 1500) << "a win pays twice the stake";
}

// A clock slow enough that every step below comes before its deadline.
class UnhurriedRefereedRoomTest : public RefereedRoomTest {
  protected:
    // At this rate a 23 s turn step lasts 11.5 s, where the usual rate would leave 0.575 s.
    double ClockRate() const override { return 2.0; }
};

// Sends one wrong event after another, each followed by a wait for its refusal at the sender, and
// counts at the other player what got through.
TEST_P(UnhurriedRefereedRoomTest, ForgedOutOfTurnAndLateEventsAreRefusedToTheirSenderAlone) {
    SeatClient ann = Guest("ann");
    SeatClient ben = Guest("ben");
    StartPrivateRoom(ann, ben, "40404040");
    ann.AwaitStart(171);
    ben.AwaitStart(171);
    const int first = ann.properties["fp"];
    // Which of the two moves first is the server's choice, so the roles are taken from "fp" and
    // not from who made the room.
    SeatClient& mover = ann.mySeat == first ? ann : ben;
    SeatClient& waiter = ann.mySeat == first ? ben : ann;
    // The other's ready has come to each: the server has both, and the first turn is under way.
    ASSERT_TRUE(AwaitEvent(mover, 179));
    ASSERT_TRUE(AwaitEvent(waiter, 179));
    // The start events are the server's: a client's 173/174 reaches nobody.
    mover.Raise(174, nullptr);
    mover.Raise(173, nullptr);

    // Reads up to the refusal of `code` and returns its error, or "(none)" once nothing more
    // comes. On the way it also fails the test if a forged 173 or 174 was passed on.
    const auto refusalOf = [](SeatClient& client, int code) -> std::string {
        while (const std::optional<json> message = client.realtime->Receive(3s)) {
            EXPECT_FALSE(IsEvent(*message, 173) || IsEvent(*message, 174)) << message->dump();
            if (message->value("push", "") == "eventRefused" && (*message)["data"]["code"] == code) {
                return (*message)["data"]["error"];
            }
        }
        return "(none)";
    };
    waiter.Raise(51, "0;" + std::to_string(waiter.mySeat) + ";6");
    EXPECT_EQ(refusalOf(waiter, 51), "NotYourTurn");
    mover.Raise(50, "6;" + std::to_string(mover.mySeat));
    EXPECT_EQ(refusalOf(mover, 50), "InsufficientBalance") << "a super dice needs a SuperSix";
    // Two are granted straight into the ledger so that the same event, refused a moment ago, is
    // now paid for. One being left afterwards shows that the refused attempt cost nothing.
    Store().TransactEconomy(clock.NowMilliseconds(), [&](EconomyTransaction& transaction) {
        transaction.Add(LedgerRow{mover.id, "SuperSix", 2, "purchase", "grant-1"});
    });
    mover.Raise(50, "6;" + std::to_string(mover.mySeat));
    std::optional<json> superDice;
    while ((superDice = mover.realtime->Receive()) && !IsEvent(*superDice, 50)) {
    }
    ASSERT_TRUE(superDice) << "the roller hears its own super dice";
    EXPECT_EQ((*superDice)["data"]["content"], "6;" + std::to_string(mover.mySeat));
    EXPECT_NE((*superDice)["data"]["sender"], 0);
    EXPECT_EQ(mover.backend.Ok("getUserData")["data"]["SuperSix"]["value"], "1");

    // Turn 1 ends, then turn 2; a repeated end of turn 1 cannot end turn 3.
    mover.Raise(172, "1;" + std::to_string(mover.mySeat));
    // The waiter has read nothing since its own refusal, which came before the mover's first super
    // dice, so both attempts would be counted here had both been passed on.
    int rollsSeen = 0;
    std::optional<json> message;
    while ((message = waiter.realtime->Receive()) && !IsEvent(*message, 172)) {
        rollsSeen += IsEvent(*message, 50) ? 1 : 0;
    }
    ASSERT_TRUE(message);
    EXPECT_EQ(rollsSeen, 1) << "the paid super dice reached the other, the refused one did not";
    waiter.Raise(172, "2;" + std::to_string(waiter.mySeat));
    ASSERT_TRUE(AwaitEvent(mover, 172));
    // With two seats, turn 3 is the mover's again. The sender is therefore right and only the
    // number is old, which is why the error is WrongTurn and not NotYourTurn.
    mover.Raise(172, "1;" + std::to_string(mover.mySeat));
    EXPECT_EQ(refusalOf(mover, 172), "WrongTurn");
    EXPECT_EQ(ann.realtime->ErrorName("setRoomProperties", {{"properties", {{"fp", 0}}}}),
              "InvalidArguments");

    // The result lists the super dice, the match's first roll, so that nobody reads it from the seed.
    mover.realtime->Ok("leaveRoom");
    const std::optional<json> result = waiter.realtime->NextPush("matchResult");
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)["data"]["superDice"], json::array({1}));
}

// Neither client calls PlayToTheEnd, so no roll is ever requested and only the deadline can move
// the match on.
TEST_P(RefereedRoomTest, AStalledPlayersTurnIsEndedByTheServerAtItsDeadline) {
    SeatClient ann = Guest("ann");
    SeatClient ben = Guest("ben");
    StartPrivateRoom(ann, ben, "50505050");
    ann.AwaitStart(171);
    ben.AwaitStart(171);
    const int first = ann.properties["fp"];
    SeatClient& other = ann.mySeat == first ? ben : ann;
    // Nobody rolls: the first seat's turn ends with the server's 172 once its roll's deadline passed.
    const auto started = std::chrono::steady_clock::now();
    std::optional<json> turnEnd;
    while (const std::optional<json> message = other.realtime->Receive(5s)) {
        if (IsEvent(*message, 172)) {
            turnEnd = (*message)["data"];
            break;
        }
    }
    ASSERT_TRUE(turnEnd);
    EXPECT_EQ((*turnEnd)["sender"], 0);
    EXPECT_EQ((*turnEnd)["content"], "1;" + std::to_string(first));
    // The step is (20 + 3) s / 40 = 575 ms, so at least 525 ms must pass. The 50 ms allow for
    // `started` being read after the clients have handled the start.
    EXPECT_GE(std::chrono::steady_clock::now() - started, (20s + 3s) / kClockRate - 50ms);
}

TEST_P(RefereedRoomTest, ASeatThatCannotPayIsRemovedBeforeTheStartAndNobodyIsStaked) {
    SeatClient ann = Guest("ann");
    SeatClient ben = Guest("ben");
    // The pack brings Ben from 2000 to 1000 coins, under the stake of 2000 that Ann can just pay.
    ben.backend.Ok("buyPack", {{"pack", "chat"}, {"index", 0}, {"reference", "pack-1"}});
    ann.realtime->Ok("createRoom", {{"name", "60606060"},
                                    {"maxPlayers", 4},
                                    {"isVisible", false},
                                    {"customProperties", {{"pc", 2000}}}});
    ben.realtime->Ok("joinRoom", {{"name", "60606060"}});
    ann.Raise(171, nullptr);

    const std::optional<json> removed = ben.realtime->NextPush("removedFromRoom");
    ASSERT_TRUE(removed);
    EXPECT_EQ((*removed)["data"]["error"], "InsufficientBalance");
    EXPECT_TRUE(ben.realtime->NextPush("connectedToMaster"));
    EXPECT_TRUE(ann.realtime->NextPush("playerLeft"));
    EXPECT_EQ(ann.Coins(), 2000) << "the stakes are taken together or not at all";
    EXPECT_EQ(ben.Coins(), 1000);
    // The room is open again, and Ben outside it.
    ben.realtime->Ok("joinRoom", {{"name", "60606060"}});
}

TEST_P(RefereedRoomTest, AFullTableStartsWithoutComputersAndClosesToEveryoneElse) {
    SeatClient ann = Guest("ann");
    SeatClient ben = Guest("ben");
    const json table = {{"expectedProperties", {{"m", "QuickTwoPlayer500"}}},
                        {"maxPlayers", 2},
                        {"customProperties", {{"m", "QuickTwoPlayer500"}}}};
    // The name is kept because Cat has to ask for this very room later; asking by table properties
    // could give her another one.
    const std::string room = ann.realtime->Ok("joinOrCreateRoom", table)["room"]["name"];
    ben.realtime->Ok("joinOrCreateRoom", table);
    ann.AwaitStart(174);
    ben.AwaitStart(174);
    EXPECT_EQ(ann.seats.size(), 2u);
    EXPECT_EQ(ann.properties["sd"].get<std::string>().find("_BOT"), std::string::npos)
        << "nobody waits for computers";
    EXPECT_EQ(ann.properties["mi"], ben.properties["mi"]);
    EXPECT_EQ(ann.properties["dc"].get<std::string>().size(), 64u);
    EXPECT_EQ(ann.realtime->ErrorName("setRoomFlags", {{"isOpen", true}, {"isVisible", true}}),
              "InvalidArguments")
        << "a player cannot open a match under way";
    SeatClient cat = Guest("cat");
    EXPECT_EQ(cat.realtime->ErrorName("joinRoom", {{"name", room}}), "GameClosed");
}

TEST_P(RefereedRoomTest, WhenTheOtherPlayerLeavesTheOneLeftWinsAndIsPaidByTheRecord) {
    SeatClient ann = Guest("ann");
    SeatClient ben = Guest("ben");
    StartPrivateRoom(ann, ben, "70707070");
    ann.AwaitStart(171);
    ben.AwaitStart(171);
    ben.realtime->Ok("leaveRoom");
    const std::optional<json> result = ann.realtime->NextPush("matchResult");
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)["data"]["places"], json::array({ann.id})) << "a leaver takes no place";
    // A leave is an input to the match that no roll or move shows, so the rebuilt referee agrees
    // only if the record kept it.
    ExpectRecordRebuildsTheResult(Records(), (*result)["data"]);
    const std::optional<json> settled = ann.realtime->NextPush("matchSettled");
    ASSERT_TRUE(settled);
    // The winner's 1500 after the stake grows by 2 x 500; the leaver's stake is not returned.
    EXPECT_EQ((*settled)["data"]["values"]["Coins"], "2500");
    EXPECT_EQ(ann.LedgerCoins(), 2500);
    EXPECT_EQ(ben.Coins(), 1500);
}

bool HasPush(const std::vector<json>& pushes, const std::string& name, const std::string& player) {
    return std::any_of(pushes.begin(), pushes.end(), [&](const json& push) {
        return push["push"] == name && push["data"]["player"]["userId"] == player;
    });
}

TEST_P(RefereedRoomTest, ADroppedPlayerKeepsItsSeatAndRejoinsFromTheRecordToFinishTheMatchInIt) {
    SeatClient ann = Guest("ann");
    SeatClient ben = Guest("ben");
    StartPrivateRoom(ann, ben, "71717171", "Quick");
    ann.AwaitStart(171);
    ben.AwaitStart(171);
    const std::string matchId = ann.properties["mi"];
    json benResult;
    // Ben has to keep playing while this thread sleeps and reconnects. Until the join, `ben` and
    // `benResult` belong to his thread and must not be touched here.
    std::thread benPlays([&] { benResult = ben.PlayToTheEnd("Quick"); });
    ann.realtime.reset();  // the connection is lost, as a phone's in a tunnel
    // About a minute of the match's clock: Ann's steps time out while Ben plays.
    std::this_thread::sleep_for(1200ms);

    SeatClient back = Guest("ann");
    EXPECT_EQ(back.connected["match"], (json{{"room", "71717171"}, {"matchId", matchId}}));
    const json rejoined = back.realtime->Ok("rejoinMatch", {{"matchId", matchId}});
    EXPECT_EQ(rejoined["room"]["actorNumber"], 1) << "the seat keeps the actor number it had";
    const json& events = rejoined["record"]["events"];
    ASSERT_FALSE(events.empty());
    // Events are numbered from 1 without gaps, so a missing or repeated one shows at its index.
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i]["n"], i + 1);
    }
    // Asked again over the same connection (as a client told its board differs does), the record has grown
    // by what came meanwhile, and the seat plays on from it.
    const json repaired = back.realtime->Ok("rejoinMatch", {{"matchId", matchId}});
    EXPECT_GE(repaired["record"]["events"].size(), events.size());
    const json result = back.ResumeToTheEnd(repaired, "Quick");
    // Joined before anything Ben collected is read.
    benPlays.join();

    EXPECT_TRUE(back.refusals.empty())
        << "the rebuilt board is the server's: " << back.refusals.front().dump();
    EXPECT_EQ(result, benResult);
    // Ann finished the match in her seat: both take a place, unless the board stalemated first.
    if (!result["stalemate"].get<bool>()) {
        ASSERT_EQ(result["places"].size(), 2u);
        EXPECT_TRUE(result["places"][0] == ann.id || result["places"][1] == ann.id);
    }
    // The seed is known only from the result, so the earlier reply is searched for it afterwards.
    EXPECT_EQ(rejoined.dump().find(result["seed"].get<std::string>()), std::string::npos)
        << "the record of a running match holds no seed";
    ASSERT_TRUE(HasPush(ben.otherPushes, "playerAway", ann.id));
    EXPECT_EQ(std::count_if(ben.otherPushes.begin(), ben.otherPushes.end(),
                            [](const json& push) { return push["push"] == "playerReturned"; }),
              1)
        << "a repair over the same connection is no return";
    EXPECT_FALSE(HasPush(ben.otherPushes, "playerLeft", ann.id));
    // The search needs no check for the end, as the assertion on playerAway above has already
    // stopped the test if there is none.
    const auto away = std::find_if(ben.otherPushes.begin(), ben.otherPushes.end(),
                                   [](const json& push) { return push["push"] == "playerAway"; });
    EXPECT_EQ((*away)["data"]["seconds"], 60);
    const std::optional<json> settled = back.realtime->NextPush("matchSettled");
    ASSERT_TRUE(settled);
    EXPECT_EQ(std::stoll((*settled)["data"]["values"]["Coins"].get<std::string>()), back.LedgerCoins());
    // The record ends with the result; the room still carries what the players say afterwards.
    back.Raise(192, "gg");
    // Ben's reading stopped at the result, so the next event he gets is the chat.
    const std::optional<json> chat = ben.realtime->NextPush("event");
    ASSERT_TRUE(chat);
    EXPECT_EQ((*chat)["data"]["content"], "gg");
}

// Away seats leave after a second, not a minute.
class ShortAwayRefereedRoomTest : public RefereedRoomTest {
  protected:
    void Configure(ServerConfig& config) override {
        // The base call comes first to keep the fast match clock; only the allowance differs.
        RefereedRoomTest::Configure(config);
        config.awayAllowance = 1s;
    }
};

TEST_P(ShortAwayRefereedRoomTest, APlayerWhoDoesNotComeBackInTimeLeavesAndCannotRejoin) {
    SeatClient ann = Guest("ann");
    SeatClient ben = Guest("ben");
    StartPrivateRoom(ann, ben, "80808080");
    ann.AwaitStart(171);
    ben.AwaitStart(171);
    const std::string matchId = ann.properties["mi"];
    ann.realtime.reset();
    const auto dropped = std::chrono::steady_clock::now();

    // The three waits follow the order of the pushes: away, then left, then the result. Waiting
    // for a later one first would discard the earlier.
    const std::optional<json> away = ben.realtime->NextPush("playerAway");
    ASSERT_TRUE(away);
    EXPECT_EQ((*away)["data"]["player"]["userId"], ann.id);
    EXPECT_EQ((*away)["data"]["seconds"], 1);
    const std::optional<json> left = ben.realtime->NextPush("playerLeft");
    ASSERT_TRUE(left);
    // The allowance runs in real time even though the match's clock is 40 times faster; 100 ms are
    // left for `dropped` being read after the connection went.
    EXPECT_GE(std::chrono::steady_clock::now() - dropped, 1s - 100ms);
    const std::optional<json> result = ben.realtime->NextPush("matchResult");
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)["data"]["places"], json::array({ben.id})) << "the leaver took no place";

    SeatClient late = Guest("ann");
    EXPECT_FALSE(late.connected.contains("match"));
    EXPECT_EQ(late.realtime->ErrorName("rejoinMatch", {{"matchId", matchId}}), "NotInMatch");
}

// What a watcher heard of the match: the record it was given, then the live events, as the record keeps them.
// Its refusals go to `refusals`, the result to `result`.
json HeardEvents(const json& watched, WebSocketTestClient& watcher, json& result,
                 std::vector<json>& refusals) {
    json heard = json::array();
    for (const json& event : watched["record"]["events"]) {
        // Copies just the three fields a live event has. The record's own numbering would
        // otherwise make equal events differ.
        heard.push_back(
            {{"code", event["code"]}, {"content", event["content"]}, {"sender", event["sender"]}});
    }
    // Stops at the result, where the record ends too. If the messages run out first, `result`
    // stays as it was passed in.
    while (const std::optional<json> message = watcher.Receive()) {
        if (message->value("push", "") == "matchResult") {
            result = (*message)["data"];
            break;
        }
        if (message->value("push", "") == "event") {
            heard.push_back((*message)["data"]);
        }
        if (message->value("push", "") == "eventRefused") {
            refusals.push_back((*message)["data"]);
        }
    }
    return heard;
}

// Carl, the only friend of Ann here, watches a running match while both players play it on threads
// of their own; what he heard is then compared with the stored record, event by event.
TEST_P(RefereedRoomTest, AFriendWatchesFromTheRecordOnWithoutASeatAndNobodyElseCan) {
    SeatClient ann = Guest("ann");
    SeatClient ben = Guest("ben");
    SeatClient carl = Guest("carl");
    SeatClient dora = Guest("dora");
    carl.backend.Ok("addFriend", {{"playerId", ann.id}});
    StartPrivateRoom(ann, ben, "90909090", "Quick");
    ann.AwaitStart(171);
    ben.AwaitStart(171);
    json annResult;
    std::thread annPlays([&] { annResult = ann.PlayToTheEnd("Quick"); });
    std::thread benPlays([&] { ben.PlayToTheEnd("Quick"); });
    // 300 ms are 12 s of the match's clock, so that the record Carl is given already has some play
    // in it.
    std::this_thread::sleep_for(300ms);

    const json friends = carl.backend.Ok("getFriends")["friends"];
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends[0]["watchable"], true) << "a friend in a running match can be watched";
    EXPECT_EQ(dora.realtime->ErrorName("watchMatch", {{"userId", ann.id}}), "NotFriends");
    const json watched = carl.realtime->Ok("watchMatch", {{"userId", ann.id}});
    EXPECT_EQ(watched["room"]["actorNumber"], 0);
    EXPECT_EQ(watched["room"]["players"].size(), 2u) << "a watcher is no player";
    // Seven more and Carl make eight. They come as friends of Ben while Carl came through Ann, so
    // the ninth's refusal shows that the limit counts the match's watchers together.
    std::vector<std::unique_ptr<SeatClient>> watchers;
    for (int i = 0; i < 7; ++i) {
        watchers.push_back(std::make_unique<SeatClient>(Port(), "watcher-" + std::to_string(i)));
        watchers.back()->backend.Ok("addFriend", {{"playerId", ben.id}});
        watchers.back()->realtime->Ok("watchMatch", {{"userId", ben.id}});
    }
    SeatClient ninth = Guest("ninth");
    ninth.backend.Ok("addFriend", {{"playerId", ben.id}});
    EXPECT_EQ(ninth.realtime->ErrorName("watchMatch", {{"userId", ben.id}}), "GameFull")
        << "8 watchers at most";
    // Only the seven are disconnected. Carl's connection stays, with the live events since his
    // watchMatch still to be read.
    watchers.clear();
    // The same chat code passes from a seated player in the rejoin test. The refusal comes back
    // among Carl's events and is picked up by HeardEvents.
    carl.Raise(192, "hello");
    json result;
    std::vector<json> refusals;
    const json heard = HeardEvents(watched, *carl.realtime, result, refusals);
    // Both threads are joined before `annResult` is compared, as Ann's thread writes it.
    annPlays.join();
    benPlays.join();

    EXPECT_EQ(result, annResult);
    EXPECT_EQ(watched.dump().find(result["seed"].get<std::string>()), std::string::npos);
    const std::optional<RecordedMatch> record = Records().Load(ann.properties["mi"]);
    ASSERT_TRUE(record.has_value());
    json recorded = json::array();
    for (const MatchRecordEvent& event : record->events) {
        recorded.push_back(
            {{"code", event.code}, {"content", ContentToJson(event.content)}, {"sender", event.sender}});
    }
    EXPECT_EQ(heard, recorded) << "the record and the live events meet with no gap and no repeat, and the "
                                  "room sent nothing the record lacks";
    EXPECT_NE(record->result, std::nullopt);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0]["error"], "NotASeat") << "a watcher says nothing in the room, chat included";
}

// A TEST_P suite runs only when it is instantiated under its own name, so a new fixture needs its
// own line here even if it derives from one already listed.
TIRAVEL_ON_EVERY_DATABASE(RefereedRoomTest);
TIRAVEL_ON_EVERY_DATABASE(UnhurriedRefereedRoomTest);
TIRAVEL_ON_EVERY_DATABASE(ShortAwayRefereedRoomTest);

}  // namespace
}  // namespace tiravel::server::testing
