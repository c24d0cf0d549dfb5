/*
 * Checks match records at two levels. The database tests run against both SQLite and PostgreSQL
 * and cover what is read back, what a repeated or refused batch leaves behind, and that callbacks
 * follow the commit. The batch tests put the writer and its journal over a store whose commits the
 * test lets through one by one, which makes grouping and retries repeatable. Where a writer is
 * involved, its calls are made on the room's own thread while the commits run on a worker pool, so
 * the tests look at the callbacks' results on that thread too.
 */
#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "server/Database.h"
#include "server/Migrations.h"
#include "server/SqlMatchRecords.h"
#include "server/realtime/MatchRecordJournal.h"
#include "server/realtime/MatchRecordWriter.h"
#include "tests/server/TestDatabase.h"

// The records of refereed matches: what the database keeps of them, and the writer that keeps a room's
// events from going out before their rows are committed.
namespace tiravel::server::testing {
namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;

const std::string kSeed = "9f8e7d6c5b4a39281706f5e4d3c2b1a09f8e7d6c5b4a39281706f5e4d3c2b1a0";

// The seed goes only into the secret, not into the start or its properties; the test that searches
// a running match's record for it depends on that.
MatchOpening Opening(const std::string& matchId) {
    MatchRecordStart start{
        matchId,
        "room-" + matchId,
        3,
        "Master",
        500,
        {{"3F9A0C11D2E4B765", false, 1}, {"_BOT1", true, 0}, {"A0B1C2D3E4F50617", false, 2}},
        {{"fp", 2},
         {"bt", "2.137,2.402"},
         {"sd", "3F9A0C11D2E4B765;A0B1C2D3E4F50617;_BOT1"},
         {"mi", matchId},
         {"dc", std::string(64, 'c')}}};
    return MatchOpening{std::move(start), MatchSecret{kSeed, "00ff" + kSeed}};
}

// Every kind of content, texts that need quoting among them.
std::vector<MatchRecordEvent> Events(std::int64_t first, std::int64_t count) {
    // An event depends on its number alone, so ranges join up: Events(1, 3) followed by Events(4,
    // 6) equals Events(1, 9). The second argument is a count, not a last number.
    std::vector<MatchRecordEvent> events;
    for (std::int64_t number = first; number < first + count; ++number) {
        // Number 5, for example, gives 5 % 4 = 1 and so code 50 with the text "6;2", since 5 % 3 =
        // 2.
        switch (number % 4) {
            case 0:
                events.push_back({number, 181, std::int32_t{static_cast<std::int32_t>(number)}, 1});
                break;
            case 1:
                events.push_back({number, 50, std::string("6;") + std::to_string(number % 3), 0});
                break;
            case 2:
                events.push_back({number, 192, std::string("\"quoted\"\\ ; é \n"), 2});
                break;
            default:
                events.push_back({number, 179, std::monostate{}, 2});
                break;
        }
    }
    return events;
}

class DatabaseCase : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        TIRAVEL_REQUIRE_DATABASE(GetParam());
        testDatabase = std::make_unique<TestDatabase>(GetParam());
        database = OpenDatabase(testDatabase->Url(), 4);
        Migrations::Apply(*database);
        records = std::make_unique<SqlMatchRecords>(*database);
    }

    // Members are destroyed in reverse order, so the records object goes before the database it
    // was built on, and that before the test database behind it.
    std::unique_ptr<TestDatabase> testDatabase;
    std::unique_ptr<SqlDatabase> database;
    std::unique_ptr<SqlMatchRecords> records;

    // Writes one batch alone, which must hold.
    void Write(const MatchRecordBatch& batch, std::int64_t now) {
        // The store answers with one entry per batch, empty when the batch held. A failed ASSERT
        // leaves only this helper, and the calling test goes on.
        ASSERT_EQ(records->Write({batch}, now), std::vector<std::optional<std::string>>{std::nullopt});
    }
};

using MatchRecordsTest = DatabaseCase;

