/*
 * Keeps the seats of one room in joining order and turns what players or the server do there into
 * replies and pushes on their sessions. Admit takes a seat silently and Welcome then announces it;
 * Remove frees a seat, hands the master role to the next in line and ends the room with the last
 * member. Broadcasts are encoded once and reach the watchers as well. Pointers from Find and
 * FindPlayer point into the member list, so they hold only until a member is added or removed.
 */
#include "server/realtime/Room.h"

#include <algorithm>

#include "server/MessageCodec.h"
#include "server/Metrics.h"
#include "server/Secrets.h"
#include "server/realtime/RealtimeJson.h"

namespace tiravel::server {

namespace {

nlohmann::json PlayerJson(int actorNumber, const std::string& userId) {
    return {{"actorNumber", actorNumber}, {"name", userId}, {"userId", userId}};
}

// The push of a relayed event, the message nearly every delivery carries: written out directly, in the
// form MessageCodec::EncodePush gives it, instead of building a JSON document for every event.
std::string EventPush(int code, const EventContent& content, int sender) {
    // Keys stand in alphabetical order, as nlohmann::json writes its default objects. Code 5 from
    // actor 2 gives {"data":{"code":5,"content":...,"sender":2},"push":"..."}.
    std::string push = R"({"data":{"code":)";
    push += std::to_string(code);
    push += R"(,"content":)";
    AppendContentJson(push, content);
    push += R"(,"sender":)";
    push += std::to_string(sender);
    push += R"(},"push":")";
    // Goes between the quotes unescaped, so the push name must hold nothing that JSON would
    // escape.
    push += wire::RealtimePush::kEvent;
    push += R"("})";
    return push;
}

}  // namespace

// The limits are kept by reference and must outlive the room.
Room::Room(std::string name, RoomOptions options, const RealtimeLimits& limits)
    : name(std::move(name)), matchId(Secrets::RandomHex(16)), options(std::move(options)), limits(limits) {}

// A copy taken now: later joins or property changes do not show in it. Watchers are left out, and
// the master's id comes first.
WitnessedRoom Room::Witnessed() const {
    WitnessedRoom witnessed{matchId, {}, {}};
    witnessed.customProperties.insert(options.customProperties.begin(), options.customProperties.end());
    for (const Member& member : members) {
        witnessed.memberIds.push_back(member.userId);
    }
    return witnessed;
}

RoomListing Room::Listing() const {
    RoomListing listing{name,
                        static_cast<int>(members.size()),
                        options.maxPlayers,
                        options.isOpen,
                        options.isVisible,
                        options.customProperties,
                        {}};
    // A lobby property name without a current value is skipped: with names "map" and "level" but
    // only "map" set, the listing shows just "map".
    for (const std::string& key : options.lobbyProperties) {
        if (const auto found = options.customProperties.find(key); found != options.customProperties.end()) {
            listing.lobbyProperties.insert(*found);
        }
    }
    return listing;
}

// Sends nothing, so a successful call needs a Welcome after it. The creator passes a closed room
// but not a full one. Actor numbers count up and are not reused: when actor 2 of two leaves, the
// next to enter is actor 3.
std::optional<RoomError> Room::Admit(std::shared_ptr<Session> session, std::string userId, bool creator,
                                     std::function<void()> removed) {
    if (ended) {
        return RoomErrors::kRoomMissing;
    }
    if (!options.isOpen && !creator) {
        return RoomErrors::kRoomClosed;
    }
    if (members.size() >= static_cast<std::size_t>(options.maxPlayers)) {
        return RoomErrors::kRoomFull;
    }
    const std::uint64_t connectionId = session->ConnectionId();
    members.push_back(
        Member{nextActorNumber++, std::move(userId), connectionId, std::move(session), std::move(removed)});
    return std::nullopt;
}

