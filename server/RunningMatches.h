#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tiravel::server {

class RoomHost;

// The refereed matches under way on this server, from their start to their result: which room holds each,
// and which match each player holds a seat in (for a player's return, and for its friends who would
// watch). Thread-safe: every connection asks it.
class RunningMatches {
  public:
    struct Seat {
        std::string room;
        std::string matchId;
    };

    void Started(const std::string& matchId, const std::string& room, const std::vector<std::string>& players,
                 std::weak_ptr<RoomHost> host);
    void Over(const std::string& matchId);
    // The player left the match: it holds no seat in it any more.
    void Left(const std::string& matchId, const std::string& playerId);

    // The running match the player holds a seat in, if any.
    std::optional<Seat> SeatOf(const std::string& playerId) const;
    std::shared_ptr<RoomHost> HostOf(const std::string& matchId) const;

  private:
    struct Match {
        std::string room;
        std::vector<std::string> players;
        std::weak_ptr<RoomHost> host;
    };

    mutable std::mutex mutex;
    std::unordered_map<std::string, Match> matches;         // by match id
    std::unordered_map<std::string, std::string> seatedIn;  // match id by player id
};

}  // namespace tiravel::server
