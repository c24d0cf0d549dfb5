/*
 * Starts the server program as a child process, learns its ports and watches for its end. The
 * constructor spawns it with both output streams going to a randomly named log file, then reads
 * the ports back out of that log, because asking for port 0 leaves the choice to the system. Both
 * waiting methods poll the log, which is reread whole each time. Signal() is Send() followed by
 * Exit(), and Exit() zeroes pid once the child is reaped, which tells the destructor that nothing
 * is left to kill.
 */
#include "tests/server/ServerProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "server/Secrets.h"
#include "tests/server/ServerFixture.h"

extern char** environ;

namespace tiravel::server::testing {

using namespace std::chrono_literals;

ServerProcess::ServerProcess(const std::string& databaseUrl, const std::filesystem::path& directory,
                             const std::vector<std::string>& extraArguments)
    : log(directory / ("server-" + Secrets::RandomHex(4) + ".log")) {
    std::vector<std::string> words = {TIRAVEL_SERVER_PROGRAM,
                                      "--listen",
                                      "127.0.0.1:0",
                                      "--db",
                                      databaseUrl,
                                      "--outbox",
                                      (directory / "outbox").string(),
                                      "--title-id",
                                      ServerFixture::kTitleId,
                                      "--realtime-app-id",
                                      ServerFixture::kRealtimeAppId,
                                      "--db-threads",
                                      "2"};
    words.insert(words.end(), extraArguments.begin(), extraArguments.end());
    // These pointers lead into the strings of words, so words must not change until posix_spawn
    // has returned.
    std::vector<char*> argv;
    for (const std::string& word : words) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Descriptor 2 becomes a copy of 1 only after 1 has been opened on the log; the other order
    // would leave standard error on the parent's stream.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        // After a failed spawn pid has no defined value; zero keeps the destructor from signalling
        // some other process.
        pid = 0;
        return;
    }
    port = AwaitLoggedPort(R"(tiravel-server on 127\.0\.0\.1:(\d+))");
    adminPort = AwaitLoggedPort(R"(admin address 127\.0\.0\.1:(\d+))");
}

ServerProcess::~ServerProcess() {
    if (pid > 0) {
        Signal(SIGKILL);
    }
}

int ServerProcess::Signal(int signal) {
    Send(signal);
    return Exit(std::chrono::hours(1)).value_or(-1);
}

void ServerProcess::Send(int signal) const {
    kill(pid, signal);
}

std::optional<int> ServerProcess::Exit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    // waitpid gives 0 only while the child still runs, and it is asked before the deadline is
    // checked, so a zero timeout still notices a child that has already ended.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(10ms);
    }
    pid = 0;
    // An exit with code 3 gives 3, a death by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ServerProcess::Log() const {
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool ServerProcess::AwaitLog(const std::string& text) const {
    // 500 attempts 20 ms apart make about ten seconds.
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (Log().find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

std::uint16_t ServerProcess::AwaitLoggedPort(const std::string& pattern) const {
    const std::regex logged(pattern);
    for (int attempt = 0; attempt < 500; ++attempt) {
        std::smatch match;
        // The match points into this string, so the text needs a name that outlives the search.
        const std::string text = Log();
        if (std::regex_search(text, match, logged)) {
            return static_cast<std::uint16_t>(std::stoi(match[1]));
        }
        std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "the server did not start:\n" << Log();
    return 0;
}

}  // namespace tiravel::server::testing
