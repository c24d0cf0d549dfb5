/*
 * Entry point of the server process: it parses the command line, sets up logging, then prints the
 * usage, runs one social command against the database, or serves until a signal comes. While
 * serving, the main thread waits for signals; SIGTERM leads to a drain that polls the open-room
 * metric, and SIGINT goes straight to shutdown. The draining flag in the shared metrics links that
 * drain to a probe of the admin listener. Exceptions end in main, which turns them into exit
 * codes.
 */
#include <spdlog/spdlog.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <csignal>
#include <functional>
#include <iostream>
#include <memory>

#include "server/AdminListener.h"
#include "server/CommandLine.h"
#include "server/Database.h"
#include "server/JsonLogLines.h"
#include "server/Metrics.h"
#include "server/Migrations.h"
#include "server/ProcessLimits.h"
#include "server/Server.h"
#include "server/Services.h"
#include "server/SocialSeed.h"
#include "server/SqlStorage.h"

namespace {

using namespace tiravel::server;

// Returns 0 when done, 1 for an unknown user and 2 for an unknown command. Migrations run before
// the words are looked at, so each command finds the current schema.
int RunSocialCommand(const CommandLine& line) {
    const std::vector<std::string>& words = line.socialCommand;
    auto database = OpenDatabase(line.config.databaseUrl, 1);
    Migrations::Apply(*database);
    SqlStorage storage(*database);
    if (words.size() == 3 && words[0] == "add-user") {
        SocialSeed::Apply(storage, {{"users", {{{"id", words[1]}, {"name", words[2]}}}}});
        std::cout << "social user " << words[1] << " is \"" << words[2] << "\"\n";
    } else if (words.size() == 2 && words[0] == "set-password") {
        // From standard input, never the command line, where other users of the machine see it.
        std::string password;
        std::getline(std::cin, password);
        // The seed entry below carries a name too, so the stored one is looked up and passed back
        // unchanged.
        const std::optional<SocialUser> user = storage.FindSocialUser(words[1]);
        if (!user) {
            std::cerr << "no social user " << words[1] << "\n";
            return 1;
        }
        SocialSeed::Apply(storage,
                          {{"users", {{{"id", words[1]}, {"name", user->name}, {"password", password}}}}});
        std::cout << "social user " << words[1] << " has a new password\n";
    } else if (words.size() == 3 && words[0] == "befriend") {
        // The arrays are spelled out because nlohmann::json reads a braced list of string-led
        // pairs as an object: {{"a", "b"}} would become {"a": "b"}.
        SocialSeed::Apply(
            storage, {{"friendships", nlohmann::json::array({nlohmann::json::array({words[1], words[2]})})}});
        std::cout << words[1] << " and " << words[2] << " are friends\n";
    } else if (words.size() == 1 && words[0] == "list") {
        for (const SocialUser& user : storage.ListSocialUsers()) {
            std::cout << user.socialId << "\t" << user.name << "\n";
        }
    } else if (words.size() == 2 && words[0] == "seed") {
        SocialSeed::ApplyFile(storage, words[1]);
        std::cout << "loaded " << words[1] << "\n";
    } else {
        std::cerr << "unknown social command (see --help)\n";
        return 2;
    }
    return 0;
}

// SIGINT and SIGTERM, waited for on the main thread.
class StopSignals {
  public:
    // From here on the signals no longer end the process by default; one that arrives while
    // nothing waits is queued for the next wait.
    StopSignals() : signals(io, SIGINT, SIGTERM) {}

    int Next() {
        int received = 0;
        signals.async_wait([&received](const boost::system::error_code& error, int signal) {
            if (!error) {
                received = signal;
            }
        });
        // An io_context that ran out of work stays stopped, and run() would return at once without
        // this. The handler's reference to `received` holds because run() returns only after the
        // handler has run.
        io.restart();
        io.run();
        return received;
    }

