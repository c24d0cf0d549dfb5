#include "server/realtime/MatchTable.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <string_view>

#include "server/Overloaded.h"
#include "server/Secrets.h"
#include "server/economy/TableFilter.h"
#include "server/realtime/MatchModes.h"
#include "server/realtime/RealtimeJson.h"
#include "server/realtime/TurnEventContent.h"
#include "wire/WireNames.h"

namespace tiravel::server {

namespace {

namespace net = boost::asio;
using namespace std::chrono_literals;

// The room events the table reads; every other code is relayed as it came.
constexpr int kRollEvent = 50;
constexpr int kMoveEvent = 51;
constexpr int kBeginPrivateEvent = 171;
constexpr int kTurnEndEvent = 172;
constexpr int kStartWithComputersEvent = 173;
constexpr int kStartEvent = 174;
constexpr int kFinishedEvent = 178;
constexpr int kReadyEvent = 179;
constexpr int kDigestEvent = 180;
constexpr int kRollRequestEvent = 181;
constexpr int kNonceEvent = 182;

// A public table waits this long after each arrival for more players.
constexpr std::chrono::milliseconds kArrivalWait = 5s;
// A full table, or the computers' entrance after the wait, is shown this long before the start.
constexpr std::chrono::milliseconds kStartPause = 3s;
// Each computer seat that 173 brings in is animated for a second.
constexpr std::chrono::milliseconds kComputerEntrance = 1s;
// The first turn begins once every human is ready, or this long after the start.
constexpr std::chrono::milliseconds kReadyWait = 10s;

constexpr std::string_view kComputerPrefix = "_BOT";

std::string RefusalName(MatchReferee::Refusal refusal) {
    using R = MatchReferee::Refusal;
    switch (refusal) {
        case R::NotASeat:
            return "NotASeat";
        case R::MatchOver:
            return "MatchOver";
        case R::NotYourTurn:
            return "NotYourTurn";
        case R::RollNotDue:
            return "RollNotDue";
        case R::MoveNotDue:
            return "MoveNotDue";
        case R::NotYourPawn:
            return "NotYourPawn";
        case R::WrongSteps:
            return "WrongSteps";
        case R::MoveNotAllowed:
            return "MoveNotAllowed";
        case R::WrongTurn:
            return "WrongTurn";
        case R::BadValue:
            return "BadValue";
        case R::NonceRefused:
            return "NonceRefused";
        case R::BoardDiffers:
            return "BoardDiffers";
    }
    return "BadValue";
}

}  // namespace

// What a game room plays: its mode and stake, and for a public table its seats (a private room's seats are
// its members at the start).
struct MatchTable::Plan {
    rules::Mode mode = rules::Mode::Classic;
    std::string filter;  // a public table's "m"; empty for a private room
    int seats = 0;       // 0: a private room
    std::int64_t stake = 0;

    bool Private() const { return seats == 0; }

    // A public table's filter "m" is the mode's name, the table type's name and the stake run together
    // ("ClassicTwoPlayer500"); a private room carries its stake as "pc" and its mode as "pm".
    static std::optional<Plan> Of(const RoomProperties& properties) {
        if (const auto filter = properties.find(std::string(wire::RoomProperty::kMatchFilter));
            filter != properties.end()) {
            const auto* text = std::get_if<std::string>(&filter->second);
            return text == nullptr ? std::nullopt : OfFilter(*text);
        }
        const auto stake = properties.find(std::string(wire::RoomProperty::kPrivateStake));
        if (stake == properties.end() || !std::holds_alternative<std::int32_t>(stake->second)) {
            return std::nullopt;
        }
        Plan plan{rules::Mode::Classic, "", 0, std::get<std::int32_t>(stake->second)};
        if (const auto mode = properties.find(std::string(wire::RoomProperty::kPrivateMode));
            mode != properties.end()) {
            const auto* name = std::get_if<std::string>(&mode->second);
            const std::optional<rules::Mode> named = name == nullptr ? std::nullopt : ModeNamed(*name);
            if (!named) {
                return std::nullopt;
            }
            plan.mode = *named;
        }
        return plan;
    }

