/*
 * Changes players' balances and the state of their matches, with the balance changes made inside
 * storage transactions. Purchases, spins and rewards go through Once, which locks the player,
 * looks for an answer stored under the same operation and reference, and otherwise runs the work
 * and stores its answer in the same transaction. Matches are staked first, then settled or
 * refunded; these paths take the match before its players, and that order must be kept to avoid
 * deadlocks. A room's match is paid by the referee's record, an offline one by the player's own
 * report. KeepRunAlive marks this run as alive and refunds matches whose run has gone.
 */
#include "server/economy/Wallet.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "server/Metrics.h"
#include "server/Secrets.h"
#include "server/ServiceError.h"
#include "server/economy/EconomyKeys.h"
#include "server/economy/MatchPayout.h"
#include "server/economy/TableFilter.h"
#include "server/economy/Ticks.h"
#include "wire/WireNames.h"

namespace tiravel::server {

namespace {

using nlohmann::json;

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;
// A match starts open and moves once, to settled or refunded. The paths that pay or refund check
// for open under the match's lock, which is what keeps a stake from being paid out twice.
const std::string kOpen = "open";
const std::string kSettled = "settled";
const std::string kRefunded = "refunded";
// The once-only operations a refereed match's end stores per staker, under the match as reference.
constexpr std::string_view kStakeOperation = "stake";
// Stored answers are found again by these names. Change one, and the answers already stored under
// the old name are no longer found.
constexpr std::string_view kSettleOperation = "settleByRecord";
constexpr std::string_view kRefundOperation = "refund";

struct Table {
    std::string gameType;
    int seats = 0;
    std::int64_t stake = 0;
};

std::optional<Table> PublicTable(std::string_view filter) {
    const std::optional<TableFilter> table = ReadTableFilter(filter);
    // Copies the two names the filter gives as views into a table that owns its text; a filter
    // that cannot be read stays empty.
    return table ? std::optional<Table>(Table{std::string(table->type), table->seats, table->stake})
                 : std::nullopt;
}

// The table a refereed match plays at, when its room's seats and stake are the table's; a private room
// plays for its own stake with the seats it started with.
std::optional<Table> TableOf(const RefereedMatch& match) {
    constexpr int kFewestSeats = 2;
    constexpr int kMostSeats = 4;
    // An empty table name marks a private room. It has no filter to compare with, so only its
    // number of seats is checked here; its stake is checked against the catalogue by
    // StakeRefereedMatch.
    if (match.table.empty()) {
        if (match.seats < kFewestSeats || match.seats > kMostSeats) {
            return std::nullopt;
        }
        return Table{"Private", match.seats, match.stake};
    }
    const std::optional<Table> table = PublicTable(match.table);
    // The filter and the room must agree: "ClassicTwoPlayer500" with 2 seats and a stake of 500
    // passes, while the same filter with 4 seats or a stake of 100 gives no table.
    if (!table || table->seats != match.seats || table->stake != match.stake) {
        return std::nullopt;
    }
    return table;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Takes the list by value, because sorting brings equal names together but would change the
// caller's order, and in a list of places the order is the result.
bool HasRepeats(std::vector<std::string> list) {
    std::sort(list.begin(), list.end());
    return std::adjacent_find(list.begin(), list.end()) != list.end();
}

// A result the referee cannot have given: the same seat twice, or a place for a seat the match has not.
void CheckResult(const RefereedResult& result) {
    // Places may be fewer than seats, as after a stalemate, but each must name one of the seats.
    // Empty places pass.
    const bool placesAreSeats = std::all_of(result.places.begin(), result.places.end(),
                                            [&](const auto& seat) { return Contains(result.seatIds, seat); });
    if (!placesAreSeats || HasRepeats(result.places) || HasRepeats(result.seatIds)) {
        throw ServiceError(ErrorCode::InvalidArguments, "the result names seats the match has not, or twice",
                           {{"matchId", result.matchId}});
    }
}

std::vector<std::string> StakerIds(const std::vector<MatchPlayerRecord>& players) {
    std::vector<std::string> ids;
    for (const MatchPlayerRecord& player : players) {
        ids.push_back(player.playerId);
    }
    return ids;
}

// After a stalemate, the stakers still playing: seated, without a place, and not gone.
std::vector<std::string> StillPlaying(const RefereedResult& result, const std::vector<std::string>& stakers) {
    std::vector<std::string> playing;
    for (const std::string& staker : stakers) {
        // With seats A, B, C and D, all stakers, places {A} and left seats {B}, the result is C
        // and D. A seat that staked nothing is not in the list, since the loop goes over the
        // stakers alone.
        if (Contains(result.seatIds, staker) && !Contains(result.places, staker) &&
            !Contains(result.leftSeats, staker)) {
            playing.push_back(staker);
        }
    }
    return playing;
}

// Pays the match by the referee's record and keeps each staker's settlement, to answer it again.
RefereedSettlement PayByRecord(EconomyTransaction& transaction, const MatchRecord& match,
                               const std::vector<MatchPlayerRecord>& players, const RefereedResult& result,
                               const Catalogue& catalogue, std::int64_t today) {
    const std::vector<std::string> stakers = StakerIds(players);
    const FinishOrder record{result.places, result.stalemate};
    // The server saw the match played: its prizes need no one's confirmation, and no daily cap.
    MatchPayout payout(transaction, match, catalogue, today, false);
    // The finished places are paid first, then the players a stalemate left at the table. The
    // second call also gets the number of all stakers, not just of those still playing.
    payout.PayPlaces(record, stakers);
    if (record.stalemate) {
        payout.PayStalemate(StillPlaying(result, stakers), stakers.size());
    }
    RefereedSettlement settlement{match.matchId, kSettled, {}};
    for (const std::string& staker : stakers) {
        json values = payout.ValuesOf(staker);
        // Read after the payouts above, so it is the final balance, and set for each staker
        // whether or not the payout changed anything for that player.
        values[std::string(EconomyKeys::kCoins)] =
            std::to_string(transaction.Amount(staker, EconomyKeys::kCoins));
        // EndAsStored reads "values" back from this answer, and DifferingRecord reads "places" and
        // "stalemate". Renaming or dropping a field here breaks both for matches that are already
        // settled.
        transaction.StoreAnswer(staker, kSettleOperation, match.matchId,
                                json{{"state", kSettled},
                                     {"values", values},
                                     {"places", record.order},
                                     {"stalemate", record.stalemate}}
                                    .dump());
        // The values are moved only now, after the stored answer has copied them.
        settlement.players.push_back({staker, std::move(values)});
    }
    // Set in the same transaction as the payouts, so the match cannot be settled without its
    // prizes or paid without being settled.
    transaction.SetMatchState(match.matchId, kSettled);
    return settlement;
}

// How a match that has ended ended, as it was answered then.
RefereedSettlement EndAsStored(EconomyTransaction& transaction, const MatchRecord& match,
                               const std::vector<std::string>& stakers) {
    // The state chooses the name to search under: a refund and a settlement store their answers
    // under different operations.
    const std::string_view operation = match.state == kRefunded ? kRefundOperation : kSettleOperation;
    RefereedSettlement settlement{match.matchId, match.state, {}};
    for (const std::string& staker : stakers) {
        const std::optional<std::string> stored = transaction.FindAnswer(staker, operation, match.matchId);
        // A staker without a stored answer is still listed, with an empty object for values, so
        // the list covers all stakers.
        settlement.players.push_back({staker, stored ? json::parse(*stored).at("values") : json::object()});
    }
    return settlement;
}

// The record of a settled match, when the player's report differs from it.
std::optional<std::string> DifferingRecord(EconomyTransaction& transaction, const std::string& playerId,
                                           const std::string& matchId, const FinishOrder& report) {
    const std::optional<std::string> stored = transaction.FindAnswer(playerId, kSettleOperation, matchId);
    if (!stored) {
        return std::nullopt;  // settled by its reports, before the server kept the record
    }
    const json settled = json::parse(*stored);
    const FinishOrder record{settled.at("places").get<std::vector<std::string>>(),
                             settled.at("stalemate").get<bool>()};
    // The report need not be compared field by field here: ConfirmedBy decides whether it agrees
    // with the record, and only a disagreement returns the record's text for the log.
    if (record.ConfirmedBy(report)) {
        return std::nullopt;
    }
    return record.Text();
}

std::string SettleOffline(EconomyTransaction& transaction, const MatchRecord& match,
                          const std::string& playerId, const FinishOrder& report, const Catalogue& catalogue,
                          std::int64_t today) {
    // The caller holds the match's lock already, so the player comes second, in the same order as
    // when staking.
    transaction.LockPlayers({playerId});
    // No server saw the match: the player's word is all there is, paid under the daily cap.
    MatchPayout payout(transaction, match, catalogue, today, true);
    payout.PayPlaces(report, {playerId});
    // A player who reports a stalemate but has a place in the order was paid by that place. Only a
    // player without one gets the stalemate's share, counted as the single staker.
    if (report.stalemate && !Contains(report.order, playerId)) {
        payout.PayStalemate({playerId}, 1);
    }
    transaction.SetMatchState(match.matchId, kSettled);
    spdlog::info("offline match {} settled unconfirmed: {}", match.matchId, report.Text());
    return kSettled;
}

// A room's refusal of all its stakes: the transaction rolls back.
struct StakesRefused {};

ServiceError NotLinked() {
    return ServiceError(ErrorCode::RewardNotEarned, "link a social account first");
}

}  // namespace

// One operation's view of the transaction: changes go through here so that the answer can name the
// new values.
class Wallet::Operation {
  public:
    Operation(EconomyTransaction& transaction, std::string playerId)
        : transaction(transaction), playerId(std::move(playerId)) {}

