#include "server/Server.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "server/Database.h"
#include "server/Listener.h"
#include "server/Migrations.h"
#include "server/ProcessLimits.h"
#include "server/SqlStorage.h"

namespace tiravel::server {

namespace {

constexpr std::chrono::seconds kShutdownGrace{2};

const SystemClock& DefaultClock() {
    static const SystemClock clock;
    return clock;
}

// One network thread per core the process may run on: pinned to one core (taskset), one thread.
unsigned NetworkThreadCount(unsigned configured) {
    return configured > 0 ? configured : UsableCores();
}

}  // namespace

Server::Server(ServerConfig config) : Server(std::move(config), DefaultClock()) {}

Server::Server(ServerConfig configuration, const Clock& clock)
    : config(std::move(configuration)),
      database(OpenDatabase(config.databaseUrl, std::max(1u, config.databaseThreads))),
      tokens(clock, config.limits.realtimeTokenLifetime),
      blockingWork(std::max(1u, config.databaseThreads)) {
    Migrations::Apply(*database);
    storage = std::make_unique<SqlStorage>(*database);
    const auto address = boost::asio::ip::make_address(config.listenHost);
    listener =
        std::make_shared<Listener>(io, boost::asio::ip::tcp::endpoint(address, config.listenPort),
                                   HttpSession::Routes{endpoints, pages, config.limits, tracker, heartbeats});
    context = std::make_unique<ServerContext>(ServerContext{config, clock, tokens, *storage, io, blockingWork,
                                                            pages, config.PublicUrl(listener->Port())});
    spdlog::info("tiravel-server on {}:{} with database {}", config.listenHost, listener->Port(),
                 RedactDatabaseUrl(config.databaseUrl));
}

Server::~Server() {
    Stop();
}

std::uint16_t Server::Port() const {
    return listener->Port();
}

void Server::Start() {
    keepRunning.emplace(io.get_executor());
    heartbeats.Start();
    listener->Start();
    const unsigned count = NetworkThreadCount(config.networkThreads);
    for (unsigned i = 0; i < count; ++i) {
        networkThreads.emplace_back([this] { io.run(); });
    }
}

void Server::Stop() {
    if (stopped) {
        return;
    }
    stopped = true;
    listener->Stop();
    if (!networkThreads.empty()) {
        tracker.CloseAll("server shutting down");
        if (!tracker.WaitUntilEmpty(kShutdownGrace)) {
            spdlog::warn("{} connections did not close in time; dropping them", tracker.Count());
            tracker.AbortAll();
            tracker.WaitUntilEmpty(kShutdownGrace);
        }
    }
    heartbeats.Stop();
    keepRunning.reset();
    io.stop();
    for (std::thread& thread : networkThreads) {
        thread.join();
    }
    networkThreads.clear();
    blockingWork.join();
    spdlog::info("tiravel-server stopped");
}

}  // namespace tiravel::server
