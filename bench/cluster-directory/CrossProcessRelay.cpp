// What a delivery costs when the member is on another process than its room: members raise events
// one at a time in rooms of two, the other member of each waits for each, first with both on the room's
// process, then with the receiver on a second process that relays its room traffic. Prints the delivery time
// (from the send to the receipt, one event in flight) and the CPU both servers spent per delivery.
//   scripts/cluster up 2 && build/release/bench/cluster-directory/tiravel-cross-process-relay [EVENTS]
// The servers are the cluster's first two (127.0.0.1:7361 and :7362, their pids in
// $TIRAVEL_CLUSTER_DIR, default /tmp/tiravel-cluster).
#include <BuildConfiguration.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

class Client {
  public:
    Client(std::uint16_t port, const std::string& path) : ws(io) {
        beast::get_lowest_layer(ws).connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
        ws.handshake("127.0.0.1:" + std::to_string(port), path);
    }

    json Call(const std::string& op, const json& args) {
        const std::uint64_t id = nextId++;
        Send(json{{"id", id}, {"op", op}, {"args", args}}.dump());
        for (;;) {
            json message = Read();
            if (message.value("id", std::uint64_t{0}) == id) {
                if (message.contains("error")) {
                    throw std::runtime_error(op + ": " + message.dump());
                }
                return message["result"];
            }
        }
    }

    void Send(const std::string& text) { ws.write(net::buffer(text)); }

    void AwaitPush(const std::string& name) {
        while (Read().value("push", "") != name) {
        }
    }

  private:
    json Read() {
        buffer.clear();
        ws.read(buffer);
        return json::parse(beast::buffers_to_string(buffer.data()));
    }

    net::io_context io;
    beast::websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    std::uint64_t nextId = 1;
};

// A guest signed in on that process, connected to its /realtime.
struct Member {
    Client backend;
    Client realtime;

    Member(std::uint16_t port, const std::string& customId)
        : backend(port, "/backend"), realtime(port, "/realtime") {
        const std::string id = backend
                                   .Call("loginWithCustomId", {{"titleId", tiravel::build::kBackendTitleId},
                                                               {"customId", customId},
                                                               {"createAccount", true}})
                                   .value("playerId", "");
        const std::string token =
            backend.Call("getRealtimeToken", {{"appId", tiravel::build::kRealtimeAppId}}).value("token", "");
        realtime.Call("connect", {{"appId", tiravel::build::kRealtimeAppId},
                                  {"gameVersion", "1.4"},
                                  {"userId", id},
                                  {"auth", {{"username", id}, {"Token", token}}}});
    }
};

double CpuSeconds(const std::string& pidFile) {
    std::ifstream pidText(pidFile);
    long pid = 0;
    pidText >> pid;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 15 && stat >> field; ++i) {
        if (i == 14 || i == 15) {
            ticks += std::stod(field);  // utime, stime
        }
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A connection may raise 15 events a second: the events go round many rooms of two, one in flight, so
// that each sender stays under its allowance.
constexpr int kRooms = 50;
constexpr auto kPace = std::chrono::microseconds(1500);

struct Pair {
    Pair(std::uint16_t receiverPort, const std::string& tag)
        : sender(7361, "relay-sender-" + tag), receiver(receiverPort, "relay-receiver-" + tag) {}

    Member sender;
    Member receiver;
};

void Measure(const char* what, std::uint16_t receiverPort, int events, const std::string& state) {
    std::mt19937 random{std::random_device{}()};
    std::vector<std::unique_ptr<Pair>> pairs;
    for (int i = 0; i < kRooms; ++i) {
        const std::string tag = std::to_string(random());
        pairs.push_back(std::make_unique<Pair>(receiverPort, tag));
        const std::string room = std::to_string(10'000'000 + random() % 90'000'000);
        pairs.back()->sender.realtime.Call("createRoom", {{"name", room}, {"maxPlayers", 2}});
        pairs.back()->receiver.realtime.Call("joinRoom", {{"name", room}});
    }
    const std::string event =
        json{{"id", 0}, {"op", "raiseEvent"}, {"args", {{"code", 50}, {"content", "6;0"}}}}.dump();
    const double cpuBefore = CpuSeconds(state + "/server-1/pid") + CpuSeconds(state + "/server-2/pid");
    const Clock::time_point start = Clock::now();
    std::vector<double> micros;
    micros.reserve(events);
    for (int i = 0; i < events; ++i) {
        Pair& pair = *pairs[i % kRooms];
        std::this_thread::sleep_until(start + kPace * i);
        const Clock::time_point sent = Clock::now();
        pair.sender.realtime.Send(event);
        pair.receiver.realtime.AwaitPush("event");
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
    const double cpu = CpuSeconds(state + "/server-1/pid") + CpuSeconds(state + "/server-2/pid") - cpuBefore;
    std::sort(micros.begin(), micros.end());
    std::cout << what << ": " << events << " deliveries at " << 1'000'000 / kPace.count() << " a second, p50 "
              << micros[micros.size() / 2] << " us, p99 " << micros[micros.size() * 99 / 100]
              << " us, both servers' CPU " << cpu * 1e6 / events << " us per delivery\n";
}

}  // namespace

int main(int argc, char** argv) {
    const int events = argc > 1 ? std::atoi(argv[1]) : 3000;
    const char* state = std::getenv("TIRAVEL_CLUSTER_DIR");
    try {
        Measure("same process", 7361, events, state != nullptr ? state : "/tmp/tiravel-cluster");
        Measure("across processes", 7362, events, state != nullptr ? state : "/tmp/tiravel-cluster");
    } catch (const std::exception& error) {
        std::cerr << "tiravel-cross-process-relay: " << error.what()
                  << " (is scripts/cluster up 2 running?)\n";
        return 1;
    }
    return 0;
}
