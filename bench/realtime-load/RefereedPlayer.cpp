/*
 * Simulated players keep tables busy with match after match and count the events and delays they
 * see. OnPush sorts what the client receives; room events go on to OnEvent, and the start event
 * makes Start build a local board. From there BeginTurn, RequestRoll, Rolled, Move and PassTurn
 * carry each turn round, with pauses on one shared timer. Players mirror each other's rolls and
 * moves, so the digests they send describe the same board. After a result each player leaves, and
 * the table starts the next match once its new room exists and the three joiners are out. Table
 * state is locked because its players run on separate strands.
 */
#include "bench/realtime-load/RefereedPlayer.h"

#include <array>
#include <boost/asio/post.hpp>
#include <functional>
#include <span>

#include "rules/Rules.h"

namespace tiravel::load {

namespace net = boost::asio;

namespace {

// Event 50 and the start event come from the server, moves and turn ends are both raised and
// received here, and the remaining codes are only raised.
constexpr int kRollEvent = 50;
constexpr int kMoveEvent = 51;
constexpr int kTurnEndEvent = 172;
constexpr int kStartEvent = 174;
constexpr int kChatEvent = 175;
constexpr int kReadyEvent = 179;
constexpr int kDigestEvent = 180;
constexpr int kRollRequestEvent = 181;
constexpr int kNonceEvent = 182;
// A push without a sender is read as -1, so it can't pass for the server's 0.
constexpr int kServerActor = 0;

// The first turn waits for every seat's ready: a digest or roll request sent at once could come before it.
constexpr std::chrono::milliseconds kFirstTurnGrace{500};

// Splits at each semicolon, so "3;1;6" gives 3, 1 and 6. Every field must hold a number, because
// std::stoi throws on an empty one.
std::vector<int> Numbers(const std::string& text) {
    std::vector<int> numbers;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find(';', begin)) != std::string::npos; begin = end + 1) {
        numbers.push_back(std::stoi(text.substr(begin, end - begin)));
    }
    // The last number has no semicolon after it, so the loop leaves it over.
    numbers.push_back(std::stoi(text.substr(begin)));
    return numbers;
}

// The reverse of Numbers: 2, 0 and 6 become "2;0;6", with no separator before the first.
std::string Joined(std::initializer_list<int> numbers) {
    std::string text;
    for (const int number : numbers) {
        text += (text.empty() ? "" : ";") + std::to_string(number);
    }
    return text;
}

// 32 bits hold about 71 minutes of microseconds, and a longer wait would wrap round.
std::uint32_t MicrosecondsSince(SteadyClock::time_point at) {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - at).count());
}

// 16 bytes a player's dice nonce is made of: different for every player and every match.
std::string NonceFor(const std::string& playerId, int match) {
    const std::size_t a = std::hash<std::string>{}(playerId + ":" + std::to_string(match));
    const std::size_t b = std::hash<std::string>{}(std::to_string(match) + ":" + playerId);
    // Two hashes padded to 16 hex digits each, and the terminator.
    char text[33];
    std::snprintf(text, sizeof text, "%016zx%016zx", a, b);
    return text;
}

}  // namespace

void RefereedCounts::Add(const RefereedCounts& other) {
    sent += other.sent;
    delivered += other.delivered;
    matches += other.matches;
    refused += other.refused;
    desyncs += other.desyncs;
    removed += other.removed;
    // Samples are appended rather than averaged, so the merged list still allows percentiles over
    // all players.
    rollMicroseconds.insert(rollMicroseconds.end(), other.rollMicroseconds.begin(),
                            other.rollMicroseconds.end());
    moveMicroseconds.insert(moveMicroseconds.end(), other.moveMicroseconds.begin(),
                            other.moveMicroseconds.end());
}

// ---- the table

RefereedTable::RefereedTable(std::string name, std::vector<std::shared_ptr<RefereedPlayer>> players)
    : name(std::move(name)), players(std::move(players)) {}

