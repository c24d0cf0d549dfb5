#pragma once

#include <boost/asio/thread_pool.hpp>
#include <memory>
#include <optional>

#include "server/Clock.h"
#include "server/EndpointRegistry.h"
#include "server/EventLoops.h"
#include "server/HttpRouter.h"
#include "server/MatchRecords.h"
#include "server/RunningMatches.h"
#include "server/ServerConfig.h"
#include "server/ServerContext.h"
#include "server/SessionTracker.h"
#include "server/SqlDatabase.h"
#include "server/Storage.h"
#include "server/TokenService.h"
#include "server/redis/RedisClient.h"

namespace tiravel::server {

class Listener;

// tiravel-server as a library: opens and migrates the database and binds the listening port when
// constructed; services are installed into Endpoints() and Pages() (see InstallServices), then
// Start() runs the network threads, one event loop each. Stop() (or the destructor) closes every connection
// and joins.
class Server {
  public:
    explicit Server(ServerConfig config);
    Server(ServerConfig config, const Clock& clock);
    ~Server();

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    ServerContext& Context() { return *context; }
    EndpointRegistry& Endpoints() { return endpoints; }
    std::uint16_t Port() const;
    // One round trip to the database; false (and a warning logged) when it fails.
    bool DatabaseAnswers();
    // One PING to Redis; true when the server runs without Redis.
    bool RedisAnswers();

    void Start();
    void Stop();

  private:
    ServerConfig config;
    std::unique_ptr<SqlDatabase> database;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<RedisClient> redis;  // null without --redis
    std::unique_ptr<MatchRecords> matchRecords;
    RunningMatches runningMatches;
    TokenService tokens;
    EventLoops loops;
    boost::asio::thread_pool blockingWork;
    // Before the services, which use it until they are gone.
    RoomWitnessBoard rooms;
    EndpointRegistry endpoints;
    HttpRouter pages;
    SessionTracker tracker;
    std::shared_ptr<Listener> listener;
    std::unique_ptr<ServerContext> context;
    bool started = false;
    bool stopped = false;
};

}  // namespace tiravel::server