// Does nothing when the member has gone since Admit. The newcomer already has its seat, so the
// state it receives lists it among the players.
void Room::Welcome(std::uint64_t connectionId, std::uint64_t requestId, bool created) {
    const Member* entered = Find(connectionId);
    if (entered == nullptr) {
        return;
    }
    entered->session->Reply(requestId, {{"created", created}, {"room", StateFor(*entered)}});
    SendToOthers(connectionId,
                 MessageCodec::EncodePush(wire::RealtimePush::kPlayerEntered,
                                          {{"player", PlayerJson(entered->actorNumber, entered->userId)}}));
}

// The seat keeps its actor number, user id and place in the list, so a returning master is still
// the master.
bool Room::Reseat(int actorNumber, std::shared_ptr<Session> session, std::function<void()> removed,
                  std::uint64_t requestId, const nlohmann::json& record) {
    const auto seat = std::find_if(members.begin(), members.end(),
                                   [&](const Member& member) { return member.actorNumber == actorNumber; });
    if (seat == members.end()) {
        return false;
    }
    if (seat->connectionId == session->ConnectionId()) {
        // The same connection asks again (to repair its board): it never left.
        seat->session->Reply(requestId, {{"room", StateFor(*seat)}, {"record", record}});
        return true;
    }
    // From here the old connection id matches no seat, so a late Remove for the lost connection
    // returns false instead of taking out the player who came back.
    seat->connectionId = session->ConnectionId();
    seat->session = std::move(session);
    seat->removed = std::move(removed);
    seat->session->Reply(requestId, {{"room", StateFor(*seat)}, {"record", record}});
    SendToOthers(seat->connectionId,
                 MessageCodec::EncodePush(wire::RealtimePush::kPlayerReturned,
                                          {{"player", PlayerJson(seat->actorNumber, seat->userId)}}));
    return true;
}

// Does not call the leaving member's own removed callback; Expel does that itself. Watchers are
// different: theirs run here when the room ends.
bool Room::Remove(std::uint64_t connectionId, std::optional<std::uint64_t> requestId) {
    const auto leaving = std::find_if(members.begin(), members.end(), [&](const Member& member) {
        return member.connectionId == connectionId;
    });
    if (leaving == members.end()) {
        return false;
    }
    // Must be read before the erase, which moves the next member to the front.
    const bool wasMaster = leaving == members.begin();
    // Moved out first because the session, actor number and user id are still needed once the seat
    // is erased.
    const Member left = std::move(*leaving);
    members.erase(leaving);
    if (requestId) {
        left.session->Reply(*requestId, nlohmann::json::object());
        left.session->Push(wire::RealtimePush::kConnectedToMaster, nlohmann::json::object());
    }
    if (members.empty()) {
        // Nothing is left to watch.
        for (const Watcher& watcher : std::exchange(watchers, {})) {
            // The list was emptied before this loop, so a callback that calls RemoveWatcher finds
            // nothing and cannot change the list being walked.
            watcher.session->Push(wire::RealtimePush::kConnectedToMaster, nlohmann::json::object());
            if (watcher.removed) {
                watcher.removed();
            }
        }
        ended = true;
        return true;
    }
    // The leave goes out before the change of master. With actors 1, 2 and 3, when 1 leaves the
    // others hear that 1 left and then that 2 is master.
    SendToAll(MessageCodec::EncodePush(wire::RealtimePush::kPlayerLeft,
                                       {{"player", PlayerJson(left.actorNumber, left.userId)}}));
    if (wasMaster) {
        const Member& master = members.front();
        SendToAll(MessageCodec::EncodePush(wire::RealtimePush::kMasterClientSwitched,
                                           {{"player", PlayerJson(master.actorNumber, master.userId)}}));
    }
    return true;
}

// An event from a connection without a seat, a watcher's included, is dropped without a reply.
void Room::Relay(std::uint64_t connectionId, const RaiseEventCommand& event) {
    const Member* sender = Find(connectionId);
    if (sender == nullptr) {
        return;
    }
    SendToOthers(connectionId, EventPush(event.code, event.content, sender->actorNumber));
    Metrics().eventsRelayed.Add();
    // Counts members other than the sender, not watchers: four members and two watchers add 3.
    Metrics().eventDeliveries.Add(members.size() - 1);
}

