/*
 * Carries out the blocking Redis work of the shared directory and the leases on the work pool and
 * hands each outcome to a callback or a log line. The calls post a task and return at once;
 * callbacks run on the pool thread, so a caller that needs its own strand must post back to it. A
 * RedisError gives the same answer as a refusal: empty, false or null. The renewer's holder string
 * marks this process in the directory entries. Tasks capture a bare `this`, so the object must
 * outlive the work queued on the pool.
 */
#include "server/realtime/RoomLeasing.h"

#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>

#include "server/Secrets.h"
#include "server/realtime/RedisRoomDirectory.h"

namespace tiravel::server {

namespace {

// The first process to start makes the key; every other one reads it.
std::string SharedTicketKey(RedisClient& redis) {
    const std::string key = "tiravel:peer-ticket-key";
    // NX writes only when the key is absent, so of several processes starting together one write
    // wins, and the GET below gives them all that value rather than their own random one.
    redis.Command({"SET", key, Secrets::RandomHex(32), "NX"});
    return redis.Command({"GET", key}).text;
}

}  // namespace

// The renewer works on `leases`, which must stay declared before it in the class: members are
// built in declaration order, whatever the order here.
RoomLeasing::RoomLeasing(RedisClient& redis, boost::asio::thread_pool& blockingWork,
                         const std::string& peerAddress, std::chrono::milliseconds limit)
    : blockingWork(blockingWork),
      limit(limit),
      directory(redis, limit),
      leases(redis),
      // A restarted process is a new holder: the rooms it held died with it.
      renewer(leases, peerAddress + "/" + Secrets::RandomHex(4), limit),
      tickets(SharedTicketKey(redis)) {}

void RoomLeasing::HostElsewhere(const std::string& gameVersion, const std::string& name,
                                std::function<void(std::optional<std::string>)> done) {
    boost::asio::post(blockingWork, [this, gameVersion, name, done = std::move(done)] {
        std::optional<std::string> host;
        try {
            host = directory.HostOf(gameVersion, name);
        } catch (const RedisError& error) {
            spdlog::warn("room {} not looked up: {}", name, error.what());
        }
        // Holders are compared whole, random part included. A failed lookup leaves `host` empty
        // and so gives the same answer as a room nobody hosts.
        if (!host || *host == renewer.Holder()) {
            done(std::nullopt);
            return;
        }
        // Callers need only the address, so everything from the last slash is cut: "host:7000/ab"
        // becomes "host:7000".
        done(host->substr(0, host->rfind('/')));
    });
}

void RoomLeasing::TakeTableSeat(const std::string& gameVersion, const std::string& filter, int seats,
                                const std::string& newName,
                                std::function<void(std::optional<TableSeat>)> done) {
    boost::asio::post(blockingWork, [this, gameVersion, filter, seats, newName, done = std::move(done)] {
        std::optional<RoomPlace> place;
        try {
            // No match id is passed at this point; Take adds one through ClaimName.
            place = directory.TakeTableSeat(gameVersion, filter, seats, newName, renewer.Holder(), "");
        } catch (const RedisError& error) {
            spdlog::warn("no seat taken at a table of {}: {}", filter, error.what());
        }
        // An empty name means that no table waited and none was opened, which happens with `seats`
        // 0.
        if (!place || place->name.empty()) {
            done(std::nullopt);
            return;
        }
        // Compared before the random part is cut off below, since the address alone would not tell
        // two starts of a process apart.
        const bool here = place->host == renewer.Holder();
        done(TableSeat{std::move(place->name), place->host.substr(0, place->host.rfind('/')), here,
                       place->opened});
    });
}

void RoomLeasing::ReturnTableSeat(const std::string& gameVersion, const std::string& name) {
    InBackground("seat at table " + name + " not offered again",
                 [this, gameVersion, name] { directory.ReturnTableSeat(gameVersion, name); });
}

void RoomLeasing::CloseTable(const std::string& gameVersion, const std::string& name) {
    InBackground("table " + name + " not closed; it closes with its room",
                 [this, gameVersion, name] { directory.CloseTable(gameVersion, name); });
}

// For steps nobody waits on: the caller learns nothing of a failure. Only RedisError is caught, so
// `step` must not throw anything else.
void RoomLeasing::InBackground(std::string what, std::function<void()> step) {
    boost::asio::post(blockingWork, [what = std::move(what), step = std::move(step)] {
        try {
            step();
        } catch (const RedisError& error) {
            spdlog::warn("{}: {}", what, error.what());
        }
    });
}

void RoomLeasing::ClaimName(const std::string& gameVersion, const std::string& name,
                            std::function<void(bool)> done) {
    boost::asio::post(blockingWork, [this, gameVersion, name, done = std::move(done)] {
        try {
            done(directory.ClaimName(gameVersion, name, renewer.Holder(), ""));
        } catch (const RedisError& error) {
            spdlog::warn("room name {} not claimed: {}", name, error.what());
            done(false);
        }
    });
}

void RoomLeasing::Take(const std::string& gameVersion, const std::string& name, const std::string& matchId,
                       std::function<void()> lost, std::function<void(std::shared_ptr<HeldLease>)> done) {
    boost::asio::post(blockingWork, [this, gameVersion, name, matchId, lost = std::move(lost),
                                     done = std::move(done)]() mutable {
        const std::string lease = RedisRoomDirectory::RoomLeaseName(gameVersion, name);
        try {
            // The name comes first: a lease is taken only for a room the directory grants to this
            // holder. Claiming again under the same holder succeeds, which is how a name from
            // ClaimName gets its match id here.
            if (!directory.ClaimName(gameVersion, name, renewer.Holder(), matchId)) {
                done(nullptr);
                return;
            }
            // `lost` is moved out of the capture, which is why the lambda is mutable.
            done(renewer.Take(lease, std::move(lost)));
        } catch (const RedisError& error) {
            spdlog::warn("room lease {} not taken: {}", lease, error.what());
            done(nullptr);
        }
    });
}

void RoomLeasing::Release(const std::string& gameVersion, const std::string& name,
                          std::shared_ptr<HeldLease> lease) {
    boost::asio::post(blockingWork, [this, gameVersion, name, lease = std::move(lease)] {
        try {
            directory.Forget(gameVersion, name, renewer.Holder());
        } catch (const RedisError& error) {
            spdlog::warn("room {} not forgotten ({}); its lease runs out by itself", name, error.what());
        }
        // Reached even when Forget failed, so the renewer lets go of the lease of an ended room in
        // either case.
        renewer.Release(lease);
    });
}

}  // namespace tiravel::server
