#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wire/RoomValues.h"

namespace tiravel::server {

// One seat of a refereed match, in seat order.
struct MatchRecordSeat {
    std::string name;  // the human's player id, or the computer seat's id
    bool computer = false;
    int actor = 0;  // the human's actor number in the room; 0 for a computer seat
    bool operator==(const MatchRecordSeat&) const = default;
};

// How a refereed match began: what every member was told at its start.
struct MatchRecordStart {
    std::string matchId;
    std::string roomName;
    // The server process generation that holds the match: a process that takes a match over raises it.
    std::int64_t epoch = 0;
    std::string mode;  // the rules mode's name, "Classic", "Master" or "Quick"
    std::int64_t stake = 0;
    std::vector<MatchRecordSeat> seats;
    wire::RoomProperties properties;  // "fp", "bt", "sd", "mi", "dc" as the room published them
    bool operator==(const MatchRecordStart&) const = default;
};

// An event the room announced or relayed for the match, numbered from 1 in the order it went out.
struct MatchRecordEvent {
    std::int64_t number = 0;
    int code = 0;
    wire::EventContent content;
    int sender = 0;  // the actor number it was stamped with; 0 for the server's own
    bool operator==(const MatchRecordEvent&) const = default;
};

// What anyone may be given of a match: no secret in it while the match runs.
struct RecordedMatch {
    MatchRecordStart start;
    std::vector<MatchRecordEvent> events;
    // The result as the members were told it, the revealed seed in it; empty while the match runs.
    std::optional<std::string> result;
};

// A request the referee took that the events of the record do not show by themselves: a restarted
// server gives it to the rebuilt referee after the record's first `afterNumber` events, once what fell
// due before it was played (see MatchReplay). Server-only, like the secret.
struct MatchRecordInput {
    enum class Kind {
        Nonce,      // `value`: the nonce in hexadecimal
        SuperDice,  // `value`: the value the player chose, which its 50 shows as a drawn roll would
        Leave,      // the seat's player left: it shows only in what the referee announced after it
    };
    std::int64_t afterNumber = 0;
    Kind kind = Kind::Nonce;
    int actor = 0;
    std::string value;
    bool operator==(const MatchRecordInput&) const = default;
};

// What only the server may read: what rebuilds the match's referee after a restart.
struct MatchSecret {
    std::string seed;                        // the dice's secret seed, in hexadecimal
    std::string refereeSource;               // the random bytes the referee drew at its start, in hexadecimal
    std::vector<MatchRecordInput> inputs{};  // in the order the referee took them
    bool operator==(const MatchSecret&) const = default;
};

// What opens a record: the start, told to every member, and the secret, told to none.
struct MatchOpening {
    MatchRecordStart start;
    MatchSecret secret;
};

// One write of a match's record: its opening if it begins there, events in order, and the result the
// members were told if it ends there.
struct MatchRecordBatch {
    std::string matchId;
    std::optional<MatchOpening> opening;
    std::vector<MatchRecordEvent> events;
    std::optional<std::string> result;
    std::vector<MatchRecordInput> inputs{};  // taken among these events
};

// The durable records of refereed matches. Every call is one transaction, blocking and thread-safe; a call
// that returns has committed.
class MatchRecords {
  public:
    virtual ~MatchRecords() = default;

    // Writes the batches of many matches in one transaction, each batch whole or not at all: the answer
    // holds, for each, nothing when it is written, else why the database refused it. A part already
    // written is kept as it is, so a batch written again after a commit whose answer was lost changes
    // nothing; events for a match that has no record are refused. Throws when the transaction fails.
    virtual std::vector<std::optional<std::string>> Write(const std::vector<MatchRecordBatch>& batches,
                                                          std::int64_t nowMilliseconds) = 0;

    virtual std::optional<RecordedMatch> Load(const std::string& matchId) = 0;
    // The seed, the drawn bytes and the inputs of the match, in the order the referee took them.
    virtual std::optional<MatchSecret> LoadSecret(const std::string& matchId) = 0;
    // The ids of the matches whose record has no result yet, oldest first.
    virtual std::vector<std::string> OpenMatches() = 0;
};

}  // namespace tiravel::server