void Room::SetProperties(std::uint64_t connectionId, std::uint64_t requestId, const RoomProperties& changed) {
    const Member* member = Find(connectionId);
    if (member == nullptr) {
        return;
    }
    // Merged into a copy, so that a refused change leaves the room as it was. The budget is
    // checked on the whole merged set, not just on the changed keys.
    RoomProperties merged = options.customProperties;
    for (const auto& [key, value] : changed) {
        merged.insert_or_assign(key, value);
    }
    try {
        CheckPropertyBudget(merged, limits);
    } catch (const ServiceError& error) {
        member->session->ReplyError(requestId, error);
        return;
    }
    options.customProperties = std::move(merged);
    // Carries the changed keys only and goes to the requester too, ahead of its reply.
    SendToAll(MessageCodec::EncodePush(
        wire::RealtimePush::kRoomPropertiesChanged,
        {{"properties", PropertiesToJson(changed)}, {"sender", member->actorNumber}}));
    member->session->Reply(requestId, nlohmann::json::object());
}

// A flag missing from the command keeps its value. Only the requester is answered; the other
// members get no push about the change.
void Room::SetFlags(std::uint64_t connectionId, std::uint64_t requestId, const SetRoomFlagsCommand& flags) {
    const Member* member = Find(connectionId);
    if (member == nullptr) {
        return;
    }
    options.isOpen = flags.isOpen.value_or(options.isOpen);
    options.isVisible = flags.isVisible.value_or(options.isVisible);
    member->session->Reply(requestId, {{"isOpen", options.isOpen}, {"isVisible", options.isVisible}});
}

const Room::Member* Room::FindPlayer(const std::string& userId) const {
    const auto found = std::find_if(members.begin(), members.end(),
                                    [&](const Member& member) { return member.userId == userId; });
    return found == members.end() ? nullptr : &*found;
}

bool Room::IsMaster(std::uint64_t connectionId) const {
    // The empty check comes first because front() on an empty vector is undefined.
    return !members.empty() && members.front().connectionId == connectionId;
}

void Room::Announce(int code, const EventContent& content, int sender, std::optional<int> exceptActor) const {
    const SharedText shared = std::make_shared<const std::string>(EventPush(code, content, sender));
    std::size_t deliveries = 0;
    for (const Member& member : members) {
        // An empty exceptActor equals no actor number, so then each member gets the event.
        // Watchers get it below even when a member is left out.
        if (member.actorNumber != exceptActor) {
            member.session->SendShared(shared);
            ++deliveries;
        }
    }
    SendToWatchers(shared);
    Metrics().eventsRelayed.Add();
    Metrics().eventDeliveries.Add(deliveries);
}

void Room::PushTo(int actorNumber, std::string_view push, const nlohmann::json& data) const {
    for (const Member& member : members) {
        if (member.actorNumber == actorNumber) {
            member.session->Push(push, data);
        }
    }
}

void Room::PushToAll(std::string_view push, const nlohmann::json& data) const {
    SendToAll(MessageCodec::EncodePush(push, data));
}

// Unlike SetProperties, this checks no budget and replies to nobody. Keys not in the change keep
// their values.
void Room::SetServerProperties(const RoomProperties& changed) {
    for (const auto& [key, value] : changed) {
        options.customProperties.insert_or_assign(key, value);
    }
    SendToAll(MessageCodec::EncodePush(wire::RealtimePush::kRoomPropertiesChanged,
                                       {{"properties", PropertiesToJson(changed)}, {"sender", 0}}));
}

// Sends nothing to the members. After a false, Admit turns away anyone but the creator.
void Room::SetAccess(bool openAndVisible) {
    options.isOpen = openAndVisible;
    options.isVisible = openAndVisible;
}

bool Room::Expel(const std::string& userId, const nlohmann::json& data) {
    const Member* member = FindPlayer(userId);
    if (member == nullptr) {
        return false;
    }
    // Copied because Remove destroys the member that the pointer refers to, while the session and
    // callback are used after it.
    const std::shared_ptr<Session> session = member->session;
    const std::function<void()> removed = member->removed;
    session->Push(wire::RealtimePush::kRemovedFromRoom, data);
    // Without a request id Remove sends the player nothing, which leaves the closing push to the
    // next line. If this was the last member, the room ends here.
    Remove(member->connectionId, std::nullopt);
    session->Push(wire::RealtimePush::kConnectedToMaster, nlohmann::json::object());
    // Runs last, when the seat is already free and the player has had both pushes.
    if (removed) {
        removed();
    }
    return true;
}