TEST_P(MatchRecordsTest, ARecordReadsBackAsItWasWrittenWithoutTheSeedUntilItsResult) {
    const MatchOpening opening = Opening("m-read");
    Write({"m-read", opening, Events(1, 3), std::nullopt}, 1000);
    Write({"m-read", std::nullopt, Events(4, 6), std::nullopt}, 1001);
    Write({"m-other", Opening("m-other"), {}, std::nullopt}, 1002);

    std::optional<RecordedMatch> record = records->Load("m-read");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->start, opening.start);
    EXPECT_EQ(record->events, Events(1, 9));
    EXPECT_EQ(record->result, std::nullopt);
    EXPECT_EQ(records->LoadSecret("m-read"), opening.secret);
    // Matches without a result are expected in the order they were opened; sorted by name,
    // "m-other" would come first.
    EXPECT_EQ(records->OpenMatches(), (std::vector<std::string>{"m-read", "m-other"}));

    const std::string result = R"({"matchId":"m-read","seed":")" + kSeed + R"("})";
    // The last event and the result travel in one batch, and both must be there afterwards: ten
    // events, and the match no longer listed as open.
    Write({"m-read", std::nullopt, Events(10, 1), result}, 2000);
    record = records->Load("m-read");
    EXPECT_EQ(record->events.size(), 10u);
    EXPECT_EQ(record->result, result);
    EXPECT_EQ(records->OpenMatches(), std::vector<std::string>{"m-other"});
    EXPECT_EQ(records->Load("m-unknown"), std::nullopt);
}

TEST_P(MatchRecordsTest, TheRecordOfARunningMatchNeverHoldsItsSeed) {
    Write({"m-secret", Opening("m-secret"), Events(1, 8), std::nullopt}, 1000);
    const std::optional<RecordedMatch> record = records->Load("m-secret");
    ASSERT_TRUE(record.has_value());
    // Gathers the texts of the properties, events and seat names into one string, so that a single
    // search covers them all. Properties that are not texts add only their key.
    std::string everything;
    for (const auto& [key, value] : record->start.properties) {
        everything += key + "=" +
                      (std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : "") + ";";
    }
    for (const MatchRecordEvent& event : record->events) {
        if (const auto* text = std::get_if<std::string>(&event.content)) {
            everything += *text;
        }
    }
    for (const MatchRecordSeat& seat : record->start.seats) {
        everything += seat.name;
    }
    EXPECT_EQ(everything.find(kSeed), std::string::npos);
    // A piece of the seed must not show up either, so its first 16 characters are searched for on
    // their own.
    EXPECT_EQ(everything.find(kSeed.substr(0, 16)), std::string::npos);
}

// The inputs a rebuilt referee takes come back with the secret in the order it took them, whatever the
// batches, and a batch written again adds none twice.
TEST_P(MatchRecordsTest, TheInputsComeBackWithTheSecretInTheOrderTheRefereeTookThem) {
    using Kind = MatchRecordInput::Kind;
    // Two inputs share the leading 5, and the one with 2 in its third field comes before the one
    // with 1. Sorting by these fields would swap them, so the order itself has to be kept.
    const std::vector<MatchRecordInput> inputs{{0, Kind::Nonce, 1, "0a0b"},  {0, Kind::Nonce, 2, "0c0d"},
                                               {3, Kind::SuperDice, 1, "6"}, {5, Kind::Leave, 2, ""},
                                               {5, Kind::SuperDice, 1, "2"}, {9, Kind::SuperDice, 1, "4"}};
    MatchRecordBatch first{"m-inputs", Opening("m-inputs"), Events(1, 5), std::nullopt};
    first.inputs.assign(inputs.begin(), inputs.begin() + 3);
    MatchRecordBatch second{"m-inputs", std::nullopt, Events(6, 4), std::nullopt};
    second.inputs.assign(inputs.begin() + 3, inputs.end());
    Write(first, 1000);
    Write(second, 1001);
    // The second batch holds three inputs, so adding them twice would give nine instead of six.
    Write(second, 1002);

    const std::optional<MatchSecret> secret = records->LoadSecret("m-inputs");
    ASSERT_TRUE(secret.has_value());
    EXPECT_EQ(secret->inputs, inputs);
}

TEST_P(MatchRecordsTest, ABatchWrittenAgainChangesNothing) {
    const MatchRecordBatch batch{"m-again", Opening("m-again"), Events(1, 4), std::nullopt};
    Write(batch, 1000);
    // The repeated batch carries the opening as well as the events, so neither may be refused as a
    // duplicate or stored twice.
    Write(batch, 1000);
    EXPECT_EQ(records->Load("m-again")->events, Events(1, 4));
}

