#include "server/realtime/RoomHost.h"

#include <algorithm>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>

#include "server/Metrics.h"
#include "server/ServiceError.h"
#include "server/realtime/RoomHub.h"

namespace tiravel::server {

namespace net = boost::asio;

RoomHost::RoomHost(RoomHub& hub, net::any_io_executor executor, std::string gameVersion, Room room,
                   const MatchSettings* matches)
    : hub(hub), loop(std::move(executor)), gameVersion(std::move(gameVersion)), room(std::move(room)) {
    if (matches != nullptr) {
        table = MatchTable::ForRoom(
            this->room.Listing().customProperties, this->room,
            {loop, [this] { return std::shared_ptr<void>(shared_from_this()); }, [this] { ReportListing(); },
             [this] { return weak_from_this(); },
             [this](std::uint64_t connectionId) { RemoveMember(connectionId, std::nullopt); }},
            *matches);
    }
}

// The entrant comes over to the room's loop first, so that its events reach the others (and theirs reach
// it) without a hop between threads.
void RoomHost::Enter(RoomEntrant entrant, bool created, std::optional<RoomProperties> expected,
                     RoomEntryHandler entered, std::function<void(const RoomError&)> refused) {
    RoomRelocation relocate = std::move(entrant.relocate);
    auto enter = [self = shared_from_this(), entrant = std::move(entrant), created,
                  expected = std::move(expected), entered = std::move(entered),
                  refused = std::move(refused)]() mutable {
        if (!self->Serving()) {
            refused(RoomErrors::kRoomMissing);
            return;
        }
        if (expected && !RandomJoinMayEnter(self->room.Listing(), *expected)) {
            refused(RoomErrors::kNoMatchFound);
            return;
        }
        if (const auto refusal =
                self->room.Admit(entrant.session, entrant.userId, created, entrant.removed)) {
            refused(*refusal);
            return;
        }
        const std::uint64_t connectionId = entrant.session->ConnectionId();
        // Out of the lobby before the entrant hears of the room, so that a later lobby join comes after.
        self->hub.LeaveLobby(self->gameVersion, connectionId);
        net::post(entrant.session->Executor(), [entered = std::move(entered), self] { entered(self); });
        self->room.Welcome(connectionId, entrant.requestId, created);
        if (self->table != nullptr) {
            self->table->Arrived();
        }
        self->ReportListing();
    };
    // The opener is on the room's loop already, and must be in before the searchers that may find the room
    // in the directory meanwhile: it enters straight away.
    if (relocate && !created) {
        relocate(loop, std::move(enter));
    } else {
        net::dispatch(loop, std::move(enter));
    }
}

void RoomHost::Leave(std::uint64_t connectionId, std::optional<std::uint64_t> requestId) {
    net::dispatch(loop, [self = shared_from_this(), connectionId, requestId] {
        if (self->room.RemoveWatcher(connectionId, requestId)) {
            return;
        }
        const Room::Member* member = self->room.Find(connectionId);
        if (!requestId && member != nullptr && self->table != nullptr && self->table->Away(*member)) {
            return;
        }
        self->RemoveMember(connectionId, requestId);
    });
}

void RoomHost::RemoveMember(std::uint64_t connectionId, std::optional<std::uint64_t> requestId) {
    const Room::Member* member = room.Find(connectionId);
    const std::optional<std::pair<int, std::string>> leaver =
        member == nullptr ? std::nullopt : std::optional(std::pair(member->actorNumber, member->userId));
    if (room.Remove(connectionId, requestId)) {
        hub.MemberLeft(room.MatchId(), leaver->second);
        if (table != nullptr) {
            table->Left(leaver->first, leaver->second);
            if (room.Ended()) {
                table->RoomEnded();
            }
        }
        ReportListing();
    }
}

void RoomHost::Rejoin(RoomEntrant entrant, RoomEntryHandler entered) {
    ComeBack(std::move(entrant), std::move(entered),
             [](MatchTable& table, const RoomEntrant& rejoining) { return table.Rejoin(rejoining); });
}

void RoomHost::Watch(RoomEntrant entrant, RoomEntryHandler entered) {
    ComeBack(std::move(entrant), std::move(entered),
             [](MatchTable& table, const RoomEntrant& watcher) { return table.Watch(watcher); });
}

void RoomHost::ComeBack(RoomEntrant entrant, RoomEntryHandler entered,
                        std::function<std::optional<RoomError>(MatchTable&, const RoomEntrant&)> admit) {
    RoomRelocation relocate = std::move(entrant.relocate);
    auto rejoin = [self = shared_from_this(), entrant = std::move(entrant), entered = std::move(entered),
                   admit = std::move(admit)] {
        const std::optional<RoomError> refusal =
            self->table == nullptr ? std::optional(RoomErrors::kNotInMatch) : admit(*self->table, entrant);
        if (refusal) {
            net::post(entrant.session->Executor(), [entered] { entered(nullptr); });
            entrant.session->Send(EncodeRoomError(entrant.requestId, *refusal));
            return;
        }
        self->hub.LeaveLobby(self->gameVersion, entrant.session->ConnectionId());
        net::post(entrant.session->Executor(), [entered, self] { entered(self); });
    };
    if (relocate) {
        relocate(loop, std::move(rejoin));
    } else {
        net::dispatch(loop, std::move(rejoin));
    }
}

void RoomHost::Relay(std::uint64_t connectionId, RaiseEventCommand event) {
    net::dispatch(loop, [self = shared_from_this(), connectionId, event = std::move(event)] {
        if (!self->Serving()) {
            return;
        }
        // Only a game room reads its events; every other room relays them unread.
        if (self->table != nullptr) {
            self->table->Raise(connectionId, event);
        } else {
            self->room.Relay(connectionId, event);
        }
    });
}

void RoomHost::SetProperties(std::uint64_t connectionId, std::uint64_t requestId, RoomProperties changed) {
    net::dispatch(loop, [self = shared_from_this(), connectionId, requestId, changed = std::move(changed)] {
        if (!self->Serving() ||
            (self->table != nullptr && self->RefusedAsServers(connectionId, requestId, changed))) {
            return;
        }
        self->room.SetProperties(connectionId, requestId, changed);
        self->ReportListing();
    });
}

void RoomHost::SetFlags(std::uint64_t connectionId, std::uint64_t requestId, SetRoomFlagsCommand flags) {
    net::dispatch(loop, [self = shared_from_this(), connectionId, requestId, flags] {
        if (!self->Serving()) {
            return;
        }
        // From its start on, a game room is open or closed by the server alone: no one joins a match
        // under way.
        if (self->table != nullptr && self->table->Started()) {
            if (const Room::Member* member = self->room.Find(connectionId)) {
                member->session->ReplyError(requestId,
                                            ServiceError(ErrorCode::InvalidArguments, "set by the server"));
            }
            return;
        }
        self->room.SetFlags(connectionId, requestId, flags);
        self->ReportListing();
    });
}

void RoomHost::Witness(std::function<void(std::optional<WitnessedRoom>)> answer) {
    net::dispatch(loop, [self = shared_from_this(), answer = std::move(answer)] {
        // The explicit optional gives both branches a common type.
        answer(self->room.Ended() ? std::nullopt : std::optional<WitnessedRoom>(self->room.Witnessed()));
    });
}

void RoomHost::HoldLease(RoomLeasing& roomLeasing, bool sharedTable) {
    leasing = &roomLeasing;
    waitsInSharedQueue = sharedTable;
    leaseAskedAt = std::chrono::steady_clock::now();
    const std::weak_ptr<RoomHost> weak = weak_from_this();
    const auto onLoop = [weak, loop = loop](auto step) {
        net::post(loop, [weak, step = std::move(step)] {
            if (const auto self = weak.lock()) {
                step(*self);
            }
        });
    };
    leasing->Take(
        gameVersion, room.Name(), room.MatchId(),
        [onLoop] { onLoop([](RoomHost& self) { self.StopServing(); }); },
        [onLoop](std::shared_ptr<HeldLease> taken) {
            onLoop([taken = std::move(taken)](RoomHost& self) {
                self.lease = taken;
                if (self.room.Ended()) {
                    self.ReportListing();  // ended before its lease came: give it up
                } else if (taken == nullptr) {
                    self.StopServing();
                }
            });
        });
}

// Checked by the clock at every act, not only when the renewer reports a loss: after a stall the
// acts queued meanwhile run before the renewer's report. A take that has not come back within the
// limit counts as lost the same way: the process may have stalled while it was on its way.
bool RoomHost::Serving() const {
    if (leasing == nullptr) {
        return true;
    }
    if (leaseLost) {
        return false;
    }
    if (lease == nullptr) {
        const auto limit = leasing->Limit();
        return std::chrono::steady_clock::now() < leaseAskedAt + limit - limit / 10;
    }
    return lease->Held();
}

void RoomHost::StopServing() {
    if (!std::exchange(leaseLost, true)) {
        Metrics().roomLeasesLost.Add();
        room.DropEveryone("room moved to another server");
    }
}

// The properties of a refereed match are the server's: a client's change naming one changes nothing.
bool RoomHost::RefusedAsServers(std::uint64_t connectionId, std::uint64_t requestId,
                                const RoomProperties& changed) const {
    const Room::Member* member = room.Find(connectionId);
    const bool servers = std::any_of(changed.begin(), changed.end(),
                                     [](const auto& entry) { return MatchTable::ServerWrites(entry.first); });
    if (member == nullptr || !servers) {
        return member == nullptr;
    }
    member->session->ReplyError(requestId, ServiceError(ErrorCode::InvalidArguments, "set by the server"));
    return true;
}

void RoomHost::ReportListing() {
    if (room.Ended()) {
        if (lease != nullptr) {
            leasing->Release(gameVersion, room.Name(), lease);  // nothing to give up when it was lost
        }
        hub.RoomEnded(gameVersion, room.Name(), shared_from_this());
    } else {
        RoomListing listing = room.Listing();
        FollowSharedTable(listing);
        hub.UpdateListing(gameVersion, std::move(listing));
    }
}

// The queue counts the seats it handed out; a seat that a member gives back while the table still waits
// goes back there, and a table that started, closed or hid is taken out (an ended one leaves with its
// room's name).
void RoomHost::FollowSharedTable(const RoomListing& listing) {
    if (!waitsInSharedQueue) {
        return;
    }
    if (!listing.isOpen || !listing.isVisible) {
        waitsInSharedQueue = false;
        leasing->CloseTable(gameVersion, room.Name());
        return;
    }
    for (int left = listing.playerCount; left < sharedQueueMembers; ++left) {
        leasing->ReturnTableSeat(gameVersion, room.Name());
    }
    sharedQueueMembers = listing.playerCount;
}

}  // namespace tiravel::server