    // Waits until `done` holds (checked every 100 ms), the time is up or another signal comes; false
    // unless `done` held.
    template <class Done>
    bool WaitFor(Done done, std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        bool interrupted = false;
        signals.async_wait([&interrupted](const boost::system::error_code& error, int signal) {
            if (!error) {
                interrupted = true;
                spdlog::info("signal {} during the drain: stopping now", signal);
            }
        });
        boost::asio::steady_timer poll(io);
        bool held = false;
        // A std::function, so that the timer's handler can call it again by name. The handlers
        // refer to locals of this method, so it must not return before run() has finished them
        // all.
        std::function<void()> check = [&] {
            if (interrupted) {
                return;
            }
            // Asked before the deadline is checked, so a limit of 0 s still tests `done` once and
            // can return true.
            held = done();
            if (held || std::chrono::steady_clock::now() >= deadline) {
                // Ends the pending signal wait with an error, which leaves `interrupted` false;
                // otherwise run() would go on waiting for a signal.
                signals.cancel();
                return;
            }
            poll.expires_after(std::chrono::milliseconds(100));
            poll.async_wait([&check](const boost::system::error_code& error) {
                if (!error) {
                    check();
                }
            });
        };
        io.restart();
        check();
        io.run();
        return held;
    }

  private:
    boost::asio::io_context io;
    boost::asio::signal_set signals;
};

// Opens no new tables, lets the running rooms end by themselves, within the limit.
void Drain(StopSignals& signals, std::chrono::seconds limit) {
    ServerMetrics& metrics = Metrics();
    // Set before the wait, so the admin listener's probe reports the drain from its start.
    metrics.draining = true;
    spdlog::info("SIGTERM: draining, {} rooms open; no new rooms, stopping when they end or in {} s",
                 metrics.roomsOpen.Value(), limit.count());
    if (signals.WaitFor([&metrics] { return metrics.roomsOpen.Value() <= 0; }, limit)) {
        spdlog::info("drained: every room has ended");
    } else {
        spdlog::warn("drain over with {} rooms open", metrics.roomsOpen.Value());
    }
}

// On the address asked for; the default one (the port after the players') gives way to a free port
// when something else holds it, since nobody named it.
std::unique_ptr<AdminListener> OpenAdminListener(const CommandLine& line, AdminListener::Probes probes) {
    try {
        // The probes are copied here, not moved, since the fallback below still needs them.
        return std::make_unique<AdminListener>(line.adminHost, line.AdminPort(), probes);
    } catch (const boost::system::system_error& error) {
        if (line.adminPort) {
            throw;
        }
        spdlog::warn("admin port {} is taken ({}); using a free one", line.AdminPort(), error.what());
        // Port 0 lets the system choose a free port.
        return std::make_unique<AdminListener>(line.adminHost, 0, std::move(probes));
    }
}

int Serve(const CommandLine& line) {
    // Built before the server, so a signal during startup is kept until Next() asks for it.
    StopSignals signals;
    RaiseOpenFileLimit();
    Server server(line.config);
    InstallServices(server);
    // Declared after the server and so destroyed before it: the probes hold references to the
    // server.
    const std::unique_ptr<AdminListener> admin =
        OpenAdminListener(line, {[&server] { return server.DatabaseAnswers(); },
                                 [] { return Metrics().draining.load(std::memory_order_relaxed); },
                                 [&server] { return server.RedisAnswers(); }});
    server.Start();
    admin->Start();

    const int signal = signals.Next();
    spdlog::info("signal {} received", signal);
    if (signal == SIGTERM) {
        Drain(signals, line.drainTime);
    }
    spdlog::info("shutting down");
    // The admin listener stops last, so it stays up through the drain and the server's stop.
    server.Stop();
    admin->Stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const CommandLine line = CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
        spdlog::set_level(spdlog::level::from_str(line.logLevel));
        if (line.logFormat == CommandLine::LogFormat::Json) {
            UseJsonLogLines();
        }
        switch (line.mode) {
            case CommandLine::Mode::Help:
                std::cout << CommandLine::Usage();
                return 0;
            case CommandLine::Mode::Social:
                return RunSocialCommand(line);
            case CommandLine::Mode::Serve:
                return Serve(line);
        }
    } catch (const std::invalid_argument& error) {
        // Must precede the std::exception handler, its base class, which would otherwise catch
        // this too and return 1 instead of 2.
        std::cerr << "tiravel-server: " << error.what() << "\n";
        return 2;
    } catch (const std::exception& error) {
        spdlog::critical("tiravel-server failed: {}", error.what());
        return 1;
    }
    return 1;
}
