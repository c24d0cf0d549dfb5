/*
 * Stores matches in SQL tables and reads them back: a start, numbered events, a secret with the
 * referee's inputs, and finally a result. Write takes batches and first tries them all in one
 * transaction, through WriteBatches and the Insert helpers; Load, LoadSecret and OpenMatches read
 * what was written. The small converters come in pairs, one turning a value into column text and
 * the other turning it back, so the two sides of a pair must change together. The inserts skip
 * rows that collide with stored ones, while a result is an update and needs the match's row to
 * exist.
 */
#include "server/SqlMatchRecords.h"

#include <array>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>

#include "server/Overloaded.h"

namespace tiravel::server {

namespace {

// The values of the state column. InsertOpening writes the first, WriteBatches replaces it with
// the second when a result arrives, and OpenMatches selects by the first, so rows already stored
// depend on this exact text.
constexpr std::string_view kOpen = "open";
constexpr std::string_view kClosed = "closed";

// Columns arrive as optional text. A null becomes 0, while text that does not begin with a number
// makes std::stoll throw.
std::int64_t Number(const std::optional<std::string>& column) {
    return column ? std::stoll(*column) : 0;
}

// The start is read back whole and never searched, so it is kept as one JSON text.
std::string StartText(const MatchRecordStart& start) {
    // Match id, room name and epoch are left out because they have columns of their own;
    // StartFromText gets them as arguments.
    nlohmann::json seats = nlohmann::json::array();
    for (const MatchRecordSeat& seat : start.seats) {
        seats.push_back({{"name", seat.name}, {"computer", seat.computer}, {"actor", seat.actor}});
    }
    nlohmann::json properties = nlohmann::json::object();
    for (const auto& [key, value] : start.properties) {
        // The JSON type records which alternative was held: the number 5 is stored as 5 and the
        // text 5 as "5", which is how StartFromText tells them apart.
        std::visit([&, &key = key](const auto& held) { properties[key] = held; }, value);
    }
    return nlohmann::json{
        {"mode", start.mode}, {"stake", start.stake}, {"seats", seats}, {"properties", properties}}
        .dump();
}

// The inverse of StartText. A missing key or a value of the wrong type throws, so a damaged text
// fails the load instead of giving a half-filled start.
MatchRecordStart StartFromText(std::string matchId, std::string roomName, std::int64_t epoch,
                               const std::string& text) {
    const nlohmann::json json = nlohmann::json::parse(text);
    MatchRecordStart start{std::move(matchId),
                           std::move(roomName),
                           epoch,
                           json.at("mode").get<std::string>(),
                           json.at("stake").get<std::int64_t>(),
                           {},
                           {}};
    for (const nlohmann::json& seat : json.at("seats")) {
        start.seats.push_back({seat.at("name").get<std::string>(), seat.at("computer").get<bool>(),
                               seat.at("actor").get<int>()});
    }
    for (const auto& [key, value] : json.at("properties").items()) {
        if (value.is_string()) {
            start.properties.emplace(key, value.get<std::string>());
        } else {
            start.properties.emplace(key, value.get<std::int32_t>());
        }
    }
    return start;
}

// An event's content in two columns: its kind ("none", "number", "text") and its text.
std::string ContentKind(const wire::EventContent& content) {
    return std::visit(Overloaded{[](std::monostate) { return "none"; }, [](std::int32_t) { return "number"; },
                                 [](const std::string&) { return "text"; }},
                      content);
}

// No content and an empty text both give an empty string here; only the kind column keeps them
// apart, so the two columns must be written and read together.
std::string ContentText(const wire::EventContent& content) {
    return std::visit(Overloaded{[](std::monostate) { return std::string(); },
                                 [](std::int32_t number) { return std::to_string(number); },
                                 [](const std::string& text) { return text; }},
                      content);
}

// Any kind other than the two tested, "none" included, reads as no content and its text is
// ignored.
wire::EventContent ContentFrom(const std::string& kind, const std::string& text) {
    if (kind == "number") {
        return static_cast<std::int32_t>(std::stol(text));
    }
    if (kind == "text") {
        return text;
    }
    return std::monostate{};
}

// A point of the record holds at most a leave before a super dice (the super dice's 50 comes between any
// two of them), so the kinds' names order the inputs of one point as the referee took them.
constexpr std::array<std::pair<MatchRecordInput::Kind, std::string_view>, 3> kInputKinds{
    {{MatchRecordInput::Kind::Leave, "leave"},
     {MatchRecordInput::Kind::Nonce, "nonce"},
     {MatchRecordInput::Kind::SuperDice, "superdice"}}};

std::string InputKindName(MatchRecordInput::Kind kind) {
    for (const auto& [named, name] : kInputKinds) {
        if (named == kind) {
            return std::string(name);
        }
    }
    throw std::logic_error("an input kind without a name");
}

// An unknown name throws, so LoadSecret fails as a whole rather than leaving out an input.
MatchRecordInput::Kind InputKindNamed(const std::string& name) {
    for (const auto& [kind, kindName] : kInputKinds) {
        if (name == kindName) {
            return kind;
        }
    }
    throw std::runtime_error("a match input of kind \"" + name + "\"");
}

void InsertInputs(SqlTransaction& sql, const MatchRecordBatch& batch) {
    for (const MatchRecordInput& input : batch.inputs) {
        sql.Query(
            "INSERT INTO match_record_inputs (match_id, after_n, kind, actor, value)"
            " VALUES ($1, $2, $3, $4, $5) ON CONFLICT DO NOTHING",
            {batch.matchId, input.afterNumber, InputKindName(input.kind), std::int64_t{input.actor},
             input.value});
    }
}

// Rows per INSERT statement: six parameters each stay well within both engines' limits.
constexpr std::size_t kEventRowsPerStatement = 500;

void InsertOpening(SqlTransaction& sql, const std::string& matchId, const MatchOpening& opening,
                   std::int64_t now) {
    // The secret goes to a table of its own, which Load does not read. The sixth parameter is used
    // twice, so both times start equal. If the match's row collides with a stored one, the stored
    // row stays as it is, its state included, so writing an opening again does not reopen a closed
    // match.
    const MatchRecordStart& start = opening.start;
    sql.Query(
        "INSERT INTO match_records (match_id, room_name, epoch, start, state, created_at, updated_at)"
        " VALUES ($1, $2, $3, $4, $5, $6, $6) ON CONFLICT DO NOTHING",
        {matchId, start.roomName, start.epoch, StartText(start), std::string(kOpen), now});
    sql.Query(
        "INSERT INTO match_secrets (match_id, seed, referee_source) VALUES ($1, $2, $3) ON CONFLICT DO "
        "NOTHING",
        {matchId, opening.secret.seed, opening.secret.refereeSource});
}

// The events of every batch, many rows to a statement: a statement's round trip, not its rows, is what a
// commit of many rooms' events spends its time on.
void InsertEvents(SqlTransaction& sql, std::span<const MatchRecordBatch> batches) {
    std::string statement;
    std::vector<SqlValue> params;
    // Clearing the parameters is also what marks the next event as the first of a new statement.
    // With 1201 events the statements carry 500, 500 and 201 rows.
    const auto flush = [&] {
        if (!params.empty()) {
            sql.Query(statement + " ON CONFLICT DO NOTHING", params);
            params.clear();
        }
    };
    for (const MatchRecordBatch& batch : batches) {
        for (const MatchRecordEvent& event : batch.events) {
            if (params.empty()) {
                statement =
                    "INSERT INTO match_record_events (match_id, n, code, content_kind, content, sender) "
                    "VALUES ";
            } else {
                statement += ", ";
            }
            // Placeholders continue from the parameters already held: the first row takes $1 to
            // $6, the second finds six held and takes $7 to $12. This must be computed before the
            // row's own values are appended.
            const std::size_t first = params.size() + 1;
            statement += "($" + std::to_string(first);
            for (std::size_t i = 1; i < 6; ++i) {
                statement += ", $" + std::to_string(first + i);
            }
            statement += ")";
            params.insert(params.end(),
                          {batch.matchId, event.number, std::int64_t{event.code}, ContentKind(event.content),
                           ContentText(event.content), std::int64_t{event.sender}});
            if (params.size() >= kEventRowsPerStatement * 6) {
                flush();
            }
        }
    }
    // Sends the last, partly filled statement; it does nothing when no events are left.
    flush();
}

void WriteBatches(SqlTransaction& sql, std::span<const MatchRecordBatch> batches, std::int64_t now) {
    // Openings go first because the update below changes nothing without a match row. A batch that
    // carries both an opening and a result thus inserts the row as open and then closes it in the
    // same transaction.
    for (const MatchRecordBatch& batch : batches) {
        if (batch.opening) {
            InsertOpening(sql, batch.matchId, *batch.opening, now);
        }
    }
    InsertEvents(sql, batches);
    for (const MatchRecordBatch& batch : batches) {
        InsertInputs(sql, batch);
        if (batch.result) {
            sql.Query("UPDATE match_records SET state = $2, result = $3, updated_at = $4 WHERE match_id = $1",
                      {batch.matchId, std::string(kClosed), *batch.result, now});
        }
    }
}

}  // namespace

// All batches together first; when the database refuses that, each batch again in a savepoint of its own,
// so that the one it refuses leaves the others standing.
std::vector<std::optional<std::string>> SqlMatchRecords::Write(const std::vector<MatchRecordBatch>& batches,
                                                               std::int64_t now) {
    // One entry for each batch, in the same order: empty when it was stored, otherwise the error's
    // text. With three batches of which the second is refused, only the middle entry is filled and
    // the other two are committed.
    std::vector<std::optional<std::string>> refusals(batches.size());
    try {
        database.Transact(TransactionMode::Write,
                          [&](SqlTransaction& sql) { WriteBatches(sql, batches, now); });
        return refusals;
    } catch (const std::exception&) {
        // told apart below
    }
    database.Transact(TransactionMode::Write, [&](SqlTransaction& sql) {
        // Starting afresh here keeps the outcome right if the body is run more than once; the read
        // methods clear their results for the same reason.
        refusals.assign(batches.size(), std::nullopt);
        for (std::size_t i = 0; i < batches.size(); ++i) {
            sql.Query("SAVEPOINT match_batch");
            try {
                WriteBatches(sql, std::span(batches).subspan(i, 1), now);
            } catch (const std::exception& error) {
                refusals[i] = error.what();
                // After a failed statement PostgreSQL rejects further ones until the transaction
                // returns to a savepoint, so this must come before the next batch.
                sql.Query("ROLLBACK TO SAVEPOINT match_batch");
            }
            // Rolling back to a savepoint leaves it in place, so it is released on both paths;
            // otherwise each refused batch would leave one more open.
            sql.Query("RELEASE SAVEPOINT match_batch");
        }
    });
    return refusals;
}

// Empty when the match is unknown. A null result column stays empty in the record, which is how a
// match without a result shows. The columns dereferenced directly must not be null.
std::optional<RecordedMatch> SqlMatchRecords::Load(const std::string& matchId) {
    std::optional<RecordedMatch> record;
    database.Transact(TransactionMode::Read, [&](SqlTransaction& sql) {
        record.reset();
        const auto rows = sql.Query(
            "SELECT room_name, epoch, start, result FROM match_records WHERE match_id = $1", {matchId});
        if (rows.empty()) {
            return;
        }
        record = RecordedMatch{
            StartFromText(matchId, *rows[0][0], Number(rows[0][1]), *rows[0][2]), {}, rows[0][3]};
        for (const SqlRow& row : sql.Query("SELECT n, code, content_kind, content, sender"
                                           " FROM match_record_events WHERE match_id = $1 ORDER BY n",
                                           {matchId})) {
            record->events.push_back({Number(row[0]), static_cast<int>(Number(row[1])),
                                      ContentFrom(*row[2], *row[3]), static_cast<int>(Number(row[4]))});
        }
    });
    return record;
}

// Returns the seed and referee source with the inputs sorted by point, then kind name, then actor.
// At one point a leave therefore comes before a nonce, and a nonce before a super dice, in the
// alphabetical order of their stored names.
std::optional<MatchSecret> SqlMatchRecords::LoadSecret(const std::string& matchId) {
    std::optional<MatchSecret> secret;
    database.Transact(TransactionMode::Read, [&](SqlTransaction& sql) {
        secret.reset();
        const auto rows =
            sql.Query("SELECT seed, referee_source FROM match_secrets WHERE match_id = $1", {matchId});
        if (rows.empty()) {
            return;
        }
        secret = MatchSecret{*rows[0][0], *rows[0][1]};
        for (const SqlRow& row : sql.Query("SELECT after_n, kind, actor, value FROM match_record_inputs"
                                           " WHERE match_id = $1 ORDER BY after_n, kind, actor",
                                           {matchId})) {
            secret->inputs.push_back(
                {Number(row[0]), InputKindNamed(*row[1]), static_cast<int>(Number(row[2])), *row[3]});
        }
    });
    return secret;
}

// Oldest first. Openings written by one call share the same creation time, so the match id settles
// their order and keeps it the same from call to call.
std::vector<std::string> SqlMatchRecords::OpenMatches() {
    std::vector<std::string> matchIds;
    database.Transact(TransactionMode::Read, [&](SqlTransaction& sql) {
        matchIds.clear();
        for (const SqlRow& row : sql.Query("SELECT match_id FROM match_records WHERE state = $1"
                                           " ORDER BY created_at, match_id",
                                           {std::string(kOpen)})) {
            matchIds.push_back(*row[0]);
        }
    });
    return matchIds;
}

}  // namespace tiravel::server
