#include "server/realtime/RoomHub.h"

#include <boost/asio/post.hpp>
#include <cstdio>

namespace tiravel::server {

namespace net = boost::asio;

RoomHub::RoomHub(net::any_io_executor executor, const RealtimeLimits& limits,
                 const RoomWitnessBoard* witnessBoard)
    : executor(executor), limits(limits), witnessBoard(witnessBoard), strand(net::make_strand(executor)) {}

void RoomHub::JoinLobby(RoomEntrant entrant) {
    net::post(strand, [this, entrant = std::move(entrant)]() mutable {
        directory.JoinLobby(entrant.gameVersion, std::move(entrant.session), entrant.requestId);
    });
}

void RoomHub::LeaveLobby(const std::string& gameVersion, std::uint64_t connectionId) {
    net::post(strand, [this, gameVersion, connectionId] { directory.LeaveLobby(gameVersion, connectionId); });
}

void RoomHub::CreateRoom(RoomEntrant entrant, CreateRoomCommand command, RoomEntryHandler done) {
    net::post(strand, [this, entrant = std::move(entrant), command = std::move(command),
                       done = std::move(done)]() mutable {
        if (directory.RoomCount() >= limits.maxRooms) {
            Refuse(entrant, RoomErrors::kServerFull, done);
            return;
        }
        const std::string& version = entrant.gameVersion;
        if (!command.name.empty() && directory.Find(version, command.name) != nullptr) {
            Refuse(entrant, RoomErrors::kRoomNameTaken, done);
            return;
        }
        std::string name = command.name.empty() ? MakeUpRoomName(version) : std::move(command.name);
        Room room(name, std::move(command.options), limits);
        const RoomListing listing = room.Listing();
        auto host = std::make_shared<RoomHost>(*this, executor, version, std::move(room));
        directory.Add(version, listing, host);
        FlushSoon();
        host->Enter(entrant, true, std::nullopt, done,
                    [this, entrant, done](const RoomError& error) { Refuse(entrant, error, done); });
    });
}

void RoomHub::JoinRoom(RoomEntrant entrant, std::string name, RoomEntryHandler done) {
    net::post(strand, [this, entrant = std::move(entrant), name = std::move(name),
                       done = std::move(done)]() mutable {
        std::shared_ptr<RoomHost> host = directory.Find(entrant.gameVersion, name);
        if (host == nullptr) {
            Refuse(entrant, RoomErrors::kRoomMissing, done);
            return;
        }
        host->Enter(entrant, false, std::nullopt, done,
                    [this, entrant, done](const RoomError& error) { Refuse(entrant, error, done); });
    });
}

void RoomHub::JoinRandomRoom(RoomEntrant entrant, RoomProperties expected, RoomEntryHandler done) {
    net::post(strand, [this, entrant = std::move(entrant), expected = std::move(expected),
                       done = std::move(done)]() mutable {
        auto candidates = directory.Candidates(entrant.gameVersion, expected,
                                               static_cast<std::size_t>(limits.randomJoinAttempts));
        TryCandidates(std::move(entrant), std::move(expected), std::move(candidates), 0, std::move(done));
    });
}

// The lobby listings lag behind the rooms, so a candidate may have filled up, closed, hidden or changed
// its properties in the meantime: then the next one is tried, and only when all of them say no does the
// random join fail.
void RoomHub::TryCandidates(RoomEntrant entrant, RoomProperties expected,
                            std::vector<std::shared_ptr<RoomHost>> candidates, std::size_t next,
                            RoomEntryHandler done) {
    if (next == candidates.size()) {
        Refuse(entrant, RoomErrors::kNoMatchFound, done);
        return;
    }
    std::shared_ptr<RoomHost> candidate = candidates[next];
    candidate->Enter(
        entrant, false, expected, done,
        [this, entrant, expected, candidates = std::move(candidates), next, done](const RoomError&) mutable {
            net::post(strand, [this, entrant = std::move(entrant), expected = std::move(expected),
                               candidates = std::move(candidates), next, done = std::move(done)]() mutable {
                TryCandidates(std::move(entrant), std::move(expected), std::move(candidates), next + 1,
                              std::move(done));
            });
        });
}

void RoomHub::Refuse(const RoomEntrant& entrant, const RoomError& error, const RoomEntryHandler& done) {
    net::post(entrant.session->Executor(), [done] { done(nullptr); });
    entrant.session->Send(EncodeRoomError(entrant.requestId, error));
}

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
        FlushSoon();
    });
}

void RoomHub::MemberLeft(const std::string& matchId, const std::string& userId) const {
    if (witnessBoard != nullptr) {
        witnessBoard->MemberLeft(matchId, userId);
    }
}

void RoomHub::Witness(const std::string& name, std::function<void(std::optional<WitnessedRoom>)> answer) {
    net::post(strand, [this, name, answer = std::move(answer)]() mutable {
        if (std::shared_ptr<RoomHost> host = directory.FindInAnyVersion(name)) {
            host->Witness(std::move(answer));
        } else {
            answer(std::nullopt);
        }
    });
}

std::string RoomHub::MakeUpRoomName(const std::string& gameVersion) {
    std::string name;
    do {
        char text[24];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(nameSource()));
        name = text;
    } while (directory.Find(gameVersion, name) != nullptr);
    return name;
}

// Changes that pile up while the strand is busy go out to the lobby together.
void RoomHub::FlushSoon() {
    if (flushPending || !directory.HasChanges()) {
        return;
    }
    flushPending = true;
    net::post(strand, [this] {
        flushPending = false;
        directory.FlushChanges();
    });
}

}  // namespace tiravel::server
