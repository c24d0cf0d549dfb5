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

#include "server/realtime/MatchBank.h"
#include "server/realtime/MatchClock.h"
#include "server/realtime/MatchReferee.h"
#include "server/realtime/RealtimeCommand.h"
#include "server/realtime/Room.h"

namespace tiravel::server {

// How this server referees its game rooms.
struct MatchSettings {
    std::chrono::milliseconds turnTime = MatchReferee::kTurnTime;
    MatchClock clock;
    // Where the wallet's calls run, and the wallet; a room without them is relayed, never refereed.
    boost::asio::thread_pool* blockingWork = nullptr;
    std::shared_ptr<MatchBank> bank;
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
    void Deliver(const MatchReferee::Answer& answer, std::optional<int> requester, int code);
    void Refuse(int actorNumber, int code, const std::string& error, const std::string& detail) const;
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
};

}  // namespace tiravel::server