TEST_P(MatchRecordsTest, ARefusedBatchIsRolledBackAloneAndTheOthersOfItsCommitStand) {
    Write({"m-first", Opening("m-first"), {}, std::nullopt}, 1000);
    // "m-none" was never opened, so its events have no match to belong to. It stands in the middle
    // to show that the batches both before and after it are kept.
    const std::vector<std::optional<std::string>> refusals =
        records->Write({{"m-first", std::nullopt, Events(1, 2), std::nullopt},
                        {"m-none", std::nullopt, Events(1, 2), std::nullopt},
                        {"m-last", Opening("m-last"), Events(1, 1), std::nullopt}},
                       1001);
    ASSERT_EQ(refusals.size(), 3u);
    EXPECT_EQ(refusals[0], std::nullopt);
    EXPECT_NE(refusals[1], std::nullopt);
    EXPECT_EQ(refusals[2], std::nullopt);
    EXPECT_EQ(records->Load("m-first")->events, Events(1, 2));
    EXPECT_EQ(records->Load("m-none"), std::nullopt);
    EXPECT_EQ(records->Load("m-last")->events, Events(1, 1));
}

// A room's loop and the blocking workers, as the server runs them.
class Loops {
  public:
    // `thread` is the last member, so the loop and its guard already exist when the new thread
    // calls run().
    Loops() : thread([this] { room.run(); }) {}
    ~Loops() {
        // Without the guard, run() returns once the room has no work left, and the join can
        // finish. The pool is joined after that, so anything it posts to the room once the thread
        // has ended is not run.
        guard.reset();
        thread.join();
        workers.join();
    }

    // Runs `work` on the room's loop and waits for it.
    template <class Work>
    void OnRoom(Work work) {
        std::promise<void> done;
        // Capturing by reference is fine because the caller waits until the handler is done. It
        // must not be called from the room's own thread, which would then wait for a handler it
        // can never start. Handlers posted to the room earlier run first, so this also lets queued
        // callbacks finish.
        net::post(room, [&] {
            work();
            done.set_value();
        });
        done.get_future().get();
    }

    net::io_context room;
    net::thread_pool workers{2};

  private:
    // Keeps run() from returning while the room has nothing to do, as is the case right after the
    // start.
    net::executor_work_guard<net::io_context::executor_type> guard = net::make_work_guard(room);
    std::thread thread;
};

const SystemClock kClock;

using MatchRecordWriterTest = DatabaseCase;

TEST_P(MatchRecordWriterTest, EachCallbackRunsOnTheRoomsLoopOnceItsRowIsCommittedInOrder) {
    Loops loops;
    std::shared_ptr<MatchRecordWriter> writer;
    std::vector<std::int64_t> calledBack;
    std::vector<std::size_t> rowsSeen;
    std::promise<void> allCommitted;
    constexpr int kEvents = 40;
    // All appends happen inside one handler, so the room's thread is busy until the last of them
    // is queued and no callback can run on it in between.
    loops.OnRoom([&] {
        writer = MatchRecordWriter::Create(
            MatchRecordJournal::Create(*records, kClock, loops.workers.get_executor()), "m-writer", 0,
            loops.room.get_executor());
        writer->Open(Opening("m-writer"), [&] { EXPECT_TRUE(records->Load("m-writer").has_value()); });
        for (const MatchRecordEvent& event : Events(1, kEvents)) {
            // With 0 passed to Create, the first event is expected to be number 1, in step with
            // Events(1, kEvents).
            const std::int64_t number =
                writer->Append(event.code, event.content, event.sender, [&, number = event.number] {
                    EXPECT_TRUE(loops.room.get_executor().running_in_this_thread());
                    calledBack.push_back(number);
                    // Reads the database from inside the callback, which shows whether the row was
                    // already committed at that moment.
                    rowsSeen.push_back(records->Load("m-writer")->events.size());
                    if (number == kEvents) {
                        allCommitted.set_value();
                    }
                });
            EXPECT_EQ(number, event.number);
        }
    });
    ASSERT_EQ(allCommitted.get_future().wait_for(30s), std::future_status::ready);
    // The vectors are filled on the room's thread, so they are read there as well; by then the
    // last callback has also returned.
    loops.OnRoom([&] {
        std::vector<std::int64_t> expected;
        for (std::int64_t number = 1; number <= kEvents; ++number) {
            expected.push_back(number);
            // At least, not exactly, because events can share a commit: if 1 to 5 go together, the
            // callback of event 1 already sees five rows.
            EXPECT_GE(rowsSeen[static_cast<std::size_t>(number - 1)], static_cast<std::size_t>(number));
        }
        EXPECT_EQ(calledBack, expected);
    });
    EXPECT_EQ(records->Load("m-writer")->events, Events(1, kEvents));
}