    EconomyTransaction& Transaction() { return transaction; }
    const std::string& PlayerId() const { return playerId; }

    std::int64_t Add(std::string_view key, std::int64_t delta, std::string_view reason,
                     const std::string& reference) {
        // The transaction returns the new balance, and that is what the answer keeps, not the
        // change. After a paid spin of -100 and a prize of 250 on a balance of 1000, the key was
        // written twice, 900 and then 1150, and the answer shows 1150.
        const std::int64_t amount =
            transaction.Add(LedgerRow{playerId, std::string(key), delta, std::string(reason), reference});
        values[std::string(key)] = std::to_string(amount);
        return amount;
    }
    void Set(std::string_view key, const std::string& value) {
        transaction.Set(playerId, key, value);
        values[std::string(key)] = value;
    }
    json Answer(json answer) {
        // Adds the values collected so far, so it is called after the last Add or Set; a later
        // change would be missing from the answer.
        answer["values"] = values;
        return answer;
    }

  private:
    EconomyTransaction& transaction;
    std::string playerId;
    json values = json::object();
};

Wallet::Wallet(Storage& storage, Catalogue catalogue, const Clock& clock, RoomWitnessBoard& rooms,
               Signers signers)
    : storage(storage),
      catalogue(std::move(catalogue)),
      clock(clock),
      rooms(rooms),
      signers(std::move(signers)),
      runId(Secrets::RandomHex(8)) {
    // Marks the run as seen before any match can be staked under its id, and refunds what earlier
    // runs left open. A storage failure here leaves the constructor as an exception, so no wallet
    // exists without its run being marked.
    KeepRunAlive();
}

Wallet::~Wallet() {
    // A destructor must not let an exception out, or the program ends; a failed sign-off is
    // therefore only logged.
    try {
        storage.TransactEconomy(clock.NowMilliseconds(),
                                [this](EconomyTransaction& transaction) { transaction.ForgetRun(runId); });
    } catch (const std::exception& error) {
        spdlog::warn("run {} could not sign off ({}); its matches wait for its lease to end", runId,
                     error.what());
    }
}

std::int64_t Wallet::Today() const {
    // The number of whole UTC days since the Unix epoch, which the daily limits count by. It
    // changes at midnight UTC: 172,799,999 ms is still day 1, and 172,800,000 ms is day 2.
    return clock.NowMilliseconds() / kMillisecondsPerDay;
}

json Wallet::Once(const std::string& playerId, std::string_view operation, const std::string& reference,
                  const std::function<json(Operation&)>& work) {
    json answer;
    storage.TransactEconomy(clock.NowMilliseconds(), [&](EconomyTransaction& transaction) {
        // The lock comes with the lookup, so two requests with the same reference cannot both find
        // nothing: the second waits for the first and then gets its answer.
        if (const std::optional<std::string> first =
                transaction.LockPlayerAndFindAnswer(playerId, operation, reference)) {
            answer = json::parse(*first);
            // Added to the returned copy only. The stored answer stays as it was, so its values
            // are the balances of the first time, not those of today.
            answer["repeated"] = true;
            return;
        }
        Operation run(transaction, playerId);
        // When the work throws, no answer is stored and its changes roll back, so the same
        // reference can be tried again later, for example once the player has enough coins.
        answer = work(run);
        transaction.StoreAnswer(playerId, operation, reference, answer.dump());
    });
    return answer;
}

void Wallet::GrantInitialRecord(const std::string& playerId, bool socialAccount) {
    Once(playerId, "initialRecord", "account", [&](Operation& run) {
        // A record that already has this mark is left alone, even when no answer was stored for
        // the operation. The fixed reference "account" allows one grant for each player.
        if (run.Transaction().Value(playerId, EconomyKeys::kTitleFirstLogin)) {
            return run.Answer({{"granted", false}});
        }
        const std::int64_t coins = socialAccount ? catalogue.initialCoinsSocial : catalogue.initialCoinsGuest;
        // Adds the difference, not the full sum, so the balance ends at the catalogue's figure:
        // with 300 coins held and 1000 to start with, 700 are added and the ledger row says so.
        run.Add(EconomyKeys::kCoins, coins - run.Transaction().Amount(playerId, EconomyKeys::kCoins),
                "initialRecord", "account");
        for (std::string_view counter :
             {EconomyKeys::kTotalEarnings, EconomyKeys::kGamesPlayed, EconomyKeys::kTwoPlayerWins,
              EconomyKeys::kFourPlayerWins, EconomyKeys::kRuby, EconomyKeys::kImmunity,
              EconomyKeys::kSuperSix}) {
            run.Set(counter, "0");
        }
        run.Set(EconomyKeys::kChats, "");
        run.Set(EconomyKeys::kEmoji, "");
        // Starts the free spin's interval now, so the first free spin is due one full interval
        // after the grant.
        run.Set(EconomyKeys::kWheelLastFreeTime,
                std::to_string(Ticks::FromUnixMilliseconds(clock.NowMilliseconds())));
        run.Set(EconomyKeys::kTitleFirstLogin, "1");
        return run.Answer({{"granted", true}});
    });
}

json Wallet::StakeRoom(const std::string& playerId, const std::string& roomName) {
    RoomWitness* witness = rooms.Witness();
    // Takes no stake itself. The room is looked up through the witness, which may be absent; no
    // witness, no such room and a player who is not a member all give the same refusal.
    const std::optional<WitnessedRoom> room = witness ? witness->FindRoom(roomName) : std::nullopt;
    if (!room || !Contains(room->memberIds, playerId)) {
        throw ServiceError(ErrorCode::NotInRoom, "the player is not in that room", {{"room", roomName}});
    }
    std::optional<std::string> first;
    storage.TransactEconomy(clock.NowMilliseconds(), [&](EconomyTransaction& transaction) {
        // The room's current match supplies the reference, so an answer from an earlier match in
        // the same room is not returned.
        first = transaction.FindAnswer(playerId, kStakeOperation, room->matchId);
    });
    if (!first) {
        throw ServiceError(ErrorCode::NotInMatch, "the room takes its players' stakes when its match starts",
                           {{"room", roomName}});
    }
    json answer = json::parse(*first);
    answer["repeated"] = true;
    return answer;
}

json Wallet::StakeOffline(const std::string& playerId, const std::string& reference, int seats) {
    // The id is built from the player and the reference, so "7" from player p1 is "offline-p1-7",
    // and a repeated request meets the same match. The empty room name is what Settle later knows
    // an offline match by.
    const MatchRecord proposed{
        "offline-" + playerId + "-" + reference, "", "Offline", seats, catalogue.offlineStake, kOpen, ""};
    json answer;
    storage.TransactEconomy(clock.NowMilliseconds(), [&](EconomyTransaction& transaction) {
        // The match first, then the player, as settling does: two transactions never wait for each other.
        const MatchRecord match = transaction.CreateMatch(proposed);
        answer = TakeStake(transaction, match, playerId,
                           transaction.LockPlayerAndFindAnswer(playerId, kStakeOperation, match.matchId));
    });
    return answer;
}

json Wallet::TakeStake(EconomyTransaction& transaction, const MatchRecord& match, const std::string& playerId,
                       const std::optional<std::string>& first) {
    // Checked before the state, so a player who staked gets the first answer again even when the
    // match is over. The caller must already hold the player's lock.
    if (first) {
        json answer = json::parse(*first);
        answer["repeated"] = true;
        return answer;
    }
    if (match.state != kOpen) {
        throw ServiceError(ErrorCode::MatchAlreadySettled, "the match is over", {{"matchId", match.matchId}});
    }
    Operation run(transaction, playerId);
    // The coins go first: when this throws, the player has no game counted and no place among the
    // match's stakers. TakeStakes relies on the InsufficientBalance error coming out of here.
    run.Add(EconomyKeys::kCoins, -match.stake, "stake", match.matchId);
    run.Add(EconomyKeys::kGamesPlayed, 1, "stake", match.matchId);
    transaction.AddMatchPlayer(match.matchId, playerId);
    // The seats and the stake are the match's, fixed by its first stake.
    json answer = run.Answer({{"matchId", match.matchId}, {"stake", match.stake}, {"seats", match.seats}});
    transaction.StoreAnswer(playerId, kStakeOperation, match.matchId, answer.dump());
    return answer;
}

std::vector<SeatStake> Wallet::StakeRefereedMatch(const RefereedMatch& match) {
    // Repeated humans are refused outright, since the second entry would find the first one's
    // answer and look like a stake from an earlier call.
    if (match.matchId.empty() || match.roomName.empty() || match.humanIds.empty() ||
        HasRepeats(match.humanIds)) {
        throw ServiceError(ErrorCode::InvalidArguments, "a refereed match needs its room and its humans",
                           {{"matchId", match.matchId}});
    }
    std::vector<SeatStake> stakes;
    const std::optional<Table> table = TableOf(match);
    // Refused before storage is touched: every human gets StakeNotAllowed, and no match is
    // created.
    if (!table || !catalogue.IsTableStake(table->stake)) {
        for (const std::string& playerId : match.humanIds) {
            stakes.push_back({playerId, StakeOutcome::StakeNotAllowed});
        }
        spdlog::warn("match {}: room {} plays for no table stake ({}, {} seats, {})", match.matchId,
                     match.roomName, match.table, match.seats, match.stake);
        return stakes;
    }
    // The run's id is kept with the match, so that a later run can tell that the server holding
    // the room is gone and refund the stakes.
    const MatchRecord proposed{match.matchId, match.roomName, table->gameType, table->seats, table->stake,
                               kOpen,         runId};
    const auto refused = [&stakes] {
        return std::any_of(stakes.begin(), stakes.end(),
                           [](const SeatStake& stake) { return stake.outcome != StakeOutcome::Staked; });
    };
    try {
        storage.TransactEconomy(clock.NowMilliseconds(), [&](EconomyTransaction& transaction) {
            stakes = TakeStakes(transaction, proposed, match.humanIds);
            // All stakes or none: the exception leaves the transaction, which undoes the match and
            // the stakes already taken. The outcomes survive because they are kept outside it.
            if (refused()) {
                throw StakesRefused{};
            }
        });
    } catch (const StakesRefused&) {
        for (SeatStake& stake : stakes) {
            // If A paid and B could not, A's stake was just undone, so A becomes NotStaked and B
            // keeps InsufficientBalance. A repeated stake was committed by an earlier call, which
            // this rollback does not undo, so it stays Staked.
            if (stake.outcome == StakeOutcome::Staked && !stake.repeated) {
                stake = {stake.playerId, StakeOutcome::NotStaked};
            }
        }
        spdlog::info("match {}: a seat of room {} cannot pay {}; no stake is taken", match.matchId,
                     match.roomName, match.stake);
        return stakes;
    }
    // A repeated call for the same match finds stored stakes and is not counted or logged as
    // another start.
    if (std::none_of(stakes.begin(), stakes.end(), [](const SeatStake& stake) { return stake.repeated; })) {
        Metrics().matchesStarted.Add();
        spdlog::info("match {}: room {} staked {} from {} players", match.matchId, match.roomName,
                     match.stake, stakes.size());
    }
    return stakes;
}

std::vector<SeatStake> Wallet::TakeStakes(EconomyTransaction& transaction, const MatchRecord& proposed,
                                          const std::vector<std::string>& humanIds) {
    const MatchRecord match = transaction.CreateMatch(proposed);
    // All players are locked together before the first is charged, which is why the loop can use
    // the plain FindAnswer.
    transaction.LockPlayers(humanIds);
    std::vector<SeatStake> stakes;
    for (const std::string& playerId : humanIds) {
        try {
            json answer = TakeStake(transaction, match, playerId,
                                    transaction.FindAnswer(playerId, kStakeOperation, match.matchId));
            const bool repeated = answer.value("repeated", false);
            stakes.push_back({playerId, StakeOutcome::Staked, repeated, std::move(answer)});
        } catch (const ServiceError& error) {
            // A lack of coins is noted and the loop goes on, so the caller learns of each seat
            // that cannot pay. Any other error ends the whole staking.
            if (error.Code() != ErrorCode::InsufficientBalance) {
                throw;
            }
            stakes.push_back({playerId, StakeOutcome::InsufficientBalance});
        }
    }
    return stakes;
}

RefereedSettlement Wallet::SettleRefereedMatch(const RefereedResult& result) {
    CheckResult(result);
    RefereedSettlement settlement;
    std::vector<std::string> differingReports;
    bool newlySettled = false;
    storage.TransactEconomy(clock.NowMilliseconds(), [&](EconomyTransaction& transaction) {
        const std::optional<MatchRecord> match = transaction.LockMatch(result.matchId);
        // An offline match has no room name and cannot be settled by a record. The error is a
        // refusal that a further attempt would meet again, so SettlementQueue drops it.
        if (!match || match->roomName.empty()) {
            throw ServiceError(ErrorCode::NotInMatch, "no room staked this match",
                               {{"matchId", result.matchId}});
        }
        const std::vector<MatchPlayerRecord> players = transaction.MatchPlayers(result.matchId);
        transaction.LockPlayers(StakerIds(players));
        // Decided under the match's lock. When a commit went through but its reply was lost, the
        // next attempt finds the match settled and returns the stored values without paying again.
        newlySettled = match->state == kOpen;
        settlement = newlySettled ? PayByRecord(transaction, *match, players, result, catalogue, Today())
                                  : EndAsStored(transaction, *match, StakerIds(players));
        // Emptied inside the work, so if storage runs it a second time no report is listed twice.
        differingReports.clear();
        const FinishOrder record{result.places, result.stalemate};
        // An ended match gives an empty list here, so differing reports are logged only by the
        // call that settled it.
        for (const MatchPlayerRecord& player : newlySettled ? players : std::vector<MatchPlayerRecord>{}) {
            if (player.report && !record.ConfirmedBy(FinishOrder::Parse(*player.report))) {
                differingReports.push_back(player.playerId + " reported " + *player.report);
            }
        }
    });
    // Counted and logged after the transaction has returned, so a settlement that rolls back
    // leaves no trace in the metrics.
    if (newlySettled) {
        Metrics().matchesFinished.Add();
        spdlog::info("match {} settled by its record: {}", result.matchId,
                     FinishOrder{result.places, result.stalemate}.Text());
        for (const std::string& report : differingReports) {
            spdlog::warn("match {}: {}, which differs from the record", result.matchId, report);
        }
    }
    return settlement;
}

void Wallet::KeepRunAlive() {
    const std::int64_t now = clock.NowMilliseconds();
    std::vector<std::string> orphaned;
    storage.TransactEconomy(now, [&](EconomyTransaction& transaction) {
        // Marked before the search for orphans, so this run's own matches are not taken for
        // abandoned after a long gap.
        transaction.MarkRunSeen(runId);
        // Passes the oldest time at which a run still counts as alive. If the lease were 60
        // seconds, a call at 1,000,000 ms would pass 940,000.
        orphaned = transaction.OrphanedRoomMatches(now - std::chrono::milliseconds(kRunLease).count());
    });
    for (const std::string& matchId : orphaned) {
        // Each match is refunded in a transaction of its own. If one throws, the earlier refunds
        // stand, and the rest stay open for a later call to find.
        RefundRefereedMatch(matchId);
    }
}

void Wallet::RefundRefereedMatch(const std::string& matchId) {
    std::size_t refunded = 0;
    std::int64_t stake = 0;
    storage.TransactEconomy(clock.NowMilliseconds(), [&](EconomyTransaction& transaction) {
        const std::optional<MatchRecord> match = transaction.LockMatch(matchId);
        // Checked again under the lock, because the match may have been settled or refunded since
        // it was listed. Leaving here keeps the count at 0, so nothing is logged.
        if (!match || match->roomName.empty() || match->state != kOpen) {
            return;
        }
        const std::vector<std::string> stakers = StakerIds(transaction.MatchPlayers(matchId));
        transaction.LockPlayers(stakers);
        for (const std::string& staker : stakers) {
            const std::int64_t coins = transaction.Add(
                LedgerRow{staker, std::string(EconomyKeys::kCoins), match->stake, "refund", matchId});
            const json values = {{EconomyKeys::kCoins, std::to_string(coins)}};
            // Stored under the refund's name, where EndAsStored looks when a late result arrives
            // for this match.
            transaction.StoreAnswer(staker, kRefundOperation, matchId,
                                    json{{"state", kRefunded}, {"values", values}}.dump());
        }
        transaction.SetMatchState(matchId, kRefunded);
        refunded = stakers.size();
        stake = match->stake;
    });
    if (refunded > 0) {
        spdlog::info("match {} refunded: {} stakes of {} went back, its room and record lost with its run",
                     matchId, refunded, stake);
    }
}

json Wallet::Settle(const std::string& playerId, const std::string& matchId,
                    const std::vector<std::string>& order, bool stalemate) {
    const FinishOrder report{order, stalemate};
    json answer;
    std::optional<std::string> differingRecord;
    storage.TransactEconomy(clock.NowMilliseconds(), [&](EconomyTransaction& transaction) {
        const std::optional<MatchRecord> match = transaction.LockMatch(matchId);
        const std::vector<MatchPlayerRecord> players =
            match ? transaction.MatchPlayers(matchId) : std::vector<MatchPlayerRecord>{};
        const auto me = std::find_if(players.begin(), players.end(), [&](const MatchPlayerRecord& player) {
            return player.playerId == playerId;
        });
        if (me == players.end()) {
            throw ServiceError(ErrorCode::NotInMatch, "the player did not stake this match",
                               {{"matchId", matchId}});
        }
        std::string state = match->state;
        differingRecord.reset();
        // Only the first report is kept; a later one changes nothing and is answered with the
        // current state and balances.
        if (!me->report) {
            transaction.SetReport(matchId, playerId, report.Text());
            // A room's open match is not paid here: its report is kept for SettleRefereedMatch to
            // compare with the record, and the state is answered as open. Only an offline match is
            // settled by the report.
            if (state == kOpen && match->roomName.empty()) {
                state = SettleOffline(transaction, *match, playerId, report, catalogue, Today());
            } else if (state == kSettled) {
                differingRecord = DifferingRecord(transaction, playerId, matchId, report);
            }
        }
        json values = json::object();
        for (std::string_view key : {EconomyKeys::kCoins, EconomyKeys::kTotalEarnings,
                                     EconomyKeys::kTwoPlayerWins, EconomyKeys::kFourPlayerWins}) {
            // Read after any settlement above, so the prizes are included. Unlike the answers of
            // Once, these are the balances at the time of this call.
            values[std::string(key)] = std::to_string(transaction.Amount(playerId, key));
        }
        // "repeated" comes from the players as read before SetReport, so the first report answers
        // false and a second one true.
        answer = {
            {"matchId", matchId}, {"state", state}, {"repeated", me->report.has_value()}, {"values", values}};
    });
    if (differingRecord) {
        spdlog::warn("match {}: {} reported {}, the record is {}", matchId, playerId, report.Text(),
                     *differingRecord);
    }
    return answer;
}

json Wallet::BuyPack(const std::string& playerId, std::string_view listKey, std::int64_t index,
                     const std::string& reference) {
    const std::optional<std::int64_t> price = catalogue.PackPrice(listKey, index);
    if (!price) {
        throw ServiceError(ErrorCode::InvalidArguments, "index: no such pack is sold",
                           {{"field", "index"}, {"reason", "no such pack is sold"}});
    }
    return Once(playerId, "buyPack", reference, [&](Operation& run) {
        const std::string owned = run.Transaction().Value(playerId, listKey).value_or("");
        // The quotes keep one index from matching inside another: without them, pack 1 would be
        // found in a list that holds only 12.
        const std::string entry = "'" + std::to_string(index) + "'";
        if (owned.find(entry) != std::string::npos) {
            throw ServiceError(ErrorCode::PackAlreadyOwned, "the pack is owned already",
                               {{"pack", listKey}, {"index", index}});
        }
        run.Add(EconomyKeys::kCoins, -*price, "buyPack", reference);
        // Each pack is written with a semicolon before it, so buying 3 and then 7 gives
        // ";'3';'7'", and the number of semicolons, here 2, is the number of packs recorded below.
        const std::string updated = owned + ";" + entry;
        run.Set(listKey, updated);
        // The pack's own row: one more pack, and how many the list holds now.
        run.Transaction().Record(LedgerRow{playerId, std::string(listKey), 1, "buyPack", reference},
                                 std::count(updated.begin(), updated.end(), ';'));
        return run.Answer({{"pack", listKey}, {"index", index}, {"price", *price}});
    });
}

json Wallet::UsePowerUp(const std::string& playerId, std::string_view powerUpKey, std::int64_t count,
                        const std::string& reference) {
    return Once(playerId, "usePowerUp", reference, [&](Operation& run) {
        // A repeated reference does not reach this line, so a request sent twice uses up the
        // power-ups once.
        run.Add(powerUpKey, -count, "usePowerUp", reference);
        return run.Answer({{"powerUp", powerUpKey}, {"count", count}});
    });
}

json Wallet::SpinWheel(const std::string& playerId, bool free, const std::string& reference) {
    return Once(playerId, "spinWheel", reference, [&](Operation& run) {
        const std::int64_t now = clock.NowMilliseconds();
        const std::int64_t interval = catalogue.freeSpinIntervalSeconds * 1000;
        const std::optional<std::string> lastTicks =
            run.Transaction().Value(playerId, EconomyKeys::kWheelLastFreeTime);
        // A missing or unreadable time counts as no earlier free spin, which makes one due at
        // once.
        const std::optional<std::int64_t> last = lastTicks ? PlainDecimal(*lastTicks) : std::nullopt;
        // With the last free spin at 1,000,000 ms and an interval of 3600 seconds, the next is due
        // at 4,600,000 ms. A paid spin leaves this time as it is, so it may lie in the past.
        std::int64_t nextFree = last ? Ticks::ToUnixMilliseconds(*last) + interval : now;
        if (free) {
            if (now < nextFree) {
                throw ServiceError(ErrorCode::FreeSpinNotReady, "the next free spin is not due yet",
                                   {{"nextFreeSpinAt", nextFree}});
            }
            run.Set(EconomyKeys::kWheelLastFreeTime, std::to_string(Ticks::FromUnixMilliseconds(now)));
            nextFree = now + interval;
        } else {
            run.Add(EconomyKeys::kCoins, -catalogue.paidSpinCost, "wheelSpin", reference);
        }
        // Each sector wins in proportion to its weight; a sector of weight 0 never does.
        std::int64_t draw = static_cast<std::int64_t>(
            Secrets::UniformBelow(static_cast<std::uint64_t>(catalogue.TotalWheelWeight())));
        std::size_t sector = 0;
        // Walks the sectors, taking each weight off the draw. With weights 5, 0 and 3 the draw is
        // 0 to 7: 0 to 4 stop at sector 0, while 5 becomes 0, passes the empty sector 1 and stops
        // at sector 2. The walk stays in range because the draw is below the sum of the weights.
        while (draw >= catalogue.wheelSectors[sector].weight) {
            draw -= catalogue.wheelSectors[sector++].weight;
        }
        const std::int64_t prize = catalogue.wheelSectors[sector].coins;
        // A sector without coins writes no ledger row.
        if (prize > 0) {
            run.Add(EconomyKeys::kCoins, prize, "wheelPrize", reference);
        }
        return run.Answer({{"sector", sector},
                           {"prize", prize},
                           {"free", free},
                           {"nextFreeSpinAt", nextFree},
                           {"nextFreeSpinTicks", std::to_string(Ticks::FromUnixMilliseconds(nextFree))}});
    });
}

json Wallet::LinkBonus(const std::string& playerId) {
    return Once(playerId, "linkBonus", "account", [&](Operation& run) {
        const std::optional<std::string> socialId = run.Transaction().LinkedSocialId(playerId);
        if (!socialId) {
            throw NotLinked();
        }
        // Once limits the bonus to one for each player; this claim limits it to one for each
        // social identity, so linking the same identity to a second account earns nothing.
        if (!run.Transaction().ClaimReward("linkBonus", *socialId, playerId)) {
            throw ServiceError(ErrorCode::RewardAlreadyClaimed,
                               "this social account earned its link bonus on another account");
        }
        run.Add(EconomyKeys::kCoins, catalogue.linkBonus, "linkBonus", *socialId);
        return run.Answer({{"bonus", catalogue.linkBonus}, {"socialId", *socialId}});
    });
}

json Wallet::InviteReward(const std::string& playerId, const std::string& requestId,
                          const std::string& invitedSocialId) {
    return Once(playerId, "inviteReward", invitedSocialId, [&](Operation& run) {
        const std::optional<std::string> socialId = run.Transaction().LinkedSocialId(playerId);
        if (!socialId) {
            throw NotLinked();
        }
        const std::optional<GameRequestRecord> request = run.Transaction().FindGameRequest(requestId);
        // The request must exist, come from this player's linked identity and name the invited one
        // among its recipients. Inviting oneself does not count.
        if (!request || request->senderSocialId != *socialId ||
            !Contains(request->recipients, invitedSocialId) || invitedSocialId == *socialId) {
            throw ServiceError(ErrorCode::RewardNotEarned,
                               "no game request of this player invited that identity",
                               {{"request", requestId}, {"to", invitedSocialId}});
        }
        // The claim is held by the invited identity, so when two players invite the same friend,
        // only the first to claim is rewarded.
        if (!run.Transaction().ClaimReward("inviteReward", invitedSocialId, playerId)) {
            throw ServiceError(ErrorCode::RewardAlreadyClaimed,
                               "this identity's invite has earned its reward", {{"to", invitedSocialId}});
        }
        run.Add(EconomyKeys::kCoins, catalogue.inviteReward, "inviteReward", invitedSocialId);
        return run.Answer({{"reward", catalogue.inviteReward}, {"to", invitedSocialId}});
    });
}

json Wallet::ShareReward(const std::string& playerId, const std::string& postId, const std::string& matchId) {
    // The match is the reference, so a player is rewarded once for each match, and the claim on
    // the post below stops one post from serving several matches.
    return Once(playerId, "shareReward", matchId, [&](Operation& run) {
        EconomyTransaction& transaction = run.Transaction();
        const std::optional<std::string> socialId = transaction.LinkedSocialId(playerId);
        if (!socialId) {
            throw NotLinked();
        }
        if (transaction.ShareSender(postId) != socialId) {
            throw ServiceError(ErrorCode::RewardNotEarned, "this player's social account made no such post",
                               {{"postId", postId}});
        }
        const std::vector<MatchPlayerRecord> players = transaction.MatchPlayers(matchId);
        if (std::none_of(players.begin(), players.end(),
                         [&](const auto& player) { return player.playerId == playerId; })) {
            throw ServiceError(ErrorCode::NotInMatch, "the player did not stake this match",
                               {{"matchId", matchId}});
        }
        // A refusal below rolls the claim back with everything else.
        if (!transaction.ClaimReward("sharePost", postId, playerId)) {
            throw ServiceError(ErrorCode::RewardAlreadyClaimed, "this post has earned its reward",
                               {{"postId", postId}});
        }
        // A result of 0 means today's allowance is used up. It is asked last, after the other
        // conditions have passed.
        if (transaction.UseAllowance(playerId, "shareRewards", Today(), 1, catalogue.shareRewardsPerDay) ==
            0) {
            throw ServiceError(ErrorCode::DailyLimitReached, "no more share rewards today",
                               {{"perDay", catalogue.shareRewardsPerDay}});
        }
        run.Add(EconomyKeys::kCoins, catalogue.shareReward, "shareReward", matchId);
        return run.Answer({{"reward", catalogue.shareReward}, {"matchId", matchId}});
    });
}

json Wallet::SignedFor(const std::string& playerId, const std::optional<SignatureCheck>& signer,
                       const SignedDocument& document, std::string_view kind) {
    // Without a configured signer no document of this kind can be verified, so all of them are
    // refused.
    const std::optional<json> fields = signer ? document.Verified(*signer, kind) : std::nullopt;
    if (!fields) {
        throw ServiceError(ErrorCode::InvalidSignature,
                           "the " + std::string(kind) + " is not one its issuer signed", {{"kind", kind}});
    }
    // Read from the verified fields only. A document that names no account gives an empty string
    // here, which does not match a player's id.
    if (fields->value("account", std::string()) != playerId) {
        throw ServiceError(ErrorCode::SignedForAnotherAccount,
                           "the " + std::string(kind) + " was made for another account", {{"kind", kind}});
    }
    return *fields;
}

json Wallet::Purchase(const std::string& playerId, const SignedDocument& receipt) {
    const json fields = SignedFor(playerId, signers.store, receipt, SignedDocument::kStoreReceipt);
    const std::string productId = fields.at("productId").get<std::string>();
    const std::string receiptId = fields.at("receiptId").get<std::string>();
    // Looked up before the transaction, so an unknown product leaves the receipt unused, and it
    // can be sent again once the catalogue has the product.
    const Catalogue::StoreProduct* product = catalogue.FindStoreProduct(productId);
    if (product == nullptr) {
        throw ServiceError(ErrorCode::UnknownProduct, "the catalogue credits no such product",
                           {{"productId", productId}});
    }
    // The receipt's own id is the reference, so sending it again returns the first answer and
    // credits nothing more.
    return Once(playerId, "purchase", receiptId, [&](Operation& run) {
        if (product->kind == "removeAds") {
            run.Set(EconomyKeys::kAdvertsRemoved, "1");
            // Set takes no ledger reason or reference, so the purchase is recorded in a row of its
            // own.
            run.Transaction().Record(
                LedgerRow{playerId, std::string(EconomyKeys::kAdvertsRemoved), 1, "purchase", receiptId}, 1);
        } else {
            // Any kind other than "removeAds" and "coins" is credited to kSuperSix, so a new kind
            // of product needs its own branch here.
            run.Add(product->kind == "coins" ? EconomyKeys::kCoins : EconomyKeys::kSuperSix, product->amount,
                    "purchase", receiptId);
        }
        return run.Answer({{"productId", productId},
                           {"receiptId", receiptId},
                           {"kind", product->kind},
                           {"granted", product->amount}});
    });
}

json Wallet::AdReward(const std::string& playerId, const SignedDocument& completion) {
    const json fields = SignedFor(playerId, signers.adverts, completion, SignedDocument::kAdCompletion);
    const std::string completionId = fields.at("completionId").get<std::string>();
    return Once(playerId, "adReward", completionId, [&](Operation& run) {
        // Inside Once, so a completion sent twice uses one unit of the day's allowance. When the
        // limit is reached, the refusal stores no answer.
        if (run.Transaction().UseAllowance(playerId, "adRewards", Today(), 1, catalogue.adRewardsPerDay) ==
            0) {
            throw ServiceError(ErrorCode::DailyLimitReached, "no more advert rewards today",
                               {{"perDay", catalogue.adRewardsPerDay}});
        }
        run.Add(EconomyKeys::kCoins, catalogue.adReward, "adReward", completionId);
        return run.Answer({{"reward", catalogue.adReward}, {"completionId", completionId}});
    });
}

}  // namespace tiravel::server