// Each room gets a new number: a table named "t" opens "t-1", then "t-2". The lock is released
// before CreateRoom, since the reply's callback takes the same mutex. That callback also holds the
// table alive until the reply comes.
void RefereedTable::OpenNextRoom() {
    std::string room;
    {
        const std::lock_guard lock(mutex);
        room = name + "-" + std::to_string(++generation);
    }
    players.front()->CreateRoom(room, [table = shared_from_this()](bool created) {
        if (created) {
            const std::lock_guard lock(table->mutex);
            table->roomOpen = true;
        }
        table->JoinWhenReady();
    });
}

void RefereedTable::Left() {
    {
        const std::lock_guard lock(mutex);
        ++othersOut;
    }
    JoinWhenReady();
}

// Runs after a creation reply and after each departure, because either may come last. Only the
// call that finds the room open and all three joiners out goes on.
void RefereedTable::JoinWhenReady() {
    std::string room;
    {
        const std::lock_guard lock(mutex);
        if (!roomOpen || othersOut < 3) {
            return;
        }
        // Both conditions are used up under the same lock that tested them, so a second caller
        // can't send the joiners in again.
        roomOpen = false;
        othersOut = 0;
        room = name + "-" + std::to_string(generation);
    }
    // Player 0 created the room and is already in it.
    for (std::size_t i = 1; i < players.size(); ++i) {
        players[i]->JoinRoom(room);
    }
}

// ---- the player

RefereedPlayer::RefereedPlayer(std::shared_ptr<LoadClient> client, std::string playerId,
                               const RefereedPace& pace)
    : client(std::move(client)),
      playerId(std::move(playerId)),
      pace(pace),
      thinking(this->client->Executor()),
      chat(this->client->Executor()) {}

void RefereedPlayer::Listen(std::weak_ptr<RefereedTable> ownTable, bool isCreator) {
    table = std::move(ownTable);
    creator = isCreator;
    // The table owns its players and a player owns its client, so the links back are weak; strong
    // ones would form cycles that are never freed.
    client->OnPush([weak = weak_from_this()](const nlohmann::json& message) {
        if (const auto self = weak.lock()) {
            self->OnPush(message);
        }
    });
}

void RefereedPlayer::CreateRoom(const std::string& room, std::function<void(bool)> done) {
    // Past the end of the run `done` is not called, so the table's room stays closed and nobody is
    // sent to join it.
    if (SteadyClock::now() >= pace.until) {
        return;
    }
    client->Call("createRoom", {{"name", room}, {"maxPlayers", 4}, {"customProperties", {{"m", pace.table}}}},
                 [done = std::move(done)](const nlohmann::json& reply) { done(reply.contains("result")); });
}

void RefereedPlayer::JoinRoom(const std::string& room) {
    client->Call("joinRoom", {{"name", room}}, [](const nlohmann::json&) {});
}

void RefereedPlayer::TakeCounts(std::function<void(RefereedCounts)> done) {
    // The counts are written on the strand, so reading and resetting them there falls between two
    // handlers and no event is lost or counted twice.
    net::post(client->Executor(), [self = shared_from_this(), done = std::move(done)] {
        done(std::exchange(self->counts, RefereedCounts{}));
    });
}

void RefereedPlayer::OnPush(const nlohmann::json& message) {
    const std::string push = message.value("push", "");
    const nlohmann::json& data = message["data"];
    if (push == "event") {
        counts.delivered += Measured(SteadyClock::now()) ? 1 : 0;
        OnEvent(data["code"], data.value("sender", -1), data.value("content", nlohmann::json()));
    } else if (push == "roomPropertiesChanged" && data.value("sender", -1) == kServerActor) {
        // Merges the change into what is known, so keys it doesn't mention keep their values for
        // Start to read.
        properties.update(data["properties"]);
    } else if (push == "eventRefused") {
        ++counts.refused;
        counts.desyncs += data.value("error", "") == "BoardDiffers" ? 1 : 0;
    } else if (push == "matchResult") {
        MatchOver();
    } else if (push == "removedFromRoom") {
        ++counts.removed;
        playing = false;
        if (!creator) {
            if (const auto own = table.lock()) {
                own->Left();
            }
        }
    }
}

