/*
 * Keeps two maps under one mutex: matches by id, and the match each player is seated in. Started
 * fills both, Left clears a single seat, and Over clears the remaining seats and then the match,
 * so lookups see the two maps in step.
 */
#include "server/RunningMatches.h"

namespace tiravel::server {

void RunningMatches::Started(const std::string& matchId, const std::string& room,
                             const std::vector<std::string>& players, std::weak_ptr<RoomHost> host) {
    std::lock_guard lock(mutex);
    matches[matchId] = Match{room, players, std::move(host)};
    for (const std::string& player : players) {
        seatedIn[player] = matchId;
    }
}

void RunningMatches::Over(const std::string& matchId) {
    std::lock_guard lock(mutex);
    const auto found = matches.find(matchId);
    if (found == matches.end()) {
        return;
    }
    for (const std::string& player : found->second.players) {
        // A player seated in a later match since keeps that one.
        if (const auto seat = seatedIn.find(player); seat != seatedIn.end() && seat->second == matchId) {
            seatedIn.erase(seat);
        }
    }
    matches.erase(found);
}

// The match keeps its player list unchanged; Over later skips this player, whose seat is gone or
// names another match.
void RunningMatches::Left(const std::string& matchId, const std::string& playerId) {
    std::lock_guard lock(mutex);
    if (const auto seat = seatedIn.find(playerId); seat != seatedIn.end() && seat->second == matchId) {
        seatedIn.erase(seat);
    }
}

std::optional<RunningMatches::Seat> RunningMatches::SeatOf(const std::string& playerId) const {
    std::lock_guard lock(mutex);
    const auto seat = seatedIn.find(playerId);
    if (seat == seatedIn.end()) {
        return std::nullopt;
    }
    // The at() throws if a seat outlives its match, which is why Over removes both under one lock.
    return Seat{matches.at(seat->second).room, seat->second};
}

// Null means either an unknown match or a host already destroyed, since the stored weak pointer
// does not keep it alive.
std::shared_ptr<RoomHost> RunningMatches::HostOf(const std::string& matchId) const {
    std::lock_guard lock(mutex);
    const auto found = matches.find(matchId);
    return found == matches.end() ? nullptr : found->second.host.lock();
}

}  // namespace tiravel::server
