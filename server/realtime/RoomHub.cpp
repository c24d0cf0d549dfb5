#include "server/realtime/RoomHub.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <cstdio>

#include "server/Metrics.h"
#include "server/realtime/RealtimeJson.h"

namespace tiravel::server {

namespace net = boost::asio;

RoomHub::RoomHub(net::any_io_executor executor, const RealtimeLimits& limits,
                 const RoomWitnessBoard* witnessBoard, RoomLeasing* leasing, const MatchSettings* matches)
    : limits(limits),
      witnessBoard(witnessBoard),
      leasing(leasing),
      matches(matches),
      strand(net::make_strand(executor)) {}

void RoomHub::JoinLobby(RoomEntrant entrant) {
    net::post(strand, [this, entrant = std::move(entrant)]() mutable {
        directory.JoinLobby(entrant.gameVersion, std::move(entrant.session), entrant.requestId);
    });
}

void RoomHub::LeaveLobby(const std::string& gameVersion, std::uint64_t connectionId) {
    net::post(strand, [this, gameVersion, connectionId] { directory.LeaveLobby(gameVersion, connectionId); });
}

// A draining server lets its running rooms finish but opens and fills no new table.
bool RoomHub::RefusedWhileDraining(const RoomEntrant& entrant, const RoomEntryHandler& done) {
    if (!Metrics().draining.load(std::memory_order_relaxed)) {
        return false;
    }
    Refuse(entrant, RoomErrors::kServerDraining, done);
    return true;
}

void RoomHub::CreateRoom(RoomEntrant entrant, CreateRoomCommand command, RoomEntryHandler done) {
    if (RefusedWhileDraining(entrant, done)) {
        return;
    }
    const auto open = [this](RoomEntrant entrant, CreateRoomCommand command, RoomEntryHandler done) {
        net::post(strand, [this, entrant = std::move(entrant), command = std::move(command),
                           done = std::move(done)]() mutable {
            OpenRoom(std::move(entrant), std::move(command.name), std::move(command.options),
                     std::move(done));
        });
    };
    if (leasing == nullptr || command.name.empty()) {
        open(std::move(entrant), std::move(command), std::move(done));
        return;
    }
    // A private code is one among all the processes: claimed there before it opens here.
    const std::string version = entrant.gameVersion;
    const std::string name = command.name;
    leasing->ClaimName(version, name,
                       [this, open, entrant = std::move(entrant), command = std::move(command),
                        done = std::move(done)](bool claimed) mutable {
                           if (claimed) {
                               open(std::move(entrant), std::move(command), std::move(done));
                           } else {
                               Refuse(entrant, RoomErrors::kRoomNameTaken, done);
                           }
                       });
}

std::optional<RoomError> RoomHub::OpeningRefusal(const std::string& userId) const {
    if (directory.RoomCount() >= limits.maxRooms) {
        return RoomErrors::kServerFull;
    }
    if (const auto opened = roomsOpenedBy.find(userId);
        opened != roomsOpenedBy.end() && opened->second >= limits.maxRoomsPerAccount) {
        return RoomErrors::kRoomLimitReached;
    }
    return std::nullopt;
}

bool RoomHub::MayOpenRoom(const std::string& userId) const {
    return !OpeningRefusal(userId);
}

// On the hub's strand: the room is in the directory before this returns, so the next search finds it.
void RoomHub::OpenRoom(RoomEntrant entrant, std::string name, RoomOptions options, RoomEntryHandler done,
                       bool sharedTable) {
    if (const std::optional<RoomError> refusal = OpeningRefusal(entrant.userId)) {
        Refuse(entrant, *refusal, done);
        return;
    }
    const std::string& version = entrant.gameVersion;
    if (!name.empty() && directory.Find(version, name) != nullptr) {
        Refuse(entrant, RoomErrors::kRoomNameTaken, done);
        return;
    }
    if (name.empty()) {
        name = MakeUpRoomName(version);
    }
    Room room(std::move(name), std::move(options), limits);
    const RoomListing listing = room.Listing();
    // The room lives on its opener's event loop: a table's members mostly relay to each other from there.
    auto host =
        std::make_shared<RoomHost>(*this, entrant.session->Executor(), version, std::move(room), matches);
    if (leasing != nullptr) {
        host->HoldLease(*leasing, sharedTable);
    }
    directory.Add(version, listing, host);
    openers.emplace(host.get(), entrant.userId);
    ++roomsOpenedBy[entrant.userId];
    Metrics().roomsOpen.Add(1);
    Metrics().roomsOpened.Add();
    FlushSoon();
    host->Enter(entrant, true, std::nullopt, done,
                [this, entrant, done](const RoomError& error) { Refuse(entrant, error, done); });
}

void RoomHub::JoinRoom(RoomEntrant entrant, std::string name, RoomEntryHandler done) {
    net::post(strand,
              [this, entrant = std::move(entrant), name = std::move(name), done = std::move(done)]() mutable {
                  EnterByName(std::move(entrant), std::move(name), std::move(done));
              });
}

// On the hub's strand.
void RoomHub::EnterByName(RoomEntrant entrant, std::string name, RoomEntryHandler done) {
    std::shared_ptr<RoomHost> host = directory.Find(entrant.gameVersion, name);
    if (host == nullptr && AfterOpening(name, [this, entrant, name, done]() mutable {
            EnterByName(std::move(entrant), std::move(name), std::move(done));
        })) {
        return;  // a seat at this process' new table, taken from another process before it opened here
    }
    if (host == nullptr && leasing != nullptr && entrant.forward) {
        JoinElsewhere(std::move(entrant), name, std::move(done));
        return;
    }
    if (host == nullptr) {
        Refuse(entrant, RoomErrors::kRoomMissing, done);
        return;
    }
    host->Enter(entrant, false, std::nullopt, done,
                [this, entrant, done](const RoomError& error) { Refuse(entrant, error, done); });
}

bool RoomHub::AfterOpening(const std::string& name, std::function<void()> next) {
    const auto opening = tablesOpening.find(name);
    if (opening == tablesOpening.end()) {
        return false;
    }
    opening->second.push_back(std::move(next));
    return true;
}

void RoomHub::Opened(const std::string& name) {
    const auto opening = tablesOpening.find(name);
    if (opening == tablesOpening.end()) {
        return;
    }
    const std::vector<std::function<void()>> waiting = std::move(opening->second);
    tablesOpening.erase(opening);
    for (const auto& next : waiting) {
        next();
    }
}

// A room of another process: the entrant's traffic goes there (RoomForwarder), and no room of this
// process is entered.
void RoomHub::JoinElsewhere(RoomEntrant entrant, const std::string& name, RoomEntryHandler done) {
    const std::string version = entrant.gameVersion;
    leasing->HostElsewhere(
        version, name,
        [this, entrant = std::move(entrant), name, done = std::move(done)](std::optional<std::string> host) {
            if (!host) {
                Refuse(entrant, RoomErrors::kRoomMissing, done);
                return;
            }
            net::post(entrant.session->Executor(), [entrant, host = std::move(*host), name, done] {
                entrant.forward(host, name);
                done(nullptr);
            });
        });
}

void RoomHub::JoinRandomRoom(RoomEntrant entrant, RoomProperties expected, RoomEntryHandler done) {
    if (RefusedWhileDraining(entrant, done)) {
        return;
    }
    auto search = std::make_shared<RoomSearch>(RoomSearch{std::move(entrant),
                                                          std::move(expected),
                                                          std::nullopt,
                                                          std::move(done),
                                                          {},
                                                          limits.randomJoinAttempts});
    net::post(strand, [this, search = std::move(search)]() mutable { Begin(std::move(search)); });
}

void RoomHub::JoinOrCreateRoom(RoomEntrant entrant, RoomProperties expected, RoomOptions options,
                               RoomEntryHandler done) {
    if (RefusedWhileDraining(entrant, done)) {
        return;
    }
    auto search = std::make_shared<RoomSearch>(RoomSearch{std::move(entrant),
                                                          std::move(expected),
                                                          std::move(options),
                                                          std::move(done),
                                                          {},
                                                          limits.randomJoinAttempts});
    net::post(strand, [this, search = std::move(search)]() mutable { Begin(std::move(search)); });
}

// On the hub's strand. With Redis, the public tables of all the processes wait in one queue: a random join
// takes its seat there first.
void RoomHub::Begin(std::shared_ptr<RoomSearch> search) {
    if (leasing != nullptr && search->entrant.forward) {
        TakeSharedSeat(std::move(search));
    } else {
        Search(std::move(search));
    }
}

// The seat is at a table of this process or another (whose host the entrant's traffic then goes to); a
// new table opens here only when none waits anywhere, and only when this process may open one for the
// entrant. A random join that finds no seat there looks among this process' own rooms (opened by
// name, or before Redis failed); so does a join whose seat the shared table refused each time.
void RoomHub::TakeSharedSeat(std::shared_ptr<RoomSearch> search) {
    const RoomEntrant& entrant = search->entrant;
    const int seats = search->fallback && MayOpenRoom(entrant.userId) ? search->fallback->maxPlayers : 0;
    const std::string newName = MakeUpRoomName(entrant.gameVersion);
    // Its seats may be taken before the room opens here: those entries wait for it.
    tablesOpening.try_emplace(newName);
    leasing->TakeTableSeat(entrant.gameVersion, PropertiesToJson(search->expected).dump(), seats, newName,
                           [this, search, newName](std::optional<TableSeat> seat) {
                               net::post(strand, [this, search, newName, seat = std::move(seat)]() mutable {
                                   TakeSeat(std::move(search), newName, std::move(seat));
                               });
                           });
}

void RoomHub::TakeSeat(std::shared_ptr<RoomSearch> search, const std::string& newName,
                       std::optional<TableSeat> seat) {
    if (!seat || !seat->opened) {
        Opened(newName);  // not opened: nobody took a seat there
    }
    if (!seat) {
        Search(std::move(search));
        return;
    }
    if (seat->opened) {
        OpenRoom(std::move(search->entrant), seat->name, std::move(*search->fallback),
                 std::move(search->done), true);
        Opened(seat->name);
        return;
    }
    EnterSharedTable(std::move(search), std::move(*seat));
}

void RoomHub::EnterSharedTable(std::shared_ptr<RoomSearch> search, TableSeat seat) {
    RoomEntrant& entrant = search->entrant;
    if (!seat.here) {
        net::post(entrant.session->Executor(), [search, seat = std::move(seat)] {
            search->entrant.forward(seat.hostAddress, seat.name);
            search->done(nullptr);
        });
        return;
    }
    const std::shared_ptr<RoomHost> host = directory.Find(entrant.gameVersion, seat.name);
    if (host == nullptr &&
        AfterOpening(seat.name, [this, search, seat] { EnterSharedTable(search, seat); })) {
        return;
    }
    const auto tryAgain = [this, search] {
        if (--search->attemptsLeft > 0) {
            TakeSharedSeat(search);
        } else {
            Search(search);
        }
    };
    if (host == nullptr) {
        tryAgain();  // it ended meanwhile
        return;
    }
    host->Enter(search->entrant, false, search->expected, search->done,
                [this, tryAgain](const RoomError&) { net::post(strand, tryAgain); });
}

// The lobby listings lag behind the rooms, so a candidate may have filled up, closed, hidden or changed
// its properties in the meantime: then it says no itself and the search goes on with the next one, from
// a fresh look at the directory. Only when no untried room matches (or the attempts are used up) does
// the search open its fallback room or fail.
void RoomHub::Search(std::shared_ptr<RoomSearch> search) {
    // Used-up attempts are treated like a lack of candidates. With 3 attempts and three refusals,
    // the fourth pass goes straight to the fallback or the failure, even if a fourth room would
    // match.
    std::shared_ptr<RoomHost> candidate = search->attemptsLeft > 0 ? NextCandidate(*search) : nullptr;
    if (candidate == nullptr) {
        if (search->fallback) {
            // Moving out of the shared search is fine here because no callback is under way and
            // the search ends with this call.
            OpenRoom(std::move(search->entrant), std::string(), std::move(*search->fallback),
                     std::move(search->done));
        } else {
            Refuse(search->entrant, RoomErrors::kNoMatchFound, search->done);
        }
        return;
    }
    // Noted before the room is asked, so that the next pass after a refusal skips it.
    search->tried.insert(candidate.get());
    --search->attemptsLeft;
    // Entrant, filter and `done` are copied, as a refusal needs them again. The reason for a
    // single refusal is dropped, and the callback posts back because Search reads the directory.
    candidate->Enter(
        search->entrant, false, search->expected, search->done,
        [this, search](const RoomError&) { net::post(strand, [this, search] { Search(search); }); });
}

std::shared_ptr<RoomHost> RoomHub::NextCandidate(const RoomSearch& search) const {
    // One more than the rooms already tried is enough: with 2 tried, any 3 matches include an
    // untried one. Fewer results may all have been tried, and then the answer is null.
    const auto candidates =
        directory.Candidates(search.entrant.gameVersion, search.expected, search.tried.size() + 1);
    const auto untried = std::find_if(candidates.begin(), candidates.end(),
                                      [&](const auto& host) { return !search.tried.contains(host.get()); });
    return untried == candidates.end() ? nullptr : *untried;
}

void RoomHub::Refuse(const RoomEntrant& entrant, const RoomError& error, const RoomEntryHandler& done) {
    Metrics().errors.For(error.name).Add();
    net::post(entrant.session->Executor(), [done] { done(nullptr); });
    entrant.session->Send(EncodeRoomError(entrant.requestId, error));
}

// Posts from one room keep their order on the strand, so an older listing does not overwrite a
// newer one.
void RoomHub::UpdateListing(const std::string& gameVersion, RoomListing listing) {
    net::post(strand, [this, gameVersion, listing = std::move(listing)] {
        directory.Update(gameVersion, listing);
        FlushSoon();
    });
}

void RoomHub::RoomEnded(const std::string& gameVersion, const std::string& name,
                        std::shared_ptr<RoomHost> host) {
    net::post(strand, [this, gameVersion, name, host = std::move(host)] {
        directory.Remove(gameVersion, name, host.get());
        ForgetOpener(host.get());
        Metrics().roomsOpen.Add(-1);
        FlushSoon();
    });
}

// Runs directly on the calling room's loop, not on the strand. Rooms on different loops may call
// at the same time, so the board has to cope with that.
void RoomHub::MemberLeft(const std::string& matchId, const std::string& userId) const {
    if (witnessBoard != nullptr) {
        witnessBoard->MemberLeft(matchId, userId);
    }
}

void RoomHub::Witness(const std::string& name, std::function<void(std::optional<WitnessedRoom>)> answer) {
    net::post(strand, [this, name, answer = std::move(answer)]() mutable {
        // The strand is needed only for the lookup; the room then answers from its own loop.
        if (std::shared_ptr<RoomHost> host = directory.FindInAnyVersion(name)) {
            host->Witness(std::move(answer));
        } else {
            answer(std::nullopt);
        }
    });
}

void RoomHub::ForgetOpener(const RoomHost* host) {
    const auto opener = openers.find(host);
    if (opener == openers.end()) {
        return;
    }
    if (const auto count = roomsOpenedBy.find(opener->second);
        count != roomsOpenedBy.end() && --count->second == 0) {
        roomsOpenedBy.erase(count);
    }
    openers.erase(opener);
}

// Call on the strand: the generator is not synchronized, and the name stays free only until other
// work runs there.
std::string RoomHub::MakeUpRoomName(const std::string& gameVersion) {
    std::string name;
    do {
        char text[24];
        // Sixteen hex digits padded with zeros, so 255 gives "00000000000000ff"; with the
        // terminator that takes 17 of the 24 bytes.
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(nameSource()));
        name = text;
    } while (directory.Find(gameVersion, name) != nullptr);
    return name;
}

// Changes that pile up while the strand is busy go out to the lobby together.
void RoomHub::FlushSoon() {
    // If three listing updates are queued, the first posts a flush that lands behind the other
    // two, which find it pending. The lobby then gets one push with all three.
    if (flushPending || !directory.HasChanges()) {
        return;
    }
    flushPending = true;
    net::post(strand, [this] {
        // Cleared as the flush runs, so that the next change can post a new one.
        flushPending = false;
        directory.FlushChanges();
    });
}

}  // namespace tiravel::server
