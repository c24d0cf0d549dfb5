/*
 * Runs the server program in one of three ways, chosen by the parsed command line: print the
 * usage, carry out one social command on the database, or serve until SIGINT or SIGTERM. Social
 * commands work on the storage directly and never start the server. The exit code tells the
 * result: 0 for success, 2 for bad usage, 1 for another failure.
 */
#include <spdlog/spdlog.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <iostream>

#include "server/CommandLine.h"
#include "server/Database.h"
#include "server/Migrations.h"
#include "server/Server.h"
#include "server/Services.h"
#include "server/SocialSeed.h"
#include "server/SqlStorage.h"

namespace {

using namespace tiravel::server;

// A command matches only with its exact number of words, so "add-user 7" without a name ends as
// unknown, with 2. Migrations run first, so the storage finds its tables even in a new database.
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
        const std::optional<SocialUser> user = storage.FindSocialUser(words[1]);
        if (!user) {
            std::cerr << "no social user " << words[1] << "\n";
            return 1;
        }
        // The entry repeats the stored name, so that only the password is new.
        SocialSeed::Apply(storage,
                          {{"users", {{{"id", words[1]}, {"name", user->name}, {"password", password}}}}});
        std::cout << "social user " << words[1] << " has a new password\n";
    } else if (words.size() == 3 && words[0] == "befriend") {
        // The arrays are spelled out because nlohmann::json would read a braced list of string
        // pairs as an object, {"a": "b"}.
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

int Serve(const CommandLine& line) {
    boost::asio::io_context signals;
    boost::asio::signal_set stopSignals(signals, SIGINT, SIGTERM);
    Server server(line.config);
    InstallServices(server);
    server.Start();

    // The signals were registered before the start, so one that arrived meanwhile is queued for
    // this wait. It is the only work of `signals`: run() blocks until a signal comes, then returns
    // and lets Stop() follow.
    stopSignals.async_wait([](const boost::system::error_code&, int signal) {
        spdlog::info("signal {} received, shutting down", signal);
    });
    signals.run();
    server.Stop();
    return 0;
}

}  // namespace

// std::invalid_argument must be caught before its base std::exception, or bad usage would end with
// 1.
int main(int argc, char** argv) {
    try {
        const CommandLine line = CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
        spdlog::set_level(spdlog::level::from_str(line.logLevel));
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
        std::cerr << "tiravel-server: " << error.what() << "\n";
        return 2;
    } catch (const std::exception& error) {
        spdlog::critical("tiravel-server failed: {}", error.what());
        return 1;
    }
    return 1;
}
