#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tiravel::testing {

// What a program said and how it ended.
struct ProgramResult {
    int exitCode = -1;
    std::string output;  // standard output and standard error, interleaved
};

// A program running beside the test, its output collected as it comes. The guard owns the process: when it
// goes while the program still runs (the test failed or returned early), it stops the program, first asking
// it to end, then killing it, and reaps it, so no program outlives the test that started it.
class ChildProgram {
  public:
    // Starts `program` with `arguments`. `environment` changes the inherited environment: a value sets the
    // variable, nothing removes it.
    ChildProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::optional<std::string>>& environment = {}) {
        std::vector<std::string> words = {program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<std::string> variables = Environment(environment);
        std::vector<char*> argv = Pointers(words);
        std::vector<char*> envp = Pointers(variables);

        // Close-on-exec, so that no other program started meanwhile holds the output open.
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
            exited_ = true;
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        if (spawned != 0) {
            close(pipeEnds[0]);
            pid_ = 0;
            exited_ = true;
            return;
        }
        reader_ = std::thread([this, output = pipeEnds[0]] { Collect(output); });
    }
    ~ChildProgram() { Stop(); }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // The program's result once it has ended within `bound`; nothing while it still runs.
    std::optional<ProgramResult> WaitFor(std::chrono::milliseconds bound) {
        {
            std::unique_lock lock(mutex_);
            if (!ended_.wait_for(lock, bound, [this] { return exited_; })) {
                return std::nullopt;
            }
        }
        return Reap();
    }

    // What the program printed until now, while it runs.
    std::string OutputSoFar() {
        std::lock_guard lock(mutex_);
        return result_.output;
    }

    // Waits for the program's end, however long it takes.
    ProgramResult Wait() {
        {
            std::unique_lock lock(mutex_);
            ended_.wait(lock, [this] { return exited_; });
        }
        return Reap();
    }

    // Ends the program if it still runs: a request to end, and after a grace period the kill.
    void Stop() {
        if (pid_ <= 0) {
            return;
        }
        using namespace std::chrono_literals;
        if (!WaitFor(0ms)) {
            kill(pid_, SIGTERM);
            if (!WaitFor(5s)) {
                kill(pid_, SIGKILL);
                Wait();
            }
        }
    }

  private:
    static std::vector<std::string> Environment(
        const std::map<std::string, std::optional<std::string>>& changes) {
        std::vector<std::string> variables;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string entry = *variable;
            if (!changes.contains(entry.substr(0, entry.find('=')))) {
                variables.push_back(entry);
            }
        }
        for (const auto& [name, value] : changes) {
            if (value) {
                variables.push_back(name + "=" + *value);
            }
        }
        return variables;
    }

    static std::vector<char*> Pointers(std::vector<std::string>& texts) {
        std::vector<char*> out;
        for (std::string& text : texts) {
            out.push_back(text.data());
        }
        out.push_back(nullptr);
        return out;
    }

    // On the reader thread: the output until the program closes it, then the wait for its exit. The exited
    // program is left unreaped, so its id stays its own (and a late kill harmless) until Reap.
    void Collect(int output) {
        char buffer[4096];
        for (ssize_t n; (n = read(output, buffer, sizeof buffer)) > 0;) {
            std::lock_guard lock(mutex_);
            result_.output.append(buffer, static_cast<std::size_t>(n));
        }
        close(output);
        siginfo_t info{};
        while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        std::lock_guard lock(mutex_);
        exited_ = true;
        ended_.notify_all();
    }

    ProgramResult Reap() {
        if (reader_.joinable()) {
            reader_.join();
            int status = 0;
            waitpid(pid_, &status, 0);
            result_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return result_;
    }

    pid_t pid_ = 0;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool exited_ = false;
    ProgramResult result_;
};

// Runs `program` with `arguments` to its end; `environment` as for ChildProgram.
inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                                const std::map<std::string, std::optional<std::string>>& environment = {}) {
    return ChildProgram(program, arguments, environment).Wait();
}

}  // namespace tiravel::testing
