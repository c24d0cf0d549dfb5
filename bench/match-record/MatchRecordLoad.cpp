// Load program for the match record: N rooms on a few event loops, each sending events at a steady rate
// through its own MatchRecordWriter and one journal on one database, as the server's rooms do. Prints, per
// event, how long it waited from the room handing it over to its row being committed (when the room may send
// it): percentiles and the longest. Run with --help for the options.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/Clock.h"
#include "server/Database.h"
#include "server/Migrations.h"
#include "server/Secrets.h"
#include "server/SqlMatchRecords.h"
#include "server/realtime/MatchRecordWriter.h"

namespace {

namespace net = boost::asio;
using namespace tiravel::server;
using Steady = std::chrono::steady_clock;

// The defaults named in this text are typed by hand and have to be changed together with those in
// Options.
constexpr const char* kUsage =
    R"(tiravel-match-record-load: rooms writing their match records, one writer per room.

Usage: tiravel-match-record-load [OPTIONS]

  --db URL           the database (default: a temporary SQLite file)
  --rooms N          rooms (default 250)
  --rate N           events per second per room (default 4: a four-seat match's rolls, moves,
                     turn ends and digests)
  --seconds N        measured seconds (default 10), after one second of warm-up (the
                     database connections open, every room writes its opening)
  --loops N          room event loops (default 4)
  --db-threads N     database connections and worker threads (default 8, the server's default)
  --help             this text

  tiravel-match-record-load --rooms 250 --rate 4 --seconds 20 --db postgresql://localhost/tiravel_load
)";

struct Options {
    // Left empty, it makes main create a temporary SQLite file and delete it at the end.
    std::string database;
    int rooms = 250;
    double rate = 4;
    int seconds = 10;
    int loops = 4;
    // Sizes both the connection pool and the worker pool that the journal runs on.
    int databaseThreads = 8;
};

// Reads the options from left to right, so a repeated option keeps its last value. An unknown
// option, a missing value or text that does not start with a number throws, and main turns that
// into a message and exit code 1.
Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Advances the loop's own index, so the value is not read again as an option: for "--rooms
        // 100" at i = 1 it returns argv[2] and leaves i at 2, and the loop goes on at 3.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                throw std::invalid_argument(argument + " needs a value");
            }
            return argv[++i];
        };
        if (argument == "--help") {
            std::cout << kUsage;
            std::exit(0);
        } else if (argument == "--db") {
            options.database = value();
        } else if (argument == "--rooms") {
            options.rooms = std::stoi(value());
        } else if (argument == "--rate") {
            options.rate = std::stod(value());
        } else if (argument == "--seconds") {
            options.seconds = std::stoi(value());
        } else if (argument == "--loops") {
            options.loops = std::stoi(value());
        } else if (argument == "--db-threads") {
            options.databaseThreads = std::stoi(value());
        } else {
            throw std::invalid_argument("unknown option " + argument + " (see --help)");
        }
    }
    return options;
}

// The waits of one room, kept on its own loop.
struct Room {
    // The writer and timer are null until the task that main posts to the room's loop has run.
    std::shared_ptr<MatchRecordWriter> writer;
    std::unique_ptr<net::steady_timer> timer;
    std::vector<Steady::duration> waits;
};

// The match id fills the first two fields and is unique to the room and the run, while the secrets
// are drawn anew for each opening.
MatchOpening OpeningOf(const std::string& matchId) {
    MatchRecordStart start{matchId,    matchId, 1, "Classic", 500, {{"A", false, 1}, {"B", false, 2}},
                           {{"fp", 0}}};
    return MatchOpening{std::move(start), MatchSecret{Secrets::RandomHex(32), Secrets::RandomHex(40)}};
}

// Measured from `measured.first` until `measured.second`.
using Span = std::pair<Steady::time_point, Steady::time_point>;

// Hands over one event and sets the timer for the next, until an event would fall at or after the
// end of the span. No timer is set then, which lets the loop run out of work. The room is held by
// reference in both callbacks, so it must stay in place until the loops have stopped. The counter
// only varies the content: 0 gives "1;0;1", 5 gives "1;0;6" and 6 gives "1;0;1" again.
void SendEvents(Room& room, Steady::duration interval, Span measured, int counter) {
    const Steady::time_point handedOver = Steady::now();
    if (handedOver >= measured.second) {
        return;
    }
    room.writer->Append(51, std::string("1;0;") + std::to_string(counter % 6 + 1), 1,
                        [&room, handedOver, measured] {
                            // The handover decides whether an event counts, not the commit: one
                            // handed over during warm-up is left out even if its commit falls in
                            // the measured span, and one handed over just before the end still
                            // counts.
                            if (handedOver >= measured.first) {
                                room.waits.push_back(Steady::now() - handedOver);
                            }
                        });
    // Timed from the actual handover, so a late event moves the later ones back and causes no
    // burst to catch up.
    room.timer->expires_at(handedOver + interval);
    room.timer->async_wait([&room, interval, measured, counter](const boost::system::error_code& error) {
        if (!error) {
            SendEvents(room, interval, measured, counter + 1);
        }
    });
}