// The parameter is both the kind of database to open and the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Databases, MatchRecordsTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });
INSTANTIATE_TEST_SUITE_P(Databases, MatchRecordWriterTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// A store that holds each write until the test lets it through, and fails the ones it is told to.
class GatedRecords final : public MatchRecords {
  public:
    std::vector<std::optional<std::string>> Write(const std::vector<MatchRecordBatch>& batches,
                                                  std::int64_t) override {
        std::unique_lock lock(mutex);
        // The attempt's place in line is the number of attempts before it. The first has index 0
        // and passes once `released` is 1, so a Release that comes early is not lost.
        const std::size_t index = attempts.size();
        attempts.push_back(batches);
        // Announced before the gate, so a test can act while this commit is still held up. The
        // wait below gives up the mutex, which lets Release get in.
        changed.notify_all();
        changed.wait(lock, [&] { return released > index; });
        // Failures come after the gate, so a failing commit needs its own Release and counts in
        // `attempts` but not in `written`.
        if (failing > 0) {
            --failing;
            throw std::runtime_error("the disk is full");
        }
        written.insert(written.end(), batches.begin(), batches.end());
        return std::vector<std::optional<std::string>>(batches.size());
    }
    std::optional<RecordedMatch> Load(const std::string&) override { return std::nullopt; }
    std::optional<MatchSecret> LoadSecret(const std::string&) override { return std::nullopt; }
    std::vector<std::string> OpenMatches() override { return {}; }

    // Returns once the commit has begun, not once it is done; until the matching Release, the
    // store is in the middle of it.
    void WaitForAttempts(std::size_t count) {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return attempts.size() >= count; }));
    }
    void Release() {
        std::lock_guard lock(mutex);
        ++released;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<MatchRecordBatch>> attempts;  // the batches of each commit tried
    std::vector<MatchRecordBatch> written;
    std::size_t released = 0;
    int failing = 0;
};

std::vector<std::int64_t> Numbers(const MatchRecordBatch& batch) {
    std::vector<std::int64_t> numbers;
    for (const MatchRecordEvent& event : batch.events) {
        numbers.push_back(event.number);
    }
    return numbers;
}

// A room's writer over a gated store, and what its callbacks heard.
class GatedWriter {
  public:
    GatedWriter() {
        loops.OnRoom(
            [&] { writer = MatchRecordWriter::Create(journal, "m-gated", 0, loops.room.get_executor()); });
    }

    void Open() {
        // The opening has no event number, so it is noted as 0, and events start at 1.
        loops.OnRoom([&] { writer->Open(Opening("m-gated"), [&] { calledBack.push_back(0); }); });
    }
    void Append(int count) {
        loops.OnRoom([&] {
            for (int i = 0; i < count; ++i) {
                // The callback must be handed over before Append returns the number, so both share
                // a slot that is filled afterwards. That is in time, because callbacks run on this
                // same thread and cannot start until the handler ends.
                auto number = std::make_shared<std::int64_t>();
                *number =
                    writer->Append(181, std::monostate{}, 1, [&, number] { calledBack.push_back(*number); });
            }
        });
    }
    std::vector<std::int64_t> CalledBack() {
        std::vector<std::int64_t> copy;
        // Copied on the room's thread, so there is no race with the callbacks, and those already
        // queued are counted.
        loops.OnRoom([&] { copy = calledBack; });
        return copy;
    }
    // Waits until the callbacks have heard `count` parts.
    void WaitForCallbacks(std::size_t count) {
        // Polls for about five seconds at least and then gives up silently; the check that follows
        // in the test reports what is missing.
        for (int i = 0; i < 1000 && CalledBack().size() < count; ++i) {
            std::this_thread::sleep_for(5ms);
        }
    }

    GatedRecords records;  // outlives the loops, whose workers may still be writing to it
    // 0 for the opening, else the event's number; outlives the loops too, whose callbacks may still run
    std::vector<std::int64_t> calledBack;
    Loops loops;
    std::shared_ptr<MatchRecordJournal> journal =
        MatchRecordJournal::Create(records, kClock, loops.workers.get_executor());
    std::shared_ptr<MatchRecordWriter> writer;
};

