#pragma once

#include <atomic>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/realtime-load/LoadClient.h"
#include "rules/MatchState.h"

namespace tiravel::load {

// How the players of a refereed run play.
struct RefereedPace {
    // A player's actions (a roll request, a move) each wait this long, as a player who looks first.
    std::chrono::nanoseconds think{std::chrono::milliseconds(100)};
    double chatPerSecond = 0.5;  // chat lines each player sends while a match is on
    std::string table = "QuickFourPlayer500";
    SteadyClock::time_point measureFrom = SteadyClock::time_point::max();
    SteadyClock::time_point until = SteadyClock::time_point::max();
};

// What the players of a refereed run counted over the measured time.
struct RefereedCounts {
    std::uint64_t sent = 0;                       // room events raised
    std::uint64_t delivered = 0;                  // room events received
    std::uint64_t matches = 0;                    // results seen by the tables' creators
    std::uint64_t refused = 0;                    // eventRefused pushes
    std::uint64_t desyncs = 0;                    // of those, BoardDiffers
    std::uint64_t removed = 0;                    // taken out of a room before its start (a stake not paid)
    std::vector<std::uint32_t> rollMicroseconds;  // a roll request to the server's 50
    std::vector<std::uint32_t> moveMicroseconds;  // a move sent to its relay reaching another seat
    void Add(const RefereedCounts& other);
};

class RefereedPlayer;

// Four players who play match after match at tables of their own: the first creates the room of each
// match and the three others join it by name once they have left the last one, so that every table has
// four human seats and no computer.
class RefereedTable : public std::enable_shared_from_this<RefereedTable> {
  public:
    RefereedTable(std::string name, std::vector<std::shared_ptr<RefereedPlayer>> players);
    // Opens the table's next room, unless the run is over.
    void OpenNextRoom();
    // A player has left its room (a match is over, or it was taken out).
    void Left();
    // When the mover sent the move now on its way, for the others to time its relay.
    std::atomic<std::int64_t> moveSentAt{0};

  private:
    void JoinWhenReady();

    const std::string name;
    const std::vector<std::shared_ptr<RefereedPlayer>> players;
    std::mutex mutex;
    int generation = 0;
    bool roomOpen = false;
    int othersOut = 3;  // of the three joiners, those not in a room
};

// One seat's player: it keeps its own board from the room's events, asks for its rolls, plays the first
// move the rules allow, ends its turns, sends the digest at every turn start, and chats. Everything runs
// on its client's strand.
class RefereedPlayer : public std::enable_shared_from_this<RefereedPlayer> {
  public:
    RefereedPlayer(std::shared_ptr<LoadClient> client, std::string playerId, const RefereedPace& pace);
    // Starts reading the room's pushes; call once, before the first room.
    void Listen(std::weak_ptr<RefereedTable> table, bool creator);
    void CreateRoom(const std::string& room, std::function<void(bool)> done);
    void JoinRoom(const std::string& room);
    // Hands what was counted since the last call to `done`, on the client's strand, and starts afresh.
    void TakeCounts(std::function<void(RefereedCounts)> done);

  private:
    void OnPush(const nlohmann::json& message);
    void OnEvent(int code, int sender, const nlohmann::json& content);
    void Start();
    void Rolled(int seat, int value);
    void Move(int pawn, int value);
    void EndMyTurn();
    void PassTurn();
    void BeginTurn();
    void RequestRoll();
    void MatchOver();
    void LeaveRoom();
    void ChatNext();
    void Raise(int code, const nlohmann::json& content);
    // Runs `action` after `wait`, unless the turn has moved on or the match ended meanwhile.
    void After(SteadyClock::duration wait, std::function<void()> action);
    bool Measured(SteadyClock::time_point at) const { return at >= pace.measureFrom && at < pace.until; }

    const std::shared_ptr<LoadClient> client;
    const std::string playerId;
    const RefereedPace& pace;
    std::weak_ptr<RefereedTable> table;
    bool creator = false;
    boost::asio::steady_timer thinking;
    boost::asio::steady_timer chat;
    nlohmann::json properties = nlohmann::json::object();
    bool playing = false;
    int mySeat = -1;
    int turn = 0;
    int matchesStarted = 0;
    rules::MatchState board;
    SteadyClock::time_point rollAskedAt{};
    RefereedCounts counts;
};

}  // namespace tiravel::load
