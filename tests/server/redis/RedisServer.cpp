/*
 * Starts, pauses and kills a redis-server child process for tests. The constructor picks a port
 * once and Launch spawns the server on it, returning when it answers PING or after recording a
 * test failure; Restart reuses that port, so clients keep their URL. The pid is the shared state:
 * 0 means no child, and the methods that send signals check it first.
 */
#include "tests/server/redis/RedisServer.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "server/redis/RedisClient.h"

extern char** environ;

namespace tiravel::server::testing {

namespace {

using namespace std::chrono_literals;

// A port nothing listens on now; Redis binds it a moment later.
std::uint16_t FreeLoopbackPort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0, left by the zeroed address, makes the kernel choose a free one, which getsockname
    // then reads back.
    bind(probe, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

}  // namespace

RedisServer::RedisServer() : port(FreeLoopbackPort()) {
    Launch();
}

RedisServer::~RedisServer() {
    Resume();
    Stop();
}

void RedisServer::Launch() {
    const std::string dir = directory.Path().string();
    std::vector<std::string> words = {"redis-server",
                                      "--port",
                                      std::to_string(port),
                                      "--bind",
                                      "127.0.0.1",
                                      "--save",
                                      "",
                                      "--appendonly",
                                      "no",
                                      "--dir",
                                      dir,
                                      "--logfile",
                                      dir + "/redis.log",
                                      "--loglevel",
                                      "warning"};
    std::vector<char*> argv;
    // argv points into the strings of words, so words must stay unchanged until the spawn call
    // returns.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        // kill with pid 0 would signal the test's own process group; Stop, Pause and Resume skip
        // it.
        pid = 0;
        ADD_FAILURE() << "cannot start redis-server (scripts/bootstrap installs it)";
        return;
    }
    RedisClient probe(RedisAddress::Parse(Url()), {1, 200ms});
    // Up to 100 tries with 20 ms between them give the server about 2 s or more to start
    // answering.
    for (int attempt = 0; attempt < 100; ++attempt) {
        try {
            probe.Command({"PING"});
            return;
        } catch (const RedisError&) {
            std::this_thread::sleep_for(20ms);
        }
    }
    ADD_FAILURE() << "redis-server did not answer on port " << port;
}

void RedisServer::Stop() {
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGKILL);
    // Waits until the child is gone, which reaps it and frees the port for the next Launch.
    waitpid(pid, nullptr, 0);
    pid = 0;
}

void RedisServer::Restart() {
    Stop();
    Launch();
}

void RedisServer::Pause() const {
    if (pid > 0) {
        kill(pid, SIGSTOP);
    }
}

void RedisServer::Resume() const {
    if (pid > 0) {
        kill(pid, SIGCONT);
    }
}

}  // namespace tiravel::server::testing
