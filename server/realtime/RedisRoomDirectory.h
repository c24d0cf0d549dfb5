#pragma once

#include <chrono>

#include "server/realtime/SharedRoomDirectory.h"
#include "server/redis/RedisClient.h"

namespace tiravel::server {

// The shared room directory in Redis. Each room is a hash "tiravel:room:VERSION:NAME" (host, match,
// filter, free seats) guarded by the room's lease (RedisLeases, named by RoomLeaseName): a room whose
// host stopped renewing it counts as gone, and a waiting table whose lease ran out is dropped by the
// next taker instead of swallowing its seat. A table's room is taken with its lease in one script, so
// the opener hosts it from that moment on and keeps it with its LeaseRenewer (the same holder name).
class RedisRoomDirectory : public SharedRoomDirectory {
  public:
    // `leaseLimit` is the time limit of the lease a new room gets.
    RedisRoomDirectory(RedisClient& redis, std::chrono::milliseconds leaseLimit);

    // The name of a room's lease, for its host's LeaseRenewer.
    static std::string RoomLeaseName(const std::string& version, const std::string& name);

    RoomPlace TakeTableSeat(const std::string& version, const std::string& filter, int seats,
                            const std::string& newName, const std::string& host,
                            const std::string& matchId) override;
    void ReturnTableSeat(const std::string& version, const std::string& name) override;
    void CloseTable(const std::string& version, const std::string& name) override;
    bool ClaimName(const std::string& version, const std::string& name, const std::string& host,
                   const std::string& matchId) override;
    std::optional<std::string> HostOf(const std::string& version, const std::string& name) override;
    std::optional<std::string> HostOfMatch(const std::string& matchId) override;
    void Forget(const std::string& version, const std::string& name, const std::string& host) override;

  private:
    RedisClient& redis;
    const std::chrono::milliseconds leaseLimit;
};

}  // namespace tiravel::server
