#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/RunningMatches.h"
#include "server/realtime/MatchBank.h"
#include "server/realtime/MatchClock.h"
#include "server/realtime/MatchRecordJournal.h"
#include "server/realtime/MatchRecordWriter.h"
#include "server/realtime/MatchReferee.h"
#include "server/realtime/RealtimeCommand.h"
#include "server/realtime/Room.h"
#include "server/realtime/RoomEntrant.h"

namespace tiravel::server {

// How this server referees its game rooms.
struct MatchSettings {
    std::chrono::milliseconds turnTime = MatchReferee::kTurnTime;
    MatchClock clock;
    // Where the wallet's calls run, and the wallet; a room without them is relayed, never refereed.
    boost::asio::thread_pool* blockingWork = nullptr;
    std::shared_ptr<MatchBank> bank;
    // Where the matches' records are written; without it a match is played unrecorded.
    std::shared_ptr<MatchRecordJournal> records;
    // The matches under way, for the players who come back to theirs.
    RunningMatches* running = nullptr;
    // Whether the second player is in the first's friends list; blocks on the database.
    std::function<bool(const std::string& player, const std::string& friendId)> areFriends;
    // How long a started match keeps the seat of a member whose connection dropped.
    std::chrono::milliseconds awayAllowance{60000};
};

// The match of a game room, from the wait for its seats to its settlement: the server decides the start,
// takes the stakes, publishes the match's properties, hands the turn events to the MatchReferee and sends
// what it answers, runs its clocks, and pays the result. Lives beside its Room on the room's event loop;
// every call comes from there.
class MatchTable {
  public:
    // What the table needs of its room's host: a hold that keeps the room alive while the table's timers
    // and wallet calls are under way, and the news that the room's listing changed.
    struct Host {
        boost::asio::any_io_executor loop;
        std::function<std::shared_ptr<void>()> hold;
        std::function<void()> listingChanged;
        // The room as the running matches list it.
        std::function<std::weak_ptr<RoomHost>()> handle;
        // Takes a member out as a lost connection does, once its seat is no longer kept.
        std::function<void(std::uint64_t connectionId)> drop;
    };

    // A table for a room created with these properties, or null when the room is not a game room.
    static std::unique_ptr<MatchTable> ForRoom(const RoomProperties& properties, Room& room, Host host,
                                               const MatchSettings& settings);
    // Whether a client may not write `key`: the server sets it at the start.
    static bool ServerWrites(const std::string& key);

    struct Plan;
    MatchTable(const Plan& plan, Room& room, Host host, const MatchSettings& settings);
    ~MatchTable();
    MatchTable(const MatchTable&) = delete;
    MatchTable& operator=(const MatchTable&) = delete;

    // A member came in (after its welcome).
    void Arrived();
    // A member left or dropped (after the others heard of it).
    void Left(int actorNumber, const std::string& userId);
    // A member's connection dropped: true when the member keeps its seat a while (a started match's human
    // seat) and the others hear it is away; false when it leaves now.
    bool Away(const Room::Member& member);
    // The entrant takes its seat back with its new connection: it is answered with the room and the record
    // so far, then hears every event after it. Nothing when it is back, else why not.
    std::optional<RoomError> Rejoin(const RoomEntrant& entrant);
    // The entrant watches the match without a seat: answered as a rejoin is, then it hears everything the
    // room sends to all. Nothing when it watches, else why not.
    std::optional<RoomError> Watch(const RoomEntrant& entrant);
    static constexpr std::size_t kMostWatchers = 8;
    // An event a member raised: judged, dropped or relayed.
    void Raise(std::uint64_t connectionId, const RaiseEventCommand& event);
    // Whether the server has begun the start: it holds the room's flags from then on.
    bool Started() const { return stage != Stage::Waiting; }
    // The room has ended: the waits for players stop; a match under way runs out on its clocks and settles.
    void RoomEnded();

  private:
    enum class Stage { Waiting, Filling, Staking, Ready, Playing, Over };

    void StartWaiting();
    void CloseForStart(std::chrono::milliseconds wait, int startEvent, bool full);
    void SetOpen(bool open);
    void TakeStakes(int startEvent);
    void Staked(int startEvent, const std::vector<SeatStake>& stakes);
    void StartMatch(int startEvent);
    void BeginFirstTurn();
    bool EveryHumanReady() const;
    bool StillPlaying(int actorNumber) const;

    void Judge(const Room::Member& sender, const RaiseEventCommand& event);
    void SuperDice(const Room::Member& sender, int value);
    // The requests whose effect the record's events do not show: what fell due before each is sent
    // first, and the record notes the request at its place (see MatchRecordInput).
    void RollSuperDice(int actor, int value);
    void LeaveSeat(int actor, MatchClock::Time now);
    void NoteTaken(const MatchReferee::Answer& answer, MatchRecordInput input);
    void Deliver(const MatchReferee::Answer& answer, std::optional<int> requester, int code);
    void Refuse(int actorNumber, int code, const std::string& error, const std::string& detail);
    // Sends a match event to every member (but `exceptActor`) once the record holds it.
    void Send(int code, const EventContent& content, int sender, std::optional<int> exceptActor);
    // Runs `then` on the room's loop once everything sent before it is in the record.
    void AfterRecorded(std::function<void()> then);
    nlohmann::json RecordJson() const;
    // From the start to the result: what the room sends meanwhile is the match's record.
    bool Recording() const;
    void OpenRecord(const RoomProperties& properties, const std::vector<std::uint8_t>& refereeSource);
    void Relay(const Room::Member& sender, const RaiseEventCommand& event);
    void Announced(const MatchReferee::Result& result, const rules::DiceSeed& seed);
    void Settle();
    void Settled(const RefereedSettlement& settlement);

    void At(MatchClock::Time due, std::function<void()> then);
    void After(std::chrono::milliseconds wait, std::function<void()> then);
    void ScheduleReferee();
    // Runs `work` on the blocking work threads, then `then` with its answer back on the room's loop.
    template <class Work, class Then>
    void OffLoop(Work work, Then then);

    Room& room;
    Host host;
    const MatchSettings& settings;
    const std::unique_ptr<const Plan> plan;
    Stage stage = Stage::Waiting;
    boost::asio::steady_timer timer;
    std::uint64_t timerGeneration = 0;
    std::unique_ptr<MatchReferee> referee;
    RefereedMatch staked;
    std::map<std::string, int> stakedActors;  // the humans at the start by player id: their actor numbers
    std::vector<std::string> seatIds;
    bool startsFull = false;            // the start waits for a full table, not for the computers' entrance
    std::set<int> ready;                // actor numbers whose 179 came
    std::set<int> leftBeforeFirstTurn;  // human seats' actors gone between the stake and the first turn
    std::vector<std::string> leavers;   // human seats' players who left before the end
    std::optional<MatchReferee::Result> result;
    bool superDiceOnItsWay = false;  // its SuperSix is being spent
    int superDiceSpent = 0;
    std::shared_ptr<MatchRecordWriter> record;  // from the start to the result
    // The match's events as the room sent them, numbered as the record holds them.
    std::vector<MatchRecordEvent> sent;
    RoomProperties startProperties;
    // The human seats whose connection dropped, by actor number: each leaves when its timer fires.
    std::map<int, std::unique_ptr<boost::asio::steady_timer>> away;
};

}  // namespace tiravel::server