const Room::Member* Room::Find(std::uint64_t connectionId) const {
    const auto found = std::find_if(members.begin(), members.end(), [&](const Member& member) {
        return member.connectionId == connectionId;
    });
    return found == members.end() ? nullptr : &*found;
}

// Needs at least one member, since it reads the master from the front of the list. Actor number 0
// marks a watcher's view, as seats count from 1.
nlohmann::json Room::StateAs(int actorNumber) const {
    nlohmann::json players = nlohmann::json::array();
    for (const Member& each : members) {
        players.push_back(PlayerJson(each.actorNumber, each.userId));
    }
    return {{"name", name},
            {"maxPlayers", options.maxPlayers},
            {"isOpen", options.isOpen},
            {"isVisible", options.isVisible},
            {"customProperties", PropertiesToJson(options.customProperties)},
            {"lobbyProperties", options.lobbyProperties},
            {"players", std::move(players)},
            {"masterActorNumber", members.front().actorNumber},
            {"actorNumber", actorNumber}};
}

void Room::AddWatcher(std::shared_ptr<Session> session, std::function<void()> removed,
                      std::uint64_t requestId, const nlohmann::json& record) {
    // Sent before the watcher joins the list, so the full state comes ahead of any broadcast. The
    // room must still have a member for StateAs.
    session->Reply(requestId, {{"room", StateAs(0)}, {"record", record}});
    // Braced initializers are evaluated left to right, so the connection id is read before the
    // session is moved away.
    watchers.push_back(Watcher{session->ConnectionId(), std::move(session), std::move(removed)});
}

// Members are not told, and the watcher's removed callback is not called.
bool Room::RemoveWatcher(std::uint64_t connectionId, std::optional<std::uint64_t> requestId) {
    const auto leaving = std::find_if(watchers.begin(), watchers.end(), [&](const Watcher& watcher) {
        return watcher.connectionId == connectionId;
    });
    if (leaving == watchers.end()) {
        return false;
    }
    if (requestId) {
        leaving->session->Reply(*requestId, nlohmann::json::object());
        leaving->session->Push(wire::RealtimePush::kConnectedToMaster, nlohmann::json::object());
    }
    watchers.erase(leaving);
    return true;
}

bool Room::IsWatcher(std::uint64_t connectionId) const {
    return std::any_of(watchers.begin(), watchers.end(),
                       [&](const Watcher& watcher) { return watcher.connectionId == connectionId; });
}

void Room::PushToWatcher(std::uint64_t connectionId, std::string_view push,
                         const nlohmann::json& data) const {
    for (const Watcher& watcher : watchers) {
        if (watcher.connectionId == connectionId) {
            watcher.session->Push(push, data);
        }
    }
}

void Room::SendToWatchers(const SharedText& text) const {
    for (const Watcher& watcher : watchers) {
        watcher.session->SendShared(text);
    }
}

// Leaves the seats in place: a member stays listed until Remove is called for its connection.
// Watchers are not closed here.
void Room::DropEveryone(std::string_view reason) const {
    for (const Member& member : members) {
        member.session->Close(reason);
    }
}

void Room::SendToAll(std::string text) const {
    const SharedText shared = std::make_shared<const std::string>(std::move(text));
    for (const Member& member : members) {
        member.session->SendShared(shared);
    }
    SendToWatchers(shared);
}

// Only members are compared with the excluded connection; watchers get the message in any case.
void Room::SendToOthers(std::uint64_t connectionId, std::string text) const {
    const SharedText shared = std::make_shared<const std::string>(std::move(text));
    for (const Member& member : members) {
        if (member.connectionId != connectionId) {
            member.session->SendShared(shared);
        }
    }
    SendToWatchers(shared);
}

}  // namespace tiravel::server