void RefereedPlayer::OnEvent(int code, int sender, const nlohmann::json& content) {
    // Tested before `playing`, which is still false until Start sets it.
    if (code == kStartEvent && sender == kServerActor) {
        Start();
        return;
    }
    if (!playing) {
        return;
    }
    if (code == kRollEvent) {
        // The value comes first and the seat second: "6;2" is seat 2 rolling a 6.
        const std::vector<int> roll = Numbers(content.get<std::string>());
        if (roll[1] == mySeat && Measured(rollAskedAt)) {
            counts.rollMicroseconds.push_back(MicrosecondsSince(rollAskedAt));
        }
        Rolled(roll[1], roll[0]);
    } else if (code == kMoveEvent) {
        // Pawn, seat and value, in the order Move joins them.
        const std::vector<int> move = Numbers(content.get<std::string>());
        // The server's own moves aren't timed: moveSentAt is set only by players, so it would
        // still hold an earlier move's time.
        if (const auto own = table.lock(); own && sender != kServerActor) {
            const SteadyClock::time_point sentAt{SteadyClock::duration(own->moveSentAt.load())};
            if (Measured(sentAt)) {
                counts.moveMicroseconds.push_back(MicrosecondsSince(sentAt));
            }
        }
        rules::ApplyMove(board, move[0], move[2]);
    } else if (code == kTurnEndEvent) {
        PassTurn();
    }
}

// The server's start: the seats and the first seat are in its properties, which came just before.
void RefereedPlayer::Start() {
    std::vector<std::string> seats;
    const std::string seatList = properties.value("sd", "");
    // The piece after the last semicolon is added too, and then `end` is npos and the loop stops.
    // The arrays below have room for four seats at most.
    for (std::size_t begin = 0, end = 0; end != std::string::npos; begin = end + 1) {
        end = seatList.find(';', begin);
        seats.push_back(seatList.substr(begin, end == std::string::npos ? end : end - begin));
    }
    mySeat = static_cast<int>(std::find(seats.begin(), seats.end(), playerId) - seats.begin());
    const std::array<int, 4> places{0, 1, 2, 3};
    const std::array<bool, 4> computers{};
    // Read from the start of the same table name that CreateRoom sends, so "QuickFourPlayer500"
    // plays Quick; a name with neither prefix plays Classic.
    const rules::Mode mode = pace.table.starts_with("Quick")    ? rules::Mode::Quick
                             : pace.table.starts_with("Master") ? rules::Mode::Master
                                                                : rules::Mode::Classic;
    board = rules::NewMatch({mode,
                             std::span<const int>(places.data(), seats.size()),
                             std::span<const bool>(computers.data(), seats.size()),
                             properties.value("fp", 0),
                             {},
                             {}});
    playing = true;
    // BeginTurn raises this to 1, which is how it recognises the first turn.
    turn = 0;
    Raise(kNonceEvent, NonceFor(playerId, ++matchesStarted));
    Raise(kReadyEvent, nullptr);
    BeginTurn();
    ChatNext();
}

// Every seat puts the roll on its own board, or the boards would drift apart; only the roller then
// acts on the outcome.
void RefereedPlayer::Rolled(int seat, int value) {
    const rules::RollResult result = rules::Roll(board, value);
    if (seat != mySeat) {
        return;
    }
    if (result.outcome != rules::RollOutcome::Choose) {
        EndMyTurn();
        return;
    }
    const int pawn = result.movable.List().front();
    After(pace.think, [this, pawn, value] { Move(pawn, value); });
}

void RefereedPlayer::Move(int pawn, int value) {
    if (const auto own = table.lock()) {
        // Stored before the move is raised: another player's strand may receive the relay at once
        // and would otherwise measure from the previous move.
        own->moveSentAt = SteadyClock::now().time_since_epoch().count();
    }
    Raise(kMoveEvent, Joined({pawn, mySeat, value}));
    switch (rules::ApplyMove(board, pawn, value).after) {
        case rules::AfterMove::AnotherRoll:
            // The same turn goes on, so the next request carries an unchanged turn number.
            After(pace.think, [this] { RequestRoll(); });
            break;
        case rules::AfterMove::TurnEnds:
            EndMyTurn();
            break;
        default:
            break;  // a finish: the server ends the turn or the match
    }
}

