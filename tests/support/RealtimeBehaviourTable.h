#pragma once

// One table of room-service behaviour, run against tiravel-server's /realtime and against the tests'
// InMemoryRealtimeHub alike, so that the stand-in the game's tests stand on cannot drift from the
// server. Each side supplies a Probe: one device connected to its service as a player. Header-only and
// free of either side's headers; the error numbers are the shared wire numbers.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "wire/WireNames.h"

namespace tiravel::testing::realtime_table {

using Value = std::variant<std::string, std::int32_t>;
using Properties = std::map<std::string, Value>;

struct Room {
    std::string name{};  // empty: the service names it
    int maxPlayers = 4;
    bool isVisible = true;
    bool isOpen = true;
    Properties properties{};
};

// How a room entry ended: the wire error number (0: entered) and, once in, whether this entry opened
// the room and the room's name.
struct Entry {
    int error = 0;
    bool created = false;
    std::string room;
};

class Probe {
  public:
    virtual ~Probe() = default;
    virtual Entry Create(const Room& room) = 0;
    virtual Entry Join(const std::string& name) = 0;
    virtual Entry JoinRandom(const Properties& expected) = 0;
    virtual void Leave() = 0;
    virtual void CloseAndHide() = 0;
};
using ProbeFactory = std::function<std::unique_ptr<Probe>(const std::string& playerId)>;

enum class Op { Create, Join, JoinRandom, Leave, CloseAndHide };

struct Step {
    int player;
    Op op;
    Room room{};            // Create
    std::string name{};     // Join: a room name, or "@label" for the room a step labelled so entered
    Properties expected{};  // JoinRandom
    int error = 0;          // the entry's wire error number, 0 when it must enter
    bool created = false;   // an entry that enters: whether it opened the room
    std::string label{};    // remembers the room entered under this label...
    std::string sameAs{};   // ...or expects the room entered under this one
};

struct Case {
    const char* what;
    std::vector<Step> steps;
};

inline const std::vector<Case>& Cases() {
    using wire::RoomErrors::kNoMatchFound;
    using wire::RoomErrors::kRoomClosed;
    using wire::RoomErrors::kRoomFull;
    using wire::RoomErrors::kRoomMissing;
    using wire::RoomErrors::kRoomNameTaken;
    const Room table{"", 2, true, true, {{"m", std::string("ClassicTwoPlayer500")}}};
    const Properties classic500{{"m", std::string("ClassicTwoPlayer500")}};
    const Properties classic2000{{"m", std::string("ClassicTwoPlayer2000")}};
    static const std::vector<Case> cases = {
        {"players with the same filter meet, another stake never; a full room is not found",
         {{0, Op::JoinRandom, {}, {}, classic500, kNoMatchFound.code},
          {0, Op::Create, table, {}, {}, 0, true, "table"},
          {1, Op::JoinRandom, {}, {}, classic2000, kNoMatchFound.code},
          {1, Op::JoinRandom, {}, {}, classic500, 0, false, "", "table"},
          {2, Op::JoinRandom, {}, {}, classic500, kNoMatchFound.code}}},
        {"named rooms: a taken name, a missing room and a full one are refused",
         {{0, Op::Create, Room{"01234567", 1}, {}, {}, 0, true},
          {1, Op::Create, Room{"01234567", 4}, {}, {}, kRoomNameTaken.code},
          {1, Op::Join, {}, "76543210", {}, kRoomMissing.code},
          {1, Op::Join, {}, "01234567", {}, kRoomFull.code}}},
        {"a closed room refuses joins but its creator is in",
         {{0, Op::Create, Room{"closed-room", 4, true, false}, {}, {}, 0, true},
          {1, Op::Join, {}, "closed-room", {}, kRoomClosed.code}}},
        {"a private room is hidden: joined by its code, never found at random",
         {{0,
           Op::Create,
           Room{"00012345", 4, false, true, {{"pc", std::int32_t{500}}, {"pm", std::string("Master")}}},
           {},
           {},
           0,
           true,
           "private"},
          {1, Op::JoinRandom, {}, {}, Properties{{"pc", std::int32_t{500}}}, kNoMatchFound.code},
          {1, Op::Join, {}, "00012345", {}, 0, false, "", "private"}}},
        {"a table closed and hidden is found neither at random nor by name",
         {{0, Op::Create, table, {}, {}, 0, true, "table"},
          {0, Op::CloseAndHide},
          {1, Op::JoinRandom, {}, {}, classic500, kNoMatchFound.code},
          {1, Op::Join, {}, "@table", {}, kRoomClosed.code}}},
        {"a string never equals an integer",
         {{0, Op::Create, Room{"", 4, true, true, {{"pc", std::int32_t{500}}}}, {}, {}, 0, true},
          {1, Op::JoinRandom, {}, {}, Properties{{"pc", std::string("500")}}, kNoMatchFound.code}}},
        {"the last one out ends the room and frees its name",
         {{0, Op::Create, Room{"again", 4}, {}, {}, 0, true},
          {0, Op::Leave},
          {1, Op::Join, {}, "again", {}, kRoomMissing.code},
          {1, Op::Create, Room{"again", 4}, {}, {}, 0, true}}},
    };
    return cases;
}

// Plays `test` with fresh players from `connect`, checking every step.
inline void Run(const Case& test, const ProbeFactory& connect) {
    std::map<int, std::unique_ptr<Probe>> players;
    std::map<std::string, std::string> labelled;
    int index = 0;
    for (const Step& step : test.steps) {
        SCOPED_TRACE(std::string(test.what) + ", step " + std::to_string(index++));
        auto& player = players[step.player];
        if (player == nullptr) {
            player = connect("player" + std::to_string(step.player));
        }
        Entry entry;
        switch (step.op) {
            case Op::Create:
                entry = player->Create(step.room);
                break;
            case Op::Join:
                entry = player->Join(step.name.starts_with('@') ? labelled[step.name.substr(1)] : step.name);
                break;
            case Op::JoinRandom:
                entry = player->JoinRandom(step.expected);
                break;
            case Op::Leave:
                player->Leave();
                continue;
            case Op::CloseAndHide:
                player->CloseAndHide();
                continue;
        }
        EXPECT_EQ(entry.error, step.error);
        if (step.error != 0 || entry.error != 0) {
            continue;
        }
        EXPECT_EQ(entry.created, step.created);
        if (!step.label.empty()) {
            labelled[step.label] = entry.room;
        }
        if (!step.sameAs.empty()) {
            EXPECT_EQ(entry.room, labelled.at(step.sameAs));
        }
    }
}

}  // namespace tiravel::testing::realtime_table
