/*
 * Drives a wallet over a real SQL database, once on SQLite and once on PostgreSQL, through the
 * life of a refereed match: stakes, the referee's result, players' reports, refunds and retries. A
 * test signs in guests, stakes them under a match id, hands in a result and then reads balances,
 * ledger rows and log lines back from storage and the logger. Storage, the hand-moved clock and
 * the witness board belong to the fixture and outlive each wallet, so replacing the wallet acts
 * out a server restart. The later fixture makes the database itself fail while a settlement queue
 * keeps trying.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <sys/mount.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <thread>

#include "server/Database.h"
#include "server/Metrics.h"
#include "server/Migrations.h"
#include "server/ServiceError.h"
#include "server/SqlStorage.h"
#include "server/economy/SettlementQueue.h"
#include "server/economy/Wallet.h"
#include "tests/server/ServerFixture.h"

// The wallet's side of the refereed match: the room stakes it, the referee's record pays it.
namespace tiravel::server::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The lines the server logs while it lives.
class LogCapture {
  public:
    // The sink keeps the newest 1000 messages and drops older ones. It joins the process-wide
    // default logger, whose list of sinks is a plain vector without a lock, so a capture has to
    // begin and end while no other thread logs. The outage test declares its capture ahead of the
    // queue, so the queue is gone before the sink is taken off.
    LogCapture() : sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(1000)) {
        spdlog::default_logger()->sinks().push_back(sink);
    }
    ~LogCapture() {
        // Removes by pointer, so the logger's other sinks stay. Left in place, the sink would go
        // on collecting the lines of the tests that follow in this process.
        auto& sinks = spdlog::default_logger()->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    }
    // A copy would share the sink, and its destructor would take that sink off the logger while
    // the original still needs it.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Searches anywhere in each formatted line, oldest first; the check of the retry pauses relies
    // on that order. The pattern is a regular expression, so literal braces and brackets must be
    // escaped, and player ids are spliced in as they are.
    std::vector<std::string> Matching(const std::string& pattern) const {
        std::vector<std::string> found;
        for (const std::string& line : sink->last_formatted()) {
            if (std::regex_search(line, std::regex(pattern))) {
                found.push_back(line);
            }
        }
        return found;
    }

  private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink;
};

// The realtime service's word on a room: who is in it and which match it plays.
class FixedRoomWitness final : public RoomWitness {
  public:
    // Hands back a copy of the entry, or nothing for a name the test has not put in the map. Tests
    // fill the map directly under the same room name that the stake used.
    std::optional<WitnessedRoom> FindRoom(const std::string& roomName) override {
        const auto room = rooms.find(roomName);
        return room == rooms.end() ? std::nullopt : std::optional(room->second);
    }
    std::map<std::string, WitnessedRoom> rooms;
};

// The name of the service error `call` throws; "none" when it returns.
std::string ErrorOf(const std::function<void()>& call) {
    // Another kind of exception is not caught here and fails the test by escaping, so "none" means
    // that the call really returned.
    try {
        call();
    } catch (const ServiceError& error) {
        return std::string(ErrorName(error.Code()));
    }
    return "none";
}

// Keeps the order of the answers, which the tests compare position by position with the humans
// they passed in. The expected value std::vector(2, x) uses parentheses on purpose: it is two
// copies of x, not a list of two values.
std::vector<StakeOutcome> Outcomes(const std::vector<SeatStake>& stakes) {
    std::vector<StakeOutcome> outcomes;
    for (const SeatStake& stake : stakes) {
        outcomes.push_back(stake.outcome);
    }
    return outcomes;
}

class RefereedMatchWalletTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        TIRAVEL_REQUIRE_DATABASE(GetParam());
        testDatabase = std::make_unique<TestDatabase>(GetParam());
        Open(testDatabase->Url());
    }

    // Migrations have to run before the storage and the wallet are built, because a new wallet
    // already works on the tables: it looks for matches left open and refunds them.
    void Open(const std::string& url) {
        database = OpenDatabase(url, 2);
        Migrations::Apply(*database);
        storage = std::make_unique<SqlStorage>(*database);
        StartWallet();
    }
    // A new wallet on the same database, as the server's next run makes.
    void StartWallet() {
        // The old wallet must be gone before the new one is built. Assigning straight away would
        // construct the new wallet while the old one's run still counts as alive, and matches left
        // open would then not be refunded, as the test with two live wallets shows.
        wallet.reset();
        // No allowance of unconfirmed gains at all: a refereed prize that came under it would show.
        Catalogue catalogue = Catalogue::Shipped();
        catalogue.unconfirmedGainPerDay = 0;
        wallet = std::make_unique<Wallet>(*storage, std::move(catalogue), clock, board);
        board.Offer(&witness);
    }

    // Returns the player id that storage assigns, not the custom id passed in; ledger, stakes and
    // results all use the former. The initial record gives 2000 coins, the figure that the sums in
    // the tests start from.
    std::string Guest(const std::string& customId) {
        const std::string id = storage->SignInWithCustomId(customId, true, clock.NowMilliseconds())->playerId;
        wallet->GrantInitialRecord(id, false);
        return id;
    }
    // Values are stored as text, and at() throws for a missing key, so a counter such as
    // GamesPlayed must exist even when it is "0".
    std::string Value(const std::string& playerId, const std::string& key) const {
        return storage->GetUserData(playerId).at(key).value;
    }
    std::int64_t Coins(const std::string& playerId) const { return std::stoll(Value(playerId, "Coins")); }
    // The player's ledger rows of the match, oldest first, as "reason key delta".
    std::vector<std::string> RowsOf(const std::string& playerId, const std::string& matchId) const {
        std::vector<std::string> rows;
        for (const LedgerEntry& entry : storage->GetLedger(playerId, 500)) {
            if (entry.row.reference == matchId) {
                // The ledger comes newest first, so putting each row at the front turns the list
                // round. Callers can then take back() as the latest row of the match.
                rows.insert(rows.begin(),
                            entry.row.reason + " " + entry.row.key + " " + std::to_string(entry.row.delta));
            }
        }
        return rows;
    }

    // Names the room "room-" plus the match id. A test that also wants the witness to know the
    // room has to use that name, as "room-m1" for match "m1".
    std::vector<SeatStake> Stake(const std::string& matchId, const std::string& table, int seats,
                                 std::int64_t stake, const std::vector<std::string>& humans) {
        return wallet->StakeRefereedMatch({matchId, "room-" + matchId, table, seats, stake, humans});
    }
    // The seat ids as the room lists them: the humans, then computers, sorted.
    static std::vector<std::string> Seats(std::vector<std::string> humans, int seats) {
        // Computer numbers start at the count of humans less one: two humans at four seats add
        // _BOT1 and _BOT2, three humans add just _BOT2. The places in the record cases must use
        // these same names. When the humans fill the table the loop adds nothing.
        for (auto bot = static_cast<int>(humans.size()) - 1; static_cast<int>(humans.size()) < seats; ++bot) {
            humans.push_back("_BOT" + std::to_string(bot));
        }
        std::sort(humans.begin(), humans.end());
        return humans;
    }

    // Members are destroyed in reverse order, so the wallet goes first, then the storage and the
    // database it works on, and the test database after them. The wallet is built with the clock
    // and the board, so both are declared before it.
    ManualClock clock;
    RoomWitnessBoard board;
    FixedRoomWitness witness;
    std::unique_ptr<TestDatabase> testDatabase;
    std::unique_ptr<SqlDatabase> database;
    std::unique_ptr<SqlStorage> storage;
    std::unique_ptr<Wallet> wallet;
};

// Two players at a four-seat table stake and report the same order, round after round: without a
// match played to its end nothing is paid, so the loop only spends their stakes.
TEST_P(RefereedMatchWalletTest, AStakeAndReportLoopCreatesNoCoins) {
    const std::string ann = Guest("ann");
    const std::string ben = Guest("ben");
    for (int round = 0; round < 30; ++round) {
        const std::string matchId = "loop-" + std::to_string(round);
        const std::vector<SeatStake> stakes = Stake(matchId, "ClassicFourPlayer500", 4, 500, {ann, ben});
        // Each player's 2000 coins cover four stakes of 500. From round 4 on both are refused, and
        // the sum stays at 4000 - 1000 * 4 = 0 for the remaining rounds. Two matching reports
        // leave the match "open", since a report does not settle it.
        if (round < 4) {
            ASSERT_EQ(Outcomes(stakes), std::vector(2, StakeOutcome::Staked)) << round;
            for (const std::string& reporter : {ann, ben}) {
                EXPECT_EQ(wallet->Settle(reporter, matchId, {ann, ben, "_BOT2", "_BOT3"}, false)["state"],
                          "open");
            }
        } else {
            ASSERT_EQ(Outcomes(stakes), std::vector(2, StakeOutcome::InsufficientBalance)) << round;
        }
        EXPECT_EQ(Coins(ann) + Coins(ben), 4000 - 1000 * std::min(round + 1, 4)) << round;
    }
}

// A room's stakes are taken for all its humans or for none. A refused attempt leaves no trace
// under its match id: no ledger row, no counted game and nobody who could be paid, so the same id
// can be staked again later with other players.
TEST_P(RefereedMatchWalletTest, AStakeThatOneSeatCannotPayTakesNobodysAndThatMatchPaysNoOne) {
    const std::string ann = Guest("ann");
    const std::string ben = Guest("ben");
    const std::string cat = Guest("cat");
    // Takes all of ben's 2000 coins, so in the next room he is the one who cannot pay. Ann could,
    // and her outcome is therefore NotStaked and not InsufficientBalance.
    Stake("elsewhere", "ClassicTwoPlayer2000", 2, 2000, {ben});

    EXPECT_EQ(Outcomes(Stake("m1", "ClassicTwoPlayer2000", 2, 2000, {ann, ben})),
              (std::vector{StakeOutcome::NotStaked, StakeOutcome::InsufficientBalance}));
    EXPECT_EQ(Coins(ann), 2000);
    EXPECT_EQ(Value(ann, "GamesPlayed"), "0");
    EXPECT_TRUE(RowsOf(ann, "m1").empty());
    EXPECT_EQ(ErrorOf([&] {
                  wallet->SettleRefereedMatch({"m1", {ann, ben}, false, {ann, ben}, {}});
              }),
              "NotInMatch");
    EXPECT_EQ(ErrorOf([&] { wallet->Settle(ann, "m1", {ann, ben}, false); }), "NotInMatch");
    EXPECT_EQ(Coins(ann), 2000);

    // The room takes another player and starts again: the stakes are taken once, whoever asks again.
    const std::vector<SeatStake> first = Stake("m1", "ClassicTwoPlayer2000", 2, 2000, {ann, cat});
    ASSERT_EQ(Outcomes(first), std::vector(2, StakeOutcome::Staked));
    EXPECT_EQ(first[0].answer["values"], json({{"Coins", "0"}, {"GamesPlayed", "1"}}));
    EXPECT_FALSE(first[0].repeated);
    // The repeat answers with the same values as the first call and marks them as repeated. The
    // ledger below still holds one pair of stake rows, which is what proves that the coins went
    // once.
    const std::vector<SeatStake> again = Stake("m1", "ClassicTwoPlayer2000", 2, 2000, {ann, cat});
    EXPECT_TRUE(again[0].repeated && again[1].repeated);
    EXPECT_EQ(again[0].answer["values"], first[0].answer["values"]);
    EXPECT_EQ(RowsOf(ann, "m1"), (std::vector<std::string>{"stake Coins -2000", "stake GamesPlayed 1"}));

    // Rooms that play for no table's stake, or with other seats than their table's.
    for (const auto& [table, seats, stake] :
         {std::tuple{"ClassicTwoPlayer777", 2, 777}, std::tuple{"ClassicTwoPlayer500", 4, 500},
          std::tuple{"", 5, 500}, std::tuple{"", 2, 300}}) {
        // Cat has no coins left after staking 2000 in "m1", so StakeNotAllowed also shows that the
        // table is checked before the balance. Since none of these stakes succeeds, one match id
        // serves for all the cases.
        EXPECT_EQ(Outcomes(Stake("odd", table, seats, stake, {cat})),
                  std::vector{StakeOutcome::StakeNotAllowed})
            << table << " " << seats << " " << stake;
    }
}

// The operator's gauge of running matches: started by a room's stakes, ended by its settlement.
TEST_P(RefereedMatchWalletTest, AMatchCountsAsRunningFromItsStakesToItsSettlement) {
    const std::string ann = Guest("ann");
    const std::string ben = Guest("ben");
    // The counters belong to the whole process and other tests move them too, so the values from
    // before are kept and just the differences are compared.
    const std::uint64_t started = Metrics().matchesStarted.Value();
    const std::uint64_t finished = Metrics().matchesFinished.Value();
    Stake("m1", "ClassicTwoPlayer500", 2, 500, {ann, ben});
    Stake("m1", "ClassicTwoPlayer500", 2, 500, {ann, ben});
    // Each player holds 1500 by now, far below 10000, so this stake is refused and must not count
    // as a started match.
    Stake("m2", "ClassicTwoPlayer10000", 2, 10000, {ann, ben});
    EXPECT_EQ(Metrics().matchesStarted.Value() - started, 1u) << "once, and not for a refused stake";
    // The second settlement is a repeat of the same result. Were it counted as well, finished
    // matches would outnumber started ones and the number running would come out too low.
    for (int settlement = 0; settlement < 2; ++settlement) {
        wallet->SettleRefereedMatch({"m1", {ann, ben}, false, {ann, ben}, {}});
    }
    EXPECT_EQ(Metrics().matchesFinished.Value() - finished, 1u);
}

// One finished match and what it should leave behind. Places and leavers are given as custom ids
// or computer names and are translated before use; coinsAfter holds whole balances counted from
// 2000, not gains. A player left out of winsAfter is simply not checked.
struct RecordCase {
    std::string name;
    std::string table;
    int seats;
    std::int64_t stake;
    std::vector<std::string> humans;  // custom ids, which stand for the players' ids below
    std::vector<std::string> places;
    bool stalemate;
    std::vector<std::string> left;
    std::map<std::string, std::int64_t> coinsAfter;
    std::map<std::string, std::string> winsAfter;  // the player's win key and its value
};

TEST_P(RefereedMatchWalletTest, TheRecordPaysItsPlacesToTheStakersOnce) {
    // Prizes are multiples of the stake. At two seats the winner gets two stakes: 2000 - 500 +
    // 1000 = 2500. At three seats the prizes are two and one, at four seats three and one, so
    // second place at 500 ends with 1500 + 500 = 2000. In a stalemate of three humans at 2000,
    // 6000 is shared: 2000 each, or 3000 each when one has left. A computer's place takes nothing
    // from that share, while a human winner's 6000 uses it up.
    const std::vector<RecordCase> cases = {
        {"the second seat wins",
         "ClassicTwoPlayer500",
         2,
         500,
         {"ann", "ben"},
         {"ben", "ann"},
         false,
         {},
         {{"ann", 1500}, {"ben", 2500}},
         {{"ben", "TwoPlayerWins 1"}, {"ann", "TwoPlayerWins 0"}}},
        {"a computer first, a human second",
         "ClassicFourPlayer500",
         4,
         500,
         {"ann", "ben"},
         {"_BOT2", "ben", "_BOT1", "ann"},
         false,
         {},
         {{"ann", 1500}, {"ben", 2000}},
         {{"ben", "FourPlayerWins 0"}}},
        {"a leaver takes no place",
         "QuickTwoPlayer2000",
         2,
         2000,
         {"ann", "ben"},
         {"ann"},
         false,
         {"ben"},
         {{"ann", 4000}, {"ben", 0}},
         {}},
        {"a private room pays by its seats and counts no win",
         "",
         3,
         500,
         {"ann", "ben", "cat"},
         {"cat", "ben", "ann"},
         false,
         {},
         {{"ann", 1500}, {"ben", 2000}, {"cat", 2500}},
         {{"cat", "TwoPlayerWins 0"}}},
        {"a stalemate shares what the humans have not won",
         "MasterFourPlayer2000",
         4,
         2000,
         {"ann", "ben", "cat"},
         {"_BOT2"},
         true,
         {},
         {{"ann", 2000}, {"ben", 2000}, {"cat", 2000}},
         {}},
        {"a leaver shares no stalemate",
         "MasterFourPlayer2000",
         4,
         2000,
         {"ann", "ben", "cat"},
         {"_BOT2"},
         true,
         {"cat"},
         {{"ann", 3000}, {"ben", 3000}, {"cat", 0}},
         {}},
        {"two humans in a stalemate without a place get their stakes back",
         "QuickTwoPlayer2000",
         2,
         2000,
         {"ann", "ben"},
         {},
         true,
         {},
         {{"ann", 2000}, {"ben", 2000}},
         {{"ann", "TwoPlayerWins 0"}}},
        {"a winner's prize leaves nothing to share",
         "MasterFourPlayer2000",
         4,
         2000,
         {"ann", "ben", "cat"},
         {"ann", "_BOT2"},
         true,
         {},
         {{"ann", 6000}, {"ben", 0}, {"cat", 0}},
         {{"ann", "FourPlayerWins 1"}}},
    };
    int round = 0;
    for (const RecordCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Fresh players for each case, named after it.
        std::map<std::string, std::string> ids;
        // Computers have no entry in the map, so their names pass through unchanged.
        const auto id = [&](const std::string& seat) { return ids.contains(seat) ? ids.at(seat) : seat; };
        std::vector<std::string> humans;
        for (const std::string& name : test.humans) {
            ids[name] = Guest(name + std::to_string(round));
            humans.push_back(ids[name]);
        }
        // The number is raised here, after the guests were named with it, so players and match of
        // one case share it: "ann0" plays in "record-0".
        const std::string matchId = "record-" + std::to_string(round++);
        ASSERT_EQ(Outcomes(Stake(matchId, test.table, test.seats, test.stake, humans)),
                  std::vector(humans.size(), StakeOutcome::Staked));
        // The braces are filled in the order match id, places, stalemate, all seats, seats that
        // left. Places and leavers are added below because they need translating; the seats
        // include the computers that fill the table.
        RefereedResult result{matchId, {}, test.stalemate, Seats(humans, test.seats), {}};
        std::transform(test.places.begin(), test.places.end(), std::back_inserter(result.places), id);
        std::transform(test.left.begin(), test.left.end(), std::back_inserter(result.leftSeats), id);

        const RefereedSettlement settled = wallet->SettleRefereedMatch(result);
        EXPECT_EQ(settled.state, "settled");
        ASSERT_EQ(settled.players.size(), humans.size());
        for (const SettledPlayer& player : settled.players) {
            // The settlement reports the balance after payment, as text, so it must equal what
            // storage holds at this moment.
            EXPECT_EQ(player.values["Coins"], std::to_string(Coins(player.playerId)));
        }
        for (const auto& [name, coins] : test.coinsAfter) {
            EXPECT_EQ(Coins(ids.at(name)), coins) << name;
        }
        for (const auto& [name, win] : test.winsAfter) {
            // Splits an entry such as "TwoPlayerWins 1" at its space: the part before it is the
            // key to read, and joining key and stored value again must give the entry back.
            const std::string key = win.substr(0, win.find(' '));
            EXPECT_EQ(key + " " + Value(ids.at(name), key), win) << name;
        }
        // The rows are noted before the result is handed in again, since afterwards a second
        // payment could not be told from the first.
        std::map<std::string, std::vector<std::string>> rows;
        for (const std::string& human : humans) {
            rows[human] = RowsOf(human, matchId);
        }
        const RefereedSettlement repeated = wallet->SettleRefereedMatch(result);
        EXPECT_EQ(repeated.state, "settled");
        // Compares by index, so a repeat also has to list the players in the same order as the
        // first settlement.
        for (std::size_t i = 0; i < humans.size(); ++i) {
            EXPECT_EQ(repeated.players[i].values, settled.players[i].values);
            EXPECT_EQ(RowsOf(humans[i], matchId), rows[humans[i]]) << "a repeat pays nothing";
        }
    }
}

// A player's report may come before or after the referee's record. Either way the record decides
// the coins, and a first report that disagrees leaves one log line naming both versions.
TEST_P(RefereedMatchWalletTest, AReportOnlyConfirmsAndOneThatDiffersIsLoggedWithTheRecord) {
    const LogCapture log;
    const std::string ann = Guest("ann");
    const std::string ben = Guest("ben");
    Stake("m1", "ClassicTwoPlayer500", 2, 500, {ann, ben});
    witness.rooms["room-m1"] = WitnessedRoom{"m1", {}, {ann, ben}};

    // Ann reports herself as the winner while there is no record yet. She is told 1500, her
    // balance after the stake. Her report is kept, and the difference is logged once the record,
    // with ben first, arrives.
    const json early = wallet->Settle(ann, "m1", {ann, ben}, false);
    EXPECT_EQ(early["state"], "open");
    EXPECT_EQ(early["values"]["Coins"], "1500");
    wallet->SettleRefereedMatch({"m1", {ben, ann}, false, {ann, ben}, {}});
    EXPECT_EQ(log.Matching("m1: " + ann + R"( reported \{"order":\[")" + ann).size(), 1u)
        << "the early report differs from the record";

    // Ben's first report comes after the settlement, so it is not a repeat although he has been
    // paid already. His 2500 is 2000 - 500 + 1000 from the record.
    const json confirmed = wallet->Settle(ben, "m1", {ben, ann}, false);
    EXPECT_EQ(confirmed["state"], "settled");
    EXPECT_FALSE(confirmed["repeated"].get<bool>());
    EXPECT_EQ(confirmed["values"]["Coins"], "2500");
    EXPECT_EQ(confirmed["values"]["TwoPlayerWins"], "1");
    EXPECT_TRUE(log.Matching(ben + " reported").empty()) << "a report that agrees is no news";
    EXPECT_TRUE(wallet->Settle(ben, "m1", {ann, ben}, false)["repeated"].get<bool>());
    EXPECT_TRUE(log.Matching(ben + " reported").empty()) << "only a player's first report counts";
    // Ann's early report was her first, even though the match was still open then, so this one is
    // a repeat.
    EXPECT_TRUE(wallet->Settle(ann, "m1", {ben}, false)["repeated"].get<bool>());

    const std::string cat = Guest("cat");
    const std::string dan = Guest("dan");
    Stake("m2", "ClassicTwoPlayer500", 2, 500, {cat, dan});
    wallet->SettleRefereedMatch({"m2", {cat, dan}, false, {cat, dan}, {}});
    // Dan claims both the first place and a stalemate. He still has 2000 - 500 = 1500, and his
    // ledger shows nothing beyond the stake.
    const json late = wallet->Settle(dan, "m2", {dan, cat}, true);
    EXPECT_EQ(late["values"]["Coins"], "1500") << "a report pays nothing more or less";
    EXPECT_EQ(log.Matching("m2: " + dan + R"( reported .*, the record is \{"order":\[")" + cat).size(), 1u);
    EXPECT_EQ(RowsOf(dan, "m2"), (std::vector<std::string>{"stake Coins -500", "stake GamesPlayed 1"}));

    // The client's own stake for the room gets the room's stake, as a repeat.
    const json own = wallet->StakeRoom(ann, "room-m1");
    EXPECT_TRUE(own["repeated"].get<bool>());
    EXPECT_EQ(own["values"]["Coins"], "1500");
    // Cat is in this room but "m3" was never staked, while dan is not in the room at all, which
    // gives the two different errors. Neither call may take coins: cat keeps 2000 - 500 + 1000 =
    // 2500.
    witness.rooms["waiting"] = WitnessedRoom{"m3", {{"m", "ClassicTwoPlayer500"}}, {cat}};
    EXPECT_EQ(ErrorOf([&] { wallet->StakeRoom(cat, "waiting"); }), "NotInMatch")
        << "its match has not started";
    EXPECT_EQ(ErrorOf([&] { wallet->StakeRoom(dan, "waiting"); }), "NotInRoom");
    EXPECT_EQ(Coins(cat), 2500);
}

// Building a wallet refunds the refereed matches that the previous run left open. Settled matches
// and offline ones are left alone, and "refunded" is as final an end as "settled".
TEST_P(RefereedMatchWalletTest, AMatchOpenAtStartUpIsRefundedOnceAndEndsRefunded) {
    const LogCapture log;
    const std::string ann = Guest("ann");
    const std::string ben = Guest("ben");
    Stake("open", "ClassicTwoPlayer500", 2, 500, {ann, ben});
    Stake("played", "ClassicTwoPlayer500", 2, 500, {ann, ben});
    wallet->SettleRefereedMatch({"played", {ann, ben}, false, {ann, ben}, {}});
    const std::string offline = wallet->StakeOffline(ann, "solo", 2)["matchId"];

    StartWallet();
    // In order: the stakes for "open" and "played", the prize for "played", the offline stake, and
    // the refund for "open". The offline stake is not given back.
    EXPECT_EQ(Coins(ann), 2000 - 500 - 500 + 1000 - 500 + 500);
    EXPECT_EQ(Coins(ben), 2000 - 500 - 500 + 500);
    EXPECT_EQ(RowsOf(ben, "open").back(), "refund Coins 500");
    EXPECT_EQ(log.Matching("match open refunded").size(), 1u);
    EXPECT_EQ(wallet->Settle(ben, "open", {ben}, false)["state"], "refunded");

    StartWallet();
    // Two stake rows and one refund row. The refund returns the coins but adds no row for
    // GamesPlayed.
    EXPECT_EQ(RowsOf(ben, "open").size(), 3u) << "refunded once";
    wallet->RefundRefereedMatch("played");
    EXPECT_EQ(RowsOf(ben, "played").size(), 2u) << "a settled match keeps its end";
    const RefereedSettlement late = wallet->SettleRefereedMatch({"open", {ben, ann}, false, {ann, ben}, {}});
    EXPECT_EQ(late.state, "refunded");
    for (const SettledPlayer& player : late.players) {
        EXPECT_EQ(player.values["Coins"], std::to_string(Coins(player.playerId)));
    }
    EXPECT_EQ(RowsOf(ben, "open").size(), 3u) << "a result after the refund pays nothing";
    EXPECT_EQ(wallet->Settle(ann, offline, {ann, "_BOT1"}, false)["state"], "settled")
        << "an offline match is the player's own and waits for its report";
}

// Two server processes on one database: one's start refunds nothing of the other's running matches,
// but a process that stops being seen has lost its rooms, and the other refunds their matches.
TEST_P(RefereedMatchWalletTest, TheMatchesOfAnotherLiveRunStayOpenAndThoseOfALostRunAreRefunded) {
    // A run counts as lost when it has not been seen for Wallet::kRunLease. The clock is moved by
    // hand, so the lease passes without waiting; real time is spent just on the queue's own
    // polling.
    const std::string ann = Guest("ann");
    const std::string ben = Guest("ben");
    Stake("theirs", "ClassicTwoPlayer500", 2, 500, {ann, ben});
    Wallet other(*storage, Catalogue::Shipped(), clock, board);
    EXPECT_EQ(Coins(ann), 1500) << "the first run is alive";

    // The first run reports one second before its lease ends. Two seconds later, a second past the
    // original lease, it was last seen two seconds ago and must still count as alive.
    clock.Advance(Wallet::kRunLease - 1s);
    wallet->KeepRunAlive();
    clock.Advance(2s);
    other.KeepRunAlive();
    EXPECT_EQ(Coins(ann), 1500) << "seen within its lease";

    // The other run's settlement queue looks on its own, every few milliseconds here.
    clock.Advance(Wallet::kRunLease);
    // Declared after the wallet it works on, so it is destroyed first. The first run has now been
    // silent for its lease and two seconds more. The loop below gives the queue up to 200 * 10 ms,
    // about two seconds, and stops as soon as the refund shows.
    SettlementQueue looking(other, {}, 5ms);
    for (int wait = 0; wait < 200 && Coins(ann) != 2000; ++wait) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(Coins(ann), 2000);
    EXPECT_EQ(RowsOf(ann, "theirs").back(), "refund Coins 500");
    EXPECT_EQ(wallet->SettleRefereedMatch({"theirs", {ann, ben}, false, {ann, ben}, {}}).state, "refunded")
        << "its result, if it comes after all, pays nothing";
    EXPECT_EQ(Coins(ann), 2000);
}

// A settlement the database fails: PostgreSQL refuses every connection (its sessions cut, as when it
// stops); SQLite's file sits on a small tmpfs, filled up.
class SettlementOutageTest : public RefereedMatchWalletTest {
  protected:
    // Order matters for SQLite: the namespace is split off first, then its mounts are made private
    // so that nothing spreads to the rest of the system, then the tmpfs is mounted, and after that
    // the database is created on it. Opened earlier, the file would lie beneath the mount and
    // filling the tmpfs would not touch it. Without the rights to mount, the test is skipped.
    void SetUp() override {
        TIRAVEL_REQUIRE_DATABASE(GetParam());
        testDatabase = std::make_unique<TestDatabase>(GetParam());
        if (GetParam() == "postgresql") {
            Open(testDatabase->Url());
            return;
        }
        // A mount namespace of the test's own, so that the tmpfs is nobody else's.
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", testDatabase->Directory().c_str(), "tmpfs", 0, "size=8m") != 0) {
            GTEST_SKIP() << "this process may not mount a tmpfs: " << std::strerror(errno);
        }
        mounted = true;
        Open("sqlite:" + (testDatabase->Directory() / "small.db").string());
    }
    // GoogleTest calls this after a skipped SetUp too, so the pointers may be null and the flag
    // decides about the unmount. The database is closed before its file system is detached.
    void TearDown() override {
        wallet.reset();
        storage.reset();
        database.reset();
        if (mounted) {
            umount2(testDatabase->Directory().c_str(), MNT_DETACH);
        }
    }

    void Fail() {
        if (GetParam() == "postgresql") {
            // New connections are refused before the existing ones are cut; the other way round, a
            // client could reconnect in between and the database would not fail.
            testDatabase->AllowConnections(false);
            testDatabase->DropConnections();
            return;
        }
        std::ofstream filler(testDatabase->Directory() / "filler", std::ios::binary);
        const std::string block(64 * 1024, 'x');
        // Writes blocks of 64 KiB until one fails, at most 128 of them in 8 MiB. Each block is
        // flushed so that a full disk shows at once and not in the stream's buffer. The file stays
        // after the stream closes and holds the space until Recover deletes it.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    void Recover() {
        if (GetParam() == "postgresql") {
            testDatabase->AllowConnections(true);
            return;
        }
        std::filesystem::remove(testDatabase->Directory() / "filler");
    }

    bool mounted = false;
};

TEST_P(SettlementOutageTest, ASettlementIsRetriedWithGrowingPausesUntilDurableAndPaidOnce) {
    const LogCapture log;
    const std::string ann = Guest("ann");
    const std::string ben = Guest("ben");
    Stake("m1", "ClassicTwoPlayer500", 2, 500, {ann, ben});
    SettlementQueue queue(*wallet, SettlementBackoff{20ms, 80ms});
    std::atomic<int> reported{0};
    std::string reportedCoins;
    // Nobody staked this match, so the wallet refuses it for good. The queue must drop it without
    // calling back, which the count of 0 checked during the outage confirms.
    queue.Submit({"never-staked", {ann}, false, {ann}, {}}, [&](const RefereedSettlement&) { ++reported; });
    ASSERT_TRUE(queue.WaitUntilIdle(10s)) << "a result the wallet refuses is not tried again";

    Fail();
    queue.Submit({"m1", {ann, ben}, false, {ann, ben}, {}}, [&](const RefereedSettlement& settlement) {
        for (const SettledPlayer& player : settlement.players) {
            if (player.playerId == ann) {
                // The coins are stored before the counter goes up, and the test reads them after
                // the queue has become idle.
                reportedCoins = player.values["Coins"];
            }
        }
        ++reported;
    });
    // Waits the full 400 ms, long enough for the pauses checked below: the fourth is announced
    // after 20 + 40 + 80 = 140 ms plus the time of the attempts themselves.
    EXPECT_FALSE(queue.WaitUntilIdle(400ms)) << "no settlement while the database fails";
    EXPECT_EQ(reported, 0);
    Recover();
    ASSERT_TRUE(queue.WaitUntilIdle(10s));

    EXPECT_EQ(reported, 1);
    EXPECT_EQ(reportedCoins, "2500");
    EXPECT_EQ(Coins(ann), 2500);
    EXPECT_EQ(RowsOf(ann, "m1"),
              (std::vector<std::string>{"stake Coins -500", "stake GamesPlayed 1", "prize Coins 1000",
                                        "prize TotalEarnings 1000", "prize TwoPlayerWins 1"}));
    std::vector<std::string> pauses;
    for (const std::string& line : log.Matching("m1: settlement attempt")) {
        const std::size_t from = line.find("again in ");
        // Cuts out the text from "again in " up to and including " ms". For "again in 20 ms" the
        // unit begins 11 characters in, and adding 3 gives the length of 14.
        pauses.push_back(line.substr(from, line.find(" ms", from) + 3 - from));
    }
    // Must stop the test when it fails, as the next check reads four elements. The pause doubles
    // from 20 ms and stays at its limit of 80; how many more follow depends on timing, so just the
    // first four are compared.
    ASSERT_GE(pauses.size(), 4u);
    EXPECT_EQ(
        std::vector(pauses.begin(), pauses.begin() + 4),
        (std::vector<std::string>{"again in 20 ms", "again in 40 ms", "again in 80 ms", "again in 80 ms"}));
    EXPECT_EQ(log.Matching("m1: settled at attempt").size(), 1u);
}

// The lambda names each instance after its database, so tests end in "/sqlite" or "/postgresql"
// and not in a number. Each fixture is a suite of its own and needs its own instantiation; the
// derived one does not run the base's tests again.
INSTANTIATE_TEST_SUITE_P(Databases, RefereedMatchWalletTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
INSTANTIATE_TEST_SUITE_P(Databases, SettlementOutageTest, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace tiravel::server::testing
