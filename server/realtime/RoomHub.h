#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/strand.hpp>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/realtime/RealtimeCommand.h"
#include "server/realtime/RealtimeLimits.h"
#include "server/realtime/RoomDirectory.h"
#include "server/realtime/RoomEntrant.h"
#include "server/realtime/RoomHost.h"

namespace tiravel::server {

// The realtime room service's meeting place: creates rooms, finds them by name or by filter, keeps the
// lobbies' room lists up to date. The directory runs on the hub's own strand, every room on the event
// loop of the connection that opened it (RoomHost), so a busy room never holds up another. Every call
// may come from any thread.
class RoomHub {
  public:
    // `witnessBoard`, when given, hears of every member who leaves a room; with `leasing`, every room
    // serves only while it holds its lease; `matches`, when given, referees the game rooms.
    RoomHub(boost::asio::any_io_executor executor, const RealtimeLimits& limits,
            const RoomWitnessBoard* witnessBoard = nullptr, RoomLeasing* leasing = nullptr,
            const MatchSettings* matches = nullptr);
    RoomHub(const RoomHub&) = delete;
    RoomHub& operator=(const RoomHub&) = delete;

    void JoinLobby(RoomEntrant entrant);
    void LeaveLobby(const std::string& gameVersion, std::uint64_t connectionId);

    // Each of these ends in exactly one call of `done` on the entrant's strand; a refusal has been
    // replied to the entrant by then.
    void CreateRoom(RoomEntrant entrant, CreateRoomCommand command, RoomEntryHandler done);
    void JoinRoom(RoomEntrant entrant, std::string name, RoomEntryHandler done);
    void JoinRandomRoom(RoomEntrant entrant, RoomProperties expected, RoomEntryHandler done);
    // A random join that opens a room with `options` when none matches. The last search and the opening
    // happen in one step on the hub's strand, so of two such entrants racing for the same table the
    // second finds the room the first opened.
    void JoinOrCreateRoom(RoomEntrant entrant, RoomProperties expected, RoomOptions options,
                          RoomEntryHandler done);

    // What rooms report about themselves.
    void UpdateListing(const std::string& gameVersion, RoomListing listing);
    void RoomEnded(const std::string& gameVersion, const std::string& name, std::shared_ptr<RoomHost> host);
    void MemberLeft(const std::string& matchId, const std::string& userId) const;

    // Hands the room of that name (in any game version) as the wallet sees it to `answer`, on a room's
    // or the hub's strand; empty when there is none.
    void Witness(const std::string& name, std::function<void(std::optional<WitnessedRoom>)> answer);

  private:
    // A random join under way: the rooms it tried, what is left of its attempts, and the room to open
    // when nothing matches (none for a plain random join).
    struct RoomSearch {
        RoomEntrant entrant;
        RoomProperties expected;
        std::optional<RoomOptions> fallback;
        RoomEntryHandler done;
        std::set<const RoomHost*> tried;
        int attemptsLeft = 0;
    };

    void Refuse(const RoomEntrant& entrant, const RoomError& error, const RoomEntryHandler& done);
    bool RefusedWhileDraining(const RoomEntrant& entrant, const RoomEntryHandler& done);
    std::optional<RoomError> OpeningRefusal(const std::string& userId) const;
    bool MayOpenRoom(const std::string& userId) const;
    // `sharedTable`: the room is a public table that waits in the queue of all the processes.
    void OpenRoom(RoomEntrant entrant, std::string name, RoomOptions options, RoomEntryHandler done,
                  bool sharedTable = false);
    void JoinElsewhere(RoomEntrant entrant, const std::string& name, RoomEntryHandler done);
    void Begin(std::shared_ptr<RoomSearch> search);
    void TakeSharedSeat(std::shared_ptr<RoomSearch> search);
    void TakeSeat(std::shared_ptr<RoomSearch> search, const std::string& newName,
                  std::optional<TableSeat> seat);
    void EnterSharedTable(std::shared_ptr<RoomSearch> search, TableSeat seat);
    void EnterByName(RoomEntrant entrant, std::string name, RoomEntryHandler done);
    // Runs `next` once the shared table of that name has opened here (or failed to); false when this
    // process is not opening it.
    bool AfterOpening(const std::string& name, std::function<void()> next);
    void Opened(const std::string& name);
    void Search(std::shared_ptr<RoomSearch> search);
    std::shared_ptr<RoomHost> NextCandidate(const RoomSearch& search) const;
    std::string MakeUpRoomName(const std::string& gameVersion);
    void ForgetOpener(const RoomHost* host);
    void FlushSoon();

    const RealtimeLimits& limits;
    const RoomWitnessBoard* witnessBoard;
    RoomLeasing* leasing;
    const MatchSettings* matches;
    boost::asio::strand<boost::asio::any_io_executor> strand;
    // Touched on `strand` only.
    RoomDirectory directory;
    // Who opened each room, and how many open rooms each account has opened.
    std::unordered_map<const RoomHost*, std::string> openers;
    std::unordered_map<std::string, std::size_t> roomsOpenedBy;
    // The names of the shared tables this process asked the queue for and has not opened yet, with the
    // entries that wait for them.
    std::unordered_map<std::string, std::vector<std::function<void()>>> tablesOpening;
    std::mt19937_64 nameSource{std::random_device{}()};
    bool flushPending = false;
};

}  // namespace tiravel::server
