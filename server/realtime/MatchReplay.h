#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "server/MatchRecords.h"
#include "server/realtime/MatchReferee.h"

namespace tiravel::server {

// A match's referee rebuilt from its record after a restart of the server.
struct ResumedReferee {
    std::unique_ptr<MatchReferee> referee;
    // What the rebuilt referee announced past the record's last event: the old run decided it but never
    // sent it (an event goes out only once recorded), so the room sends it at the resume.
    MatchReferee::Answer unrecorded;
};

// Rebuilds the referee of an open match: the same seed and drawn bytes, then every request the record
// shows (its events, and the secret's inputs they do not show) taken again in order, each answer checked
// against the events the record holds. The clocks restart at `now`: the step owed gets its whole time from
// there. Either the referee, or why the record does not rebuild one.
std::variant<ResumedReferee, std::string> ReplayMatch(const RecordedMatch& match, const MatchSecret& secret,
                                                      std::chrono::milliseconds turnTime,
                                                      MatchReferee::Time now);

}  // namespace tiravel::server
