#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <string>

#include "server/Clock.h"
#include "server/HttpRouter.h"
#include "server/MatchRecords.h"
#include "server/RunningMatches.h"
#include "server/ServerConfig.h"
#include "server/Storage.h"
#include "server/TokenService.h"
#include "server/economy/RoomWitness.h"
#include "server/redis/RedisClient.h"

namespace tiravel::server {

// What the server lends its services. Everything here outlives every service and session.
struct ServerContext {
    const ServerConfig& config;
    const Clock& clock;
    TokenService& tokens;
    Storage& storage;
    // The network event loop; never block it.
    boost::asio::io_context& io;
    // Threads for blocking work (database, password hashing).
    boost::asio::thread_pool& blockingWork;
    HttpRouter& pages;
    // Where clients reach this server's HTTP pages, without a trailing '/'.
    std::string publicUrl;
    // Where the realtime service vouches for its rooms to the wallet.
    RoomWitnessBoard& rooms;
    // The directory shared with the other processes of the service; null without --redis.
    RedisClient* redis;
    // HOST:PORT where the other processes of the service reach this one: the players' address.
    std::string peerAddress;
    // The records of refereed matches, as they are played.
    MatchRecords& matchRecords;
    RunningMatches& runningMatches;
};

}  // namespace tiravel::server