    static std::optional<Plan> OfFilter(std::string_view filter) {
        const std::optional<TableFilter> table = ReadTableFilter(filter);
        if (!table) {
            return std::nullopt;
        }
        return Plan{*ModeNamed(table->mode), std::string(filter), table->seats, table->stake};
    }
};

std::unique_ptr<MatchTable> MatchTable::ForRoom(const RoomProperties& properties, Room& room, Host host,
                                                const MatchSettings& settings) {
    if (!settings.bank || settings.blockingWork == nullptr) {
        return nullptr;
    }
    const std::optional<Plan> plan = Plan::Of(properties);
    if (!plan) {
        return nullptr;
    }
    return std::make_unique<MatchTable>(*plan, room, std::move(host), settings);
}

bool MatchTable::ServerWrites(const std::string& key) {
    using namespace wire::RoomProperty;
    return key == kFirstPlayer || key == kBotMoves || key == kSeatIds || key == kMatchId ||
           key == kDiceCommitment;
}

MatchTable::MatchTable(const Plan& plan, Room& room, Host host, const MatchSettings& settings)
    : room(room),
      host(std::move(host)),
      settings(settings),
      plan(std::make_unique<const Plan>(plan)),
      timer(this->host.loop) {}

MatchTable::~MatchTable() = default;

// ---- the start

void MatchTable::Arrived() {
    if (stage != Stage::Waiting || plan->Private()) {
        return;
    }
    if (room.PlayerCount() >= static_cast<std::size_t>(plan->seats)) {
        CloseForStart(kStartPause, kStartEvent, true);
    } else {
        StartWaiting();
    }
}

void MatchTable::StartWaiting() {
    stage = Stage::Waiting;
    if (plan->Private()) {
        timer.cancel();
        return;
    }
    After(kArrivalWait, [this] {
        // The computers take the free seats; clients animate their entrance before the start.
        room.Announce(kStartWithComputersEvent, std::monostate{}, MatchReferee::kServerActor, std::nullopt);
        CloseForStart(kStartPause + (plan->seats - 1) * kComputerEntrance, kStartEvent, false);
    });
}

void MatchTable::CloseForStart(std::chrono::milliseconds wait, int startEvent, bool full) {
    stage = Stage::Filling;
    startsFull = full;
    SetOpen(false);
    if (wait == std::chrono::milliseconds::zero()) {
        TakeStakes(startEvent);
        return;
    }
    After(wait, [this, startEvent] { TakeStakes(startEvent); });
}

void MatchTable::SetOpen(bool open) {
    room.SetAccess(open);
    host.listingChanged();
}

// Starting is staking: no match begins before every human seat has paid.
void MatchTable::TakeStakes(int startEvent) {
    stage = Stage::Staking;
    ready.clear();
    leftBeforeFirstTurn.clear();
    leavers.clear();
    staked = RefereedMatch{room.MatchId(), room.Name(), plan->filter, plan->seats, plan->stake, {}};
    stakedActors.clear();
    for (const Room::Member& member : room.Members()) {
        staked.humanIds.push_back(member.userId);
        stakedActors.emplace(member.userId, member.actorNumber);
    }
    if (plan->Private()) {
        staked.seats = static_cast<int>(staked.humanIds.size());
    }
    OffLoop([bank = settings.bank, match = staked] { return bank->Stake(match); },
            [this, startEvent](std::optional<std::vector<SeatStake>> stakes) {
                if (stakes) {
                    Staked(startEvent, *stakes);
                } else if (!room.Ended()) {
                    SetOpen(true);  // the database failed: the room waits and tries again
                    StartWaiting();
                }
            });
}

// A seat that cannot pay is taken out and the room waits again for its seat to be filled; a room that
// plays for no table stake cannot start at all.
void MatchTable::Staked(int startEvent, const std::vector<SeatStake>& stakes) {
    const auto refused = [&](StakeOutcome outcome) {
        return std::any_of(stakes.begin(), stakes.end(),
                           [&](const SeatStake& stake) { return stake.outcome == outcome; });
    };
    if (refused(StakeOutcome::StakeNotAllowed)) {
        for (const std::string& player : staked.humanIds) {
            room.Expel(player, {{"error", "StakeNotAllowed"}});
        }
        host.listingChanged();  // the room has ended
        return;
    }
    if (refused(StakeOutcome::InsufficientBalance)) {
        for (const SeatStake& stake : stakes) {
            if (stake.outcome == StakeOutcome::InsufficientBalance) {
                room.Expel(stake.playerId, {{"error", "InsufficientBalance"}});
            }
        }
        if (room.Ended()) {
            host.listingChanged();
            return;
        }
        SetOpen(true);
        StartWaiting();
        return;
    }
    StartMatch(startEvent);
}

void MatchTable::StartMatch(int startEvent) {
    // The seats in byte order of their ids, as every client sorts them: humans by their player ids, the
    // computers in the opponent slots a client leaves free.
    seatIds = staked.humanIds;
    for (int slot = static_cast<int>(staked.humanIds.size()) - 1; slot <= staked.seats - 2; ++slot) {
        seatIds.push_back(std::string(kComputerPrefix) + std::to_string(slot));
    }
    std::sort(seatIds.begin(), seatIds.end(),
              [](const std::string& a, const std::string& b) { return a.compare(b) < 0; });
    MatchReferee::Setup setup{room.MatchId(), plan->mode, {}, staked.stake, settings.turnTime};
    for (const std::string& id : seatIds) {
        // A human who left while the stakes were taken keeps a seat that leaves at the first turn.
        const auto human = stakedActors.find(id);
        setup.seats.push_back(human == stakedActors.end()
                                  ? MatchReferee::Seat{id, true, MatchReferee::kServerActor}
                                  : MatchReferee::Seat{id, false, human->second});
    }
    // What the referee draws is kept with the record, so that a restarted server can rebuild it.
    std::vector<std::uint8_t> drawn;
    referee = std::make_unique<MatchReferee>(std::move(setup), [&drawn](std::span<std::uint8_t> bytes) {
        Secrets::RandomFill(bytes);
        drawn.insert(drawn.end(), bytes.begin(), bytes.end());
    });
    std::string joined;
    for (const std::string& id : seatIds) {
        joined += (joined.empty() ? "" : ";") + id;
    }
    using namespace wire::RoomProperty;
    RoomProperties properties{{std::string(kFirstPlayer), referee->FirstSeat()},
                              {std::string(kBotMoves), referee->DelaysText()},
                              {std::string(kSeatIds), joined},
                              {std::string(kMatchId), room.MatchId()},
                              {std::string(kDiceCommitment), rules::HexText(referee->Commitment())}};
    startProperties = properties;
    OpenRecord(properties, drawn);
    if (settings.running) {
        settings.running->Started(room.MatchId(), room.Name(), staked.humanIds, host.handle());
    }
    AfterRecorded([this, properties] { room.SetServerProperties(properties); });
    Send(startEvent, std::monostate{}, MatchReferee::kServerActor, std::nullopt);
    stage = Stage::Ready;
    if (EveryHumanReady()) {
        BeginFirstTurn();
        return;
    }
    After(kReadyWait, [this] { BeginFirstTurn(); });
}

bool MatchTable::EveryHumanReady() const {
    return std::all_of(
        referee->Match().seats.begin(), referee->Match().seats.end(), [&](const MatchReferee::Seat& seat) {
            return seat.computer || ready.contains(seat.actor) || leftBeforeFirstTurn.contains(seat.actor);
        });
}

void MatchTable::BeginFirstTurn() {
    if (stage != Stage::Ready) {
        return;
    }
    stage = Stage::Playing;
    const MatchClock::Time now = settings.clock.Now();
    Deliver(referee->Start(now), std::nullopt, 0);
    for (const int actor : leftBeforeFirstTurn) {
        LeaveSeat(actor, now);
    }
}

// ---- members

void MatchTable::Left(int actorNumber, const std::string& userId) {
    switch (stage) {
        case Stage::Waiting:
            return;
        case Stage::Filling:
            // A full table that lost a player before its start waits for another.
            if (room.PlayerCount() < static_cast<std::size_t>(plan->seats) && !plan->Private() &&
                !room.Ended() && startsFull) {
                SetOpen(true);
                StartWaiting();
            }
            return;
        case Stage::Staking:
        case Stage::Ready:
            if (settings.running) {
                settings.running->Left(room.MatchId(), userId);
            }
            leftBeforeFirstTurn.insert(actorNumber);
            leavers.push_back(userId);
            if (stage == Stage::Ready && EveryHumanReady()) {
                BeginFirstTurn();
            }
            return;
        case Stage::Playing:
            away.erase(actorNumber);
            if (settings.running) {
                settings.running->Left(room.MatchId(), userId);
            }
            // A seat that finished keeps its place; any other takes none.
            if (StillPlaying(actorNumber)) {
                leavers.push_back(userId);
            }
            LeaveSeat(actorNumber, settings.clock.Now());
            return;
        case Stage::Over:
            return;
    }
}

bool MatchTable::Away(const Room::Member& member) {
    const bool seated =
        stakedActors.contains(member.userId) && !leftBeforeFirstTurn.contains(member.actorNumber);
    if ((stage != Stage::Ready && stage != Stage::Playing) || !seated) {
        return false;
    }
    const std::uint64_t lostConnection = member.connectionId;
    auto& timer = away[member.actorNumber];
    timer = std::make_unique<net::steady_timer>(host.loop, settings.awayAllowance);
    timer->async_wait([this, hold = host.hold(), actor = member.actorNumber,
                       lostConnection](const boost::system::error_code& error) {
        const Room::Member* stillAway = room.Find(lostConnection);
        if (!error && stillAway != nullptr && away.contains(actor)) {
            away.erase(actor);
            host.drop(lostConnection);
        }
    });
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(settings.awayAllowance).count();
    AfterRecorded([this,
                   player = nlohmann::json{{"actorNumber", member.actorNumber},
                                           {"name", member.userId},
                                           {"userId", member.userId}},
                   seconds] {
        room.PushToAll(wire::RealtimePush::kPlayerAway, {{"player", player}, {"seconds", seconds}});
    });
    return true;
}

std::optional<RoomError> MatchTable::Rejoin(const RoomEntrant& entrant) {
    const auto seat = stakedActors.find(entrant.userId);
    const bool left = std::find(leavers.begin(), leavers.end(), entrant.userId) != leavers.end();
    if (stage == Stage::Over) {
        return RoomErrors::kMatchOver;
    }
    if (referee == nullptr || seat == stakedActors.end() || left) {
        return RoomErrors::kNotInMatch;
    }
    // Everything sent so far is in `sent`; whatever the record still holds back goes out to the new
    // connection as it is committed, so the record and the live events meet with no gap and no repeat.
    if (!room.Reseat(seat->second, entrant.session, entrant.removed, entrant.requestId, RecordJson())) {
        return RoomErrors::kNotInMatch;
    }
    away.erase(seat->second);
    return std::nullopt;
}

std::optional<RoomError> MatchTable::Watch(const RoomEntrant& entrant) {
    if (referee == nullptr || stage == Stage::Over) {
        return RoomErrors::kNotInMatch;
    }
    if (room.WatcherCount() >= kMostWatchers) {
        return RoomErrors::kRoomFull;
    }
    room.AddWatcher(entrant.session, entrant.removed, entrant.requestId, RecordJson());
    return std::nullopt;
}

nlohmann::json MatchTable::RecordJson() const {
    nlohmann::json events = nlohmann::json::array();
    for (const MatchRecordEvent& event : sent) {
        events.push_back({{"n", event.number},
                          {"code", event.code},
                          {"content", ContentToJson(event.content)},
                          {"sender", event.sender}});
    }
    return {{"events", std::move(events)}, {"properties", PropertiesToJson(startProperties)}};
}

bool MatchTable::StillPlaying(int actorNumber) const {
    const auto& seats = referee->Match().seats;
    const auto seat = std::find_if(seats.begin(), seats.end(), [&](const MatchReferee::Seat& each) {
        return !each.computer && each.actor == actorNumber;
    });
    return seat != seats.end() && referee->Board().Seat(static_cast<int>(seat - seats.begin())).playing;
}

void MatchTable::RoomEnded() {
    // With nobody left to play, the clocks still run the match out so that it settles by its record.
    if (stage == Stage::Waiting || stage == Stage::Filling) {
        ++timerGeneration;
        timer.cancel();
    }
}

// ---- events

void MatchTable::Raise(std::uint64_t connectionId, const RaiseEventCommand& event) {
    const Room::Member* sender = room.Find(connectionId);
    if (sender == nullptr) {
        // A watcher holds no seat: it says nothing in the room, chat included.
        room.PushToWatcher(
            connectionId, wire::RealtimePush::kEventRefused,
            {{"code", event.code}, {"error", "NotASeat"}, {"detail", "a watcher sends nothing"}});
        return;
    }
    switch (event.code) {
        case kBeginPrivateEvent:
            // The owner's request to start its private room: taken from the master of two or more.
            if (plan->Private() && stage == Stage::Waiting && room.IsMaster(connectionId) &&
                room.PlayerCount() >= 2) {
                CloseForStart(std::chrono::milliseconds::zero(), kBeginPrivateEvent, true);
            }
            return;
        case kStartWithComputersEvent:
        case kStartEvent:
        case kFinishedEvent:
            return;  // the server's own
        case kReadyEvent:
            Relay(*sender, event);
            ready.insert(sender->actorNumber);
            if (stage == Stage::Ready && EveryHumanReady()) {
                BeginFirstTurn();
            }
            return;
        case kRollEvent:
        case kMoveEvent:
        case kTurnEndEvent:
        case kDigestEvent:
        case kRollRequestEvent:
        case kNonceEvent:
            Judge(*sender, event);
            return;
        default:
            Relay(*sender, event);
    }
}

// Once the match has begun, whatever a member says in it is part of its record.
void MatchTable::Relay(const Room::Member& sender, const RaiseEventCommand& event) {
    if (!Recording()) {
        room.Relay(sender.connectionId, event);
        return;
    }
    Send(event.code, event.content, sender.actorNumber, sender.actorNumber);
}

void MatchTable::Judge(const Room::Member& sender, const RaiseEventCommand& event) {
    const int actor = sender.actorNumber;
    if (referee == nullptr) {
        Refuse(actor, event.code, "NotYourTurn", "the match has not started");
        return;
    }
    const MatchClock::Time now = settings.clock.Now();
    const auto badContent = [&] { Refuse(actor, event.code, "BadValue", "the content does not read"); };
    switch (event.code) {
        case kRollRequestEvent: {
            const auto* turn = std::get_if<std::int32_t>(&event.content);
            if (turn == nullptr) {
                return badContent();
            }
            // What fell due first, so that a late request cannot roll for a later turn of the same seat.
            Deliver(referee->Advance(now), std::nullopt, 0);
            if (!referee->Outcome() && *turn != referee->TurnNumber()) {
                Refuse(actor, event.code, "WrongTurn",
                       "turn " + std::to_string(referee->TurnNumber()) + " is under way");
                return;
            }
            Deliver(referee->RequestRoll(actor, now), actor, event.code);
            return;
        }
        case kRollEvent: {
            const auto fields = TurnEventFields(event.content, 2);
            return fields ? SuperDice(sender, (*fields)[0]) : badContent();
        }
        case kMoveEvent: {
            const auto fields = TurnEventFields(event.content, 3);
            if (!fields) {
                return badContent();
            }
            Deliver(referee->Move(actor, (*fields)[1], (*fields)[0], (*fields)[2], now), actor, event.code);
            return;
        }
        case kTurnEndEvent: {
            const auto fields = TurnEventFields(event.content, 2);
            if (!fields) {
                return badContent();
            }
            Deliver(referee->EndTurn(actor, (*fields)[0], now), actor, event.code);
            return;
        }
        case kDigestEvent: {
            const auto fields = TurnEventFields(event.content, 3);
            if (!fields) {
                return badContent();
            }
            Deliver(referee->CheckDigest(actor, (*fields)[0], (*fields)[1], (*fields)[2]), actor, event.code);
            return;
        }
        case kNonceEvent: {
            const auto nonce = NonceBytes(event.content);
            if (!nonce) {
                Refuse(actor, event.code, "NonceRefused", "a nonce is lowercase hexadecimal");
                return;
            }
            const MatchReferee::Answer taken = referee->TakeNonce(actor, *nonce);
            NoteTaken(taken, {0, MatchRecordInput::Kind::Nonce, actor, rules::HexText(*nonce)});
            Deliver(taken, actor, event.code);
            return;
        }
        default:
            return;
    }
}

// A super dice is the player's own value: it is paid with one of the player's "SuperSix" before the
// referee takes it, and only when the roll is due and no other is on its way, so that a refused one costs
// nothing. Each is its own spending: a turn's second super dice (after a six) is paid too.
void MatchTable::SuperDice(const Room::Member& sender, int value) {
    const int actor = sender.actorNumber;
    Deliver(referee->Advance(settings.clock.Now()), std::nullopt, 0);
    if (superDiceOnItsWay) {
        Refuse(actor, kRollEvent, "RollNotDue", "a super dice is on its way");
        return;
    }
    if (!referee->RollDue(actor) || value < 1 || value > rules::kDiceFaces) {
        RollSuperDice(actor, value);
        return;
    }
    superDiceOnItsWay = true;
    const std::string reference = "superdice:" + room.MatchId() + ":" +
                                  std::to_string(referee->TurnNumber()) + ":" +
                                  std::to_string(++superDiceSpent);
    OffLoop([bank = settings.bank, player = sender.userId,
             reference] { return bank->SpendSuperDice(player, reference); },
            [this, actor, value](std::optional<bool> spent) {
                superDiceOnItsWay = false;
                if (!spent || !*spent) {
                    Refuse(actor, kRollEvent, "InsufficientBalance", "no super dice to spend");
                    return;
                }
                RollSuperDice(actor, value);
            });
}

void MatchTable::RollSuperDice(int actor, int value) {
    const MatchClock::Time now = settings.clock.Now();
    Deliver(referee->Advance(now), std::nullopt, 0);
    const MatchReferee::Answer rolled = referee->RollSuperDice(actor, value, now);
    NoteTaken(rolled, {0, MatchRecordInput::Kind::SuperDice, actor, std::to_string(value)});
    Deliver(rolled, actor, kRollEvent);
}

void MatchTable::LeaveSeat(int actor, MatchClock::Time now) {
    Deliver(referee->Advance(now), std::nullopt, 0);
    const MatchReferee::Answer left = referee->Leave(actor, now);
    NoteTaken(left, {0, MatchRecordInput::Kind::Leave, actor, {}});
    Deliver(left, std::nullopt, 0);
}

// Before the answer's events, so that the record holds none of them without the input that made them.
void MatchTable::NoteTaken(const MatchReferee::Answer& answer, MatchRecordInput input) {
    if (!answer.refused && Recording()) {
        record->Note(std::move(input));
    }
}

void MatchTable::Deliver(const MatchReferee::Answer& answer, std::optional<int> requester, int code) {
    for (const MatchReferee::Announcement& announcement : answer.announcements) {
        std::visit(Overloaded{
                       [&](const MatchReferee::RoomEvent& event) {
                           // The server speaks for every finish.
                           const int sender =
                               event.code == kFinishedEvent ? MatchReferee::kServerActor : event.sender;
                           const bool everyone = event.toSenderToo || sender == MatchReferee::kServerActor;
                           Send(event.code, event.content, sender,
                                everyone ? std::nullopt : std::optional<int>(sender));
                       },
                       [&](const MatchReferee::Result& outcome) { result = outcome; },
                       [&](const MatchReferee::SeedRevealed& revealed) { Announced(*result, revealed.seed); },
                   },
                   announcement);
    }
    if (answer.refused && requester) {
        Refuse(*requester, code, RefusalName(answer.refused->reason), answer.refused->detail);
    }
    ScheduleReferee();
}

// After what the room sent before it, so that the sender reads the refusal where it fell in the match.
void MatchTable::Refuse(int actorNumber, int code, const std::string& error, const std::string& detail) {
    AfterRecorded(
        [this, actorNumber, refusal = nlohmann::json{{"code", code}, {"error", error}, {"detail", detail}}] {
            room.PushTo(actorNumber, wire::RealtimePush::kEventRefused, refusal);
        });
}

// ---- the record

void MatchTable::OpenRecord(const RoomProperties& properties,
                            const std::vector<std::uint8_t>& refereeSource) {
    if (!settings.records) {
        return;
    }
    MatchRecordStart start{room.MatchId(), room.Name(), 1,         std::string(ModeName(plan->mode)),
                           staked.stake,   {},          properties};
    for (const MatchReferee::Seat& seat : referee->Match().seats) {
        start.seats.push_back({seat.name, seat.computer, seat.actor});
    }
    record = MatchRecordWriter::Create(settings.records, room.MatchId(), 0, host.loop);
    record->Open({std::move(start), {rules::HexText(referee->SecretSeed()), rules::HexText(refereeSource)}},
                 nullptr);
}

bool MatchTable::Recording() const {
    return record != nullptr && !record->Closed();
}

void MatchTable::Send(int code, const EventContent& content, int sender, std::optional<int> exceptActor) {
    if (!Recording()) {
        room.Announce(code, content, sender, exceptActor);
        return;
    }
    auto event = std::make_shared<MatchRecordEvent>(MatchRecordEvent{0, code, content, sender});
    event->number = record->Append(code, content, sender, [this, hold = host.hold(), event, exceptActor] {
        room.Announce(event->code, event->content, event->sender, exceptActor);
        sent.push_back(*event);
    });
}

void MatchTable::AfterRecorded(std::function<void()> then) {
    if (record == nullptr) {
        then();
        return;
    }
    record->AfterCommitted([hold = host.hold(), then = std::move(then)] { then(); });
}

// ---- the end

void MatchTable::Announced(const MatchReferee::Result& outcome, const rules::DiceSeed& seed) {
    stage = Stage::Over;
    if (settings.running) {
        settings.running->Over(room.MatchId());
    }
    nlohmann::json places = nlohmann::json::array();
    for (const int seat : outcome.places) {
        places.push_back(seatIds[static_cast<std::size_t>(seat)]);
    }
    nlohmann::json nonces = nlohmann::json::array();
    for (const rules::DiceNonce& nonce : referee->Evidence().nonces) {
        nonces.push_back({{"seat", nonce.seat}, {"nonce", rules::HexText(nonce.bytes)}});
    }
    nlohmann::json announced{{"matchId", room.MatchId()},
                             {"places", places},
                             {"stalemate", outcome.stalemate},
                             {"seed", rules::HexText(seed)},
                             {"nonces", nonces}};
    // A super dice is announced like a drawn roll: its place among the rolls tells the clients to skip it.
    announced["superDice"] = referee->SuperDiceOrdinals();
    // The record closes with the result before anyone hears of it, and the match is paid from it.
    const auto tell = [this, announced] {
        room.PushToAll(wire::RealtimePush::kMatchResult, announced);
        Settle();
    };
    if (record == nullptr) {
        tell();
        return;
    }
    record->Close(announced.dump(), [hold = host.hold(), tell] { tell(); });
}

void MatchTable::Settle() {
    RefereedResult record{room.MatchId(), {}, result->stalemate, seatIds, leavers};
    for (const int seat : result->places) {
        record.places.push_back(seatIds[static_cast<std::size_t>(seat)]);
    }
    settings.bank->Settle(std::move(record),
                          [this, hold = host.hold(), loop = host.loop](const RefereedSettlement& settlement) {
                              net::post(loop, [this, hold, settlement] { Settled(settlement); });
                          });
}

// Each human still in the room learns its new values once they are durable.
void MatchTable::Settled(const RefereedSettlement& settlement) {
    for (const SettledPlayer& player : settlement.players) {
        if (const Room::Member* member = room.FindPlayer(player.playerId)) {
            room.PushTo(
                member->actorNumber, wire::RealtimePush::kMatchSettled,
                {{"matchId", settlement.matchId}, {"state", settlement.state}, {"values", player.values}});
        }
    }
}

// ---- the clocks

void MatchTable::After(std::chrono::milliseconds wait, std::function<void()> then) {
    At(settings.clock.Now() + wait, std::move(then));
}

// One timer serves every wait: a new one replaces the one before.
void MatchTable::At(MatchClock::Time due, std::function<void()> then) {
    const std::uint64_t generation = ++timerGeneration;
    timer.expires_after(settings.clock.RealDelay(due));
    timer.async_wait([this, hold = host.hold(), generation,
                      then = std::move(then)](const boost::system::error_code& error) {
        if (!error && generation == timerGeneration) {
            then();
        }
    });
}

void MatchTable::ScheduleReferee() {
    if (stage != Stage::Playing) {
        return;
    }
    if (const std::optional<MatchClock::Time> due = referee->NextDue()) {
        At(*due, [this] { Deliver(referee->Advance(settings.clock.Now()), std::nullopt, 0); });
    }
}

template <class Work, class Then>
void MatchTable::OffLoop(Work work, Then then) {
    net::post(*settings.blockingWork, [hold = host.hold(), loop = host.loop, work = std::move(work),
                                       then = std::move(then)]() mutable {
        std::optional<decltype(work())> answer;
        try {
            answer = work();
        } catch (const std::exception& error) {
            spdlog::error("a refereed match's wallet call failed: {}", error.what());
        }
        net::post(loop, [hold = std::move(hold), answer = std::move(answer),
                         then = std::move(then)]() mutable { then(std::move(answer)); });
    });
}

}  // namespace tiravel::server