void RefereedPlayer::EndMyTurn() {
    // Raised before PassTurn, which moves `turn` and the current seat on; the event must name the
    // turn that is ending.
    Raise(kTurnEndEvent, Joined({turn, mySeat}));
    PassTurn();
}

void RefereedPlayer::PassTurn() {
    // Drops a roll request or move still waiting from the old turn.
    thinking.cancel();
    rules::PassTurn(board);
    BeginTurn();
}

// Every seat's client sends the board's digest as the turn begins, as the referee takes it. The referee
// begins the first turn once every seat is ready, so the first turn's digest and roll wait a little.
void RefereedPlayer::BeginTurn() {
    ++turn;
    // Taken before rules::BeginTurn touches the board, and kept as text so that the delayed first
    // turn still sends the state at its start.
    const std::string digest = Joined({turn, board.current, rules::BoardDigest(board)});
    rules::BeginTurn(board, board.current);
    const bool mine = board.current == mySeat && !rules::Stalemate(board);
    const auto play = [this, digest, mine] {
        Raise(kDigestEvent, digest);
        if (mine) {
            After(pace.think, [this] { RequestRoll(); });
        }
    };
    if (turn == 1) {
        After(kFirstTurnGrace, play);
    } else {
        play();
    }
}

void RefereedPlayer::RequestRoll() {
    // Stamped before sending, so the sample covers the whole round trip.
    rollAskedAt = SteadyClock::now();
    Raise(kRollRequestEvent, turn);
}

void RefereedPlayer::MatchOver() {
    // Cancelling can't stop a timer handler that is already queued, but such a handler checks this
    // flag and does nothing.
    playing = false;
    thinking.cancel();
    chat.cancel();
    // All four players see the result, so only the creator counts it.
    counts.matches += creator && Measured(SteadyClock::now()) ? 1 : 0;
    LeaveRoom();
}

void RefereedPlayer::LeaveRoom() {
    // The table is told only after the reply, so that no player is sent to the next room while
    // still leaving this one.
    client->Call("leaveRoom", nlohmann::json::object(), [self = shared_from_this()](const nlohmann::json&) {
        if (const auto own = self->table.lock()) {
            if (self->creator) {
                own->OpenNextRoom();
            } else {
                own->Left();
            }
        }
    });
}

void RefereedPlayer::ChatNext() {
    if (pace.chatPerSecond <= 0) {
        return;
    }
    // A rate of 0.5 waits two seconds. Each line sets up the next, until the match ends or the
    // wait is cancelled.
    chat.expires_after(std::chrono::duration_cast<SteadyClock::duration>(
        std::chrono::duration<double>(1.0 / pace.chatPerSecond)));
    chat.async_wait([self = shared_from_this()](boost::system::error_code error) {
        if (!error && self->playing) {
            self->Raise(kChatEvent, ";D;3F9A0C11D2E4B765");
            self->ChatNext();
        }
    });
}

void RefereedPlayer::Raise(int code, const nlohmann::json& content) {
    const auto now = SteadyClock::now();
    if (now >= pace.until) {
        return;
    }
    counts.sent += Measured(now) ? 1 : 0;
    client->Raise(code, content);
}

// There is one timer, so a new wait cancels the one before it and a player has at most one action
// pending. Holding `self` keeps the player alive for actions that capture only `this`.
void RefereedPlayer::After(SteadyClock::duration wait, std::function<void()> action) {
    thinking.expires_after(wait);
    thinking.async_wait(
        [self = shared_from_this(), action = std::move(action)](boost::system::error_code error) {
            if (!error && self->playing) {
                action();
            }
        });
}

}  // namespace tiravel::load
