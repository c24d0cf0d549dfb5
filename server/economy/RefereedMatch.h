#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tiravel::server {

// A refereed match as its room starts it: what the wallet takes the stakes for. The room decides the
// start; the wallet only takes the money.
struct RefereedMatch {
    std::string matchId;  // the room's own match id
    std::string roomName;
    // The public table's filter "m" (mode, table type and stake: "ClassicTwoPlayer500"), or empty for a
    // private room, which plays for its "pc".
    std::string table;
    int seats = 0;  // computer seats included
    std::int64_t stake = 0;
    std::vector<std::string> humanIds;  // the backend player ids of the human seats
};

enum class StakeOutcome {
    Staked,               // the stake is taken (or was, by an earlier call: `repeated`)
    InsufficientBalance,  // this player cannot pay the stake
    StakeNotAllowed,      // the room plays for no table stake: nobody is staked
    NotStaked,            // this player could pay, but another could not: nobody was staked
};

// One human seat's stake. Stakes are taken all together or not at all, so that a room which cannot
// start holds nobody's coins.
struct SeatStake {
    std::string playerId;
    StakeOutcome outcome = StakeOutcome::NotStaked;
    bool repeated = false;  // staked by an earlier call: `values` are that call's
    // Staked: the answer a client's own `stake` gets too ({"matchId", "stake", "seats", "values"}).
    nlohmann::json answer = nlohmann::json::object();
};

// The referee's own record of how the match ended.
struct RefereedResult {
    std::string matchId;
    std::vector<std::string> places;   // seat ids, first place first; computer seats as "_BOT<k>"
    bool stalemate = false;            // the seats not in `places` were still playing
    std::vector<std::string> seatIds;  // every seat of the match, in seat order ("sd")
    // The seats whose player left the room before the end: they took no place and share no stalemate.
    std::vector<std::string> leftSeats;
};

struct SettledPlayer {
    std::string playerId;
    // The keys the settlement changed for the player, and always its "Coins", in the record's encoding.
    nlohmann::json values = nlohmann::json::object();
};

// What settling a refereed match did, the same every time it is asked again.
struct RefereedSettlement {
    std::string matchId;
    // "settled"; "refunded" when the match was refunded before its result came (its stakes went back).
    std::string state;
    std::vector<SettledPlayer> players;  // every player who staked the match
};

}  // namespace tiravel::server
