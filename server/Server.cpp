/*
 * Builds the server's parts in dependency order, runs them and takes them down again. The
 * constructor prepares the database, joins Redis if configured, creates the listener and gathers
 * references to it all in the context that services use. Services are installed between
 * construction and Start(). Stop() works in stages, closing connections while the event loops
 * still run and joining the threads last.
 */
#include "server/Server.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "server/Database.h"
#include "server/Listener.h"
#include "server/Migrations.h"
#include "server/ProcessLimits.h"
#include "server/SqlMatchRecords.h"
#include "server/SqlStorage.h"
#include "server/TimedDatabase.h"
#include "server/redis/RedisTokenKey.h"

namespace tiravel::server {

namespace {

// Stop() may wait this long twice, once after the polite close and once after the abort, so up to
// four seconds in all.
constexpr std::chrono::seconds kShutdownGrace{2};

// A static, because the server's context keeps a reference to the clock.
const SystemClock& DefaultClock() {
    static const SystemClock clock;
    return clock;
}

// One network thread per core the process may run on: pinned to one core (taskset), one thread.
unsigned NetworkThreadCount(unsigned configured) {
    return configured > 0 ? configured : UsableCores();
}

std::string PeerAddress(const std::string& host, std::uint16_t port) {
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// The server side of TLS: TLS 1.2 or later, the operator's certificate chain and key. Throws when they
// cannot be read or do not belong together.
std::shared_ptr<boost::asio::ssl::context> MakeTlsContext(const ServerConfig& config) {
    if (!config.ServesTls()) {
        return nullptr;
    }
    namespace ssl = boost::asio::ssl;
    auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
    context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                         ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
    // The certificate goes first so that OpenSSL checks the private key against it on loading.
    context->use_certificate_chain_file(config.tlsCertificateFile.string());
    context->use_private_key_file(config.tlsKeyFile.string(), ssl::context::pem);
    return context;
}

}  // namespace

Server::Server(ServerConfig config) : Server(std::move(config), DefaultClock()) {}

// Members initialise in the order the class declares them; config comes first, so the later ones
// can read it after the parameter was moved from. The caller's clock is held by reference and must
// outlive the server.
Server::Server(ServerConfig configuration, const Clock& clock)
    : config(std::move(configuration)),
      database(std::make_unique<TimedDatabase>(
          OpenDatabase(config.databaseUrl, std::max(1u, config.databaseThreads)))),
      tokens(clock, config.limits.realtimeTokenLifetime),
      loops(NetworkThreadCount(config.networkThreads)),
      blockingWork(std::max(1u, config.databaseThreads)) {
    // The schema has to be up to date before the storage objects built on this database are used.
    Migrations::Apply(*database);
    storage = std::make_unique<SqlStorage>(*database);
    matchRecords = std::make_unique<SqlMatchRecords>(*database);
    if (!config.redisUrl.empty()) {
        redis = std::make_unique<RedisClient>(RedisAddress::Parse(config.redisUrl));
        tokens.ShareKey(SharedRealtimeTokenKey(*redis));
    }
    // Only a numeric address is accepted; a host name such as "localhost" throws here.
    const auto address = boost::asio::ip::make_address(config.listenHost);
    listener = std::make_shared<Listener>(loops, boost::asio::ip::tcp::endpoint(address, config.listenPort),
                                          HttpRoutes{endpoints, pages, config.limits, tracker},
                                          MakeTlsContext(config), config.proxyFrom);
    // Comes after the listener because listenPort may be 0: only the listener knows the port
    // really bound, which goes into the public URL and the peer address.
    context = std::make_unique<ServerContext>(
        ServerContext{config, clock, tokens, *storage, loops.First().Context(), blockingWork, pages,
                      config.PublicUrl(listener->Port()), rooms, redis.get(),
                      PeerAddress(config.listenHost, listener->Port()), *matchRecords, runningMatches});
    spdlog::info("tiravel-server on {}:{} with database {}{}{}", config.listenHost, listener->Port(),
                 RedactDatabaseUrl(config.databaseUrl), redis ? ", Redis " + redis->Address().Redacted() : "",
                 config.ServesTls() ? ", TLS" : "");
}

Server::~Server() {
    Stop();
}

std::uint16_t Server::Port() const {
    return listener->Port();
}

bool Server::DatabaseAnswers() {
    try {
        database->Transact(TransactionMode::Read,
                           [](SqlTransaction& transaction) { transaction.Query("SELECT 1"); });
        return true;
    } catch (const std::exception& error) {
        spdlog::warn("database check failed: {}", error.what());
        return false;
    }
}

bool Server::RedisAnswers() {
    return redis == nullptr || redis->Answers();
}

void Server::Start() {
    started = true;
    loops.Start();
    listener->Start();
}

void Server::Stop() {
    if (stopped) {
        return;
    }
    stopped = true;
    rooms.Close();
    listener->Stop();
    if (started) {
        // The closing handshakes need running loops, so this happens before loops.Stop(), and is
        // skipped if Start() never ran.
        tracker.CloseAll("server shutting down");
        if (!tracker.WaitUntilEmpty(kShutdownGrace)) {
            spdlog::warn("{} connections did not close in time; dropping them", tracker.Count());
            tracker.AbortAll();
            tracker.WaitUntilEmpty(kShutdownGrace);
        }
    }
    loops.StopHeartbeats();
    loops.Stop();
    // join lets blocking jobs already queued finish; the database and storage they may use are
    // members, still alive at this point.
    blockingWork.join();
    spdlog::info("tiravel-server stopped");
}

}  // namespace tiravel::server