double Milliseconds(Steady::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace

int main(int argc, char** argv) try {
    const Options options = Parse(argc, argv);
    // Keeps informational log lines out of the printed result.
    spdlog::set_level(spdlog::level::warn);
    std::filesystem::path temporary;
    std::string url = options.database;
    if (url.empty()) {
        temporary = std::filesystem::temp_directory_path() / ("match-record-load-" + Secrets::RandomHex(6));
        std::filesystem::create_directories(temporary);
        url = "sqlite:" + (temporary / "records.db").string();
    }
    const std::unique_ptr<SqlDatabase> database =
        OpenDatabase(url, static_cast<std::size_t>(options.databaseThreads));
    // A new temporary database is empty, so the schema has to be in place before any room writes.
    Migrations::Apply(*database);
    SqlMatchRecords records(*database);
    const SystemClock clock;
    net::thread_pool workers(static_cast<std::size_t>(options.databaseThreads));

    std::vector<std::unique_ptr<net::io_context>> loops;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
    std::vector<std::thread> threads;
    for (int i = 0; i < options.loops; ++i) {
        loops.push_back(std::make_unique<net::io_context>());
        // The threads start before any room is posted; without a guard, run() would find no work
        // and return at once.
        guards.push_back(net::make_work_guard(*loops.back()));
        threads.emplace_back([&loop = *loops.back()] { loop.run(); });
    }

    // Sets this run's match ids apart from those an earlier run left in the same --db database.
    const std::string run = Secrets::RandomHex(4);
    // The default rate of 4 gives 0.25 s, or 250 ms between a room's events.
    const auto interval =
        std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(1.0 / options.rate));
    const Steady::time_point warmedUp = Steady::now() + std::chrono::seconds(1);
    const Span measured{warmedUp, warmedUp + std::chrono::seconds(options.seconds)};
    const auto journal = MatchRecordJournal::Create(records, clock, workers.get_executor());
    // Sized once and never resized, because the callbacks keep references to the elements.
    // Declared after the loops, so the timers are destroyed before the io_contexts they belong to.
    std::vector<Room> rooms(static_cast<std::size_t>(options.rooms));
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        // Deals the rooms out in turn: 250 rooms on 4 loops make 63, 63, 62 and 62.
        net::io_context& loop = *loops[i % loops.size()];
        // Each loop has a single thread, so setting the room up there means its writer, timer and
        // waits need no lock.
        net::post(loop, [&, i] {
            Room& room = rooms[i];
            const std::string matchId = "load-" + run + "-" + std::to_string(i);
            room.writer = MatchRecordWriter::Create(journal, matchId, 0, loop.get_executor());
            room.timer = std::make_unique<net::steady_timer>(loop);
            // The opening's commit is not timed, and the first event does not wait for it here.
            room.writer->Open(OpeningOf(matchId), [] {});
            // Matches start at any moment, not all at once: each room's first event falls within the
            // first interval.
            room.timer->expires_after(interval * static_cast<long>(i) / static_cast<long>(rooms.size()));
            // With the defaults, room 125 of 250 starts half an interval in, after 125 ms.
            room.timer->async_wait([&room, interval, measured](const boost::system::error_code& error) {
                if (!error) {
                    SendEvents(room, interval, measured, 0);
                }
            });
        });
    }
    // One second of warm-up, the measured seconds, and about two more for the last commits to be
    // reported back to the rooms.
    std::this_thread::sleep_for(std::chrono::seconds(options.seconds) + std::chrono::seconds(3));
    // The guards go only after that wait; each run() then returns once its loop has nothing left
    // to do.
    guards.clear();
    for (std::thread& thread : threads) {
        thread.join();
    }
    workers.join();

    // The waits are read only after the loop threads have been joined, so nothing is still adding
    // to them.
    std::vector<Steady::duration> waits;
    for (const Room& room : rooms) {
        waits.insert(waits.end(), room.waits.begin(), room.waits.end());
    }
    std::sort(waits.begin(), waits.end());
    // Takes the sorted wait at the position rounded down: with 1000 waits, p99 is index 989 (0.99
    // x 999 = 989.01). With no waits it gives 0.
    const auto percentile = [&](double p) {
        return waits.empty()
                   ? 0.0
                   : Milliseconds(waits[static_cast<std::size_t>(p * static_cast<double>(waits.size() - 1))]);
    };
    // With the defaults, rooms that keep pace commit close to 250 x 4 = 1000 events a second; the
    // wait figures are best read beside that rate.
    std::cout << "database " << RedactDatabaseUrl(url) << ", " << options.rooms << " rooms x " << options.rate
              << " events/s for " << options.seconds << " s\n"
              << "events committed " << waits.size() << " ("
              << static_cast<double>(waits.size()) / options.seconds << "/s)\n"
              << "wait before sending, ms: p50 " << percentile(0.5) << ", p99 " << percentile(0.99)
              << ", p99.9 " << percentile(0.999) << ", longest "
              << (waits.empty() ? 0.0 : Milliseconds(waits.back())) << "\n";
    // The path is set only when no --db was given, so a database named by the user is never
    // removed.
    if (!temporary.empty()) {
        std::filesystem::remove_all(temporary);
    }
    return 0;
} catch (const std::exception& error) {
    std::cerr << "tiravel-match-record-load: " << error.what() << "\n";
    return 1;
}