TEST(MatchRecordBatchTest, WhatArrivesDuringACommitGoesOutAsTheNextBatchAndIsHeldUntilItsOwnCommit) {
    GatedWriter room;
    room.Open();
    room.records.WaitForAttempts(1);
    room.Append(4);  // while the opening's commit runs
    room.records.Release();
    room.records.WaitForAttempts(2);
    // The second commit is under way but still held, so the opening has been called back and
    // events 1 to 4 have not.
    EXPECT_EQ(room.CalledBack(), std::vector<std::int64_t>{0});
    room.Append(1);  // while the second commit runs
    room.records.Release();
    room.records.WaitForAttempts(3);
    EXPECT_EQ(room.CalledBack(), (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
    room.records.Release();
    // No further commit follows whose start could be awaited, so this polls for the opening and
    // the five events.
    room.WaitForCallbacks(6);

    EXPECT_EQ(room.CalledBack(), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5}));
    // Declared after `room`, so the mutex is free again before the loops are joined; a worker may
    // still need it to leave Write.
    std::lock_guard lock(room.records.mutex);
    ASSERT_EQ(room.records.written.size(), 3u);
    EXPECT_TRUE(room.records.written[0].opening.has_value());
    EXPECT_EQ(Numbers(room.records.written[1]), (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(Numbers(room.records.written[2]), std::vector<std::int64_t>{5});
}

TEST(MatchRecordBatchTest, AFailedCommitIsTriedAgainAndNothingGoesOutBeforeItHolds) {
    GatedWriter room;
    // Set before anything is opened, so no worker can be reading it yet.
    room.records.failing = 2;
    room.Open();
    room.Append(2);
    // Attempts 1 and 2 fail and attempt 3 holds. The check comes before each Release, so even the
    // third time nothing may have gone out.
    for (std::size_t attempt = 1; attempt <= 3; ++attempt) {
        room.records.WaitForAttempts(attempt);
        EXPECT_EQ(room.CalledBack(), std::vector<std::int64_t>{});
        room.records.Release();
    }
    // The retries carried the opening alone although the events were already waiting, so events 1
    // and 2 make up the fourth attempt.
    room.records.WaitForAttempts(4);
    EXPECT_EQ(room.CalledBack(), std::vector<std::int64_t>{0});
    room.records.Release();
    room.WaitForCallbacks(3);

    EXPECT_EQ(room.CalledBack(), (std::vector<std::int64_t>{0, 1, 2}));
    std::lock_guard lock(room.records.mutex);
    ASSERT_EQ(room.records.written.size(), 2u);
    EXPECT_EQ(Numbers(room.records.written[1]), (std::vector<std::int64_t>{1, 2}));
}

TEST(MatchRecordBatchTest, NothingIsAppendedAfterTheResult) {
    GatedWriter room;
    room.Open();
    room.loops.OnRoom([&] {
        room.writer->Close("{}", [] {});
        // Refused at the call itself, while the commits are still held at the gate.
        EXPECT_THROW(room.writer->Append(50, std::string("6;0"), 0, [] {}), std::logic_error);
    });
    room.records.Release();
    room.records.WaitForAttempts(2);
    // Each commit needs its Release: a worker left waiting in Write would keep the join in the
    // destructor of Loops from ever returning.
    room.records.Release();
}

TEST(MatchRecordBatchTest, TheRoomsBatchesHandedOverDuringACommitShareTheNextOne) {
    GatedRecords records;
    Loops loops;
    const std::shared_ptr<MatchRecordJournal> journal =
        MatchRecordJournal::Create(records, kClock, loops.workers.get_executor());
    std::vector<std::shared_ptr<MatchRecordWriter>> rooms;
    loops.OnRoom([&] {
        for (const std::string matchId : {"m-a", "m-b", "m-c"}) {
            rooms.push_back(MatchRecordWriter::Create(journal, matchId, 0, loops.room.get_executor()));
        }
        // Only the first room opens here, so its commit occupies the shared journal while the
        // other two hand over their batches.
        rooms[0]->Open(Opening("m-a"), [] {});
    });
    records.WaitForAttempts(1);
    loops.OnRoom([&] {
        rooms[1]->Open(Opening("m-b"), [] {});
        rooms[2]->Open(Opening("m-c"), [] {});
    });
    records.Release();
    records.WaitForAttempts(2);
    records.Release();
    std::lock_guard lock(records.mutex);
    // The second commit must carry both waiting openings, in the order they were handed over.
    ASSERT_EQ(records.attempts[1].size(), 2u);
    EXPECT_EQ(records.attempts[1][0].matchId, "m-b");
    EXPECT_EQ(records.attempts[1][1].matchId, "m-c");
}

}  // namespace
}  // namespace tiravel::server::testing
