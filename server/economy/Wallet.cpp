#include "server/economy/Wallet.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <set>

#include "server/Metrics.h"
#include "server/Secrets.h"
#include "server/ServiceError.h"
#include "server/economy/EconomyKeys.h"
#include "server/economy/Ticks.h"
#include "wire/WireNames.h"

namespace tiravel::server {

namespace {

using nlohmann::json;

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;
const std::string kOpen = "open";

struct Table {
    std::string gameType;
    int seats = 0;
    std::int64_t stake = 0;
};

// What a player reported at the end of a match: the finishing order, first place first, and whether
// the match ended as a stalemate with the others unfinished.
struct Report {
    std::vector<std::string> order;
    bool stalemate = false;

    std::string Text() const { return json{{"order", order}, {"stalemate", stalemate}}.dump(); }
    static Report Parse(const std::string& text) {
        const json stored = json::parse(text);
        return {stored.at("order").get<std::vector<std::string>>(), stored.at("stalemate").get<bool>()};
    }
};

// The reports of a match whose stakers have all reported or left.
struct MatchReports {
    std::vector<std::string> stakers;
    std::vector<std::string> reporters;
    std::vector<Report> reports;  // reporters[i] sent reports[i]
};

std::optional<std::int64_t> PlainDecimal(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
        (text.size() > 1 && text.front() == '0') || value < 0) {
        return std::nullopt;
    }
    return value;
}

// A public table's filter "m" is the game mode's name, the table type's name and the stake, run
// together ("ClassicTwoPlayer500"); a private room carries its stake as "pc".
std::optional<Table> TableOf(const WitnessedRoom& room) {
    static const std::array<std::string_view, 3> kModes = {"Classic", "Master", "Quick"};
    static const std::array<std::pair<std::string_view, int>, 3> kTypes = {
        {{"TwoPlayer", 2}, {"ThreePlayers", 3}, {"FourPlayer", 4}}};
    if (const auto filter = room.customProperties.find(std::string(wire::RoomProperty::kMatchFilter));
        filter != room.customProperties.end()) {
        const auto* text = std::get_if<std::string>(&filter->second);
        if (text == nullptr) {
            return std::nullopt;
        }
        for (std::string_view mode : kModes) {
            if (!text->starts_with(mode)) {
                continue;
            }
            const std::string_view rest = std::string_view(*text).substr(mode.size());
            for (const auto& [type, seats] : kTypes) {
                if (rest.starts_with(type)) {
                    if (const auto stake = PlainDecimal(rest.substr(type.size()))) {
                        return Table{std::string(type), seats, *stake};
                    }
                }
            }
        }
        return std::nullopt;
    }
    if (const auto stake = room.customProperties.find(std::string(wire::RoomProperty::kPrivateStake));
        stake != room.customProperties.end()) {
        if (const auto* amount = std::get_if<std::int32_t>(&stake->second)) {
            return Table{"Private", static_cast<int>(room.memberIds.size()), *amount};
        }
    }
    return std::nullopt;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Reports agree when each is the start of the longest, as the lockstep clients' orders are (a player
// who left the results early reported fewer places); a stalemate ends the order, so a report claiming
// one must be the whole of it.
std::optional<Report> AgreedReport(const std::vector<Report>& reports) {
    const Report& longest =
        *std::max_element(reports.begin(), reports.end(),
                          [](const auto& a, const auto& b) { return a.order.size() < b.order.size(); });
    for (const Report& report : reports) {
        const bool prefix = std::equal(report.order.begin(), report.order.end(), longest.order.begin());
        const bool complete = report.order.size() == longest.order.size();
        if (!prefix || (report.stalemate && !complete) ||
            (complete && report.stalemate != longest.stalemate)) {
            return std::nullopt;
        }
    }
    return longest;
}

std::string_view WinsKey(const std::string& gameType) {
    if (gameType == "TwoPlayer") {
        return EconomyKeys::kTwoPlayerWins;
    }
    if (gameType == "FourPlayer") {
        return EconomyKeys::kFourPlayerWins;
    }
    return {};  // other tables count no win
}

// The payout of a match whose reports agree, to the players who staked it.
class MatchPayout {
  public:
    MatchPayout(EconomyTransaction& transaction, const MatchRecord& match, const Catalogue& catalogue,
                std::int64_t today, bool confirmed)
        : transaction(transaction),
          match(match),
          catalogue(catalogue),
          today(today),
          confirmed(confirmed),
          reason(confirmed ? "prize" : "unconfirmedPrize") {}

    // The table's prizes for the first and second place; the first place counts a win.
    void PayPlaces(const Report& agreed, const std::vector<std::string>& stakers) {
        const Catalogue::Prizes prizes = catalogue.PrizesFor(match.seats);
        const std::array<std::int64_t, 2> placePrizes = {prizes.firstTimesStake * match.stake,
                                                         prizes.secondTimesStake * match.stake};
        for (std::size_t place = 0; place < std::min<std::size_t>(2, agreed.order.size()); ++place) {
            const std::string& seat = agreed.order[place];
            if (!Contains(stakers, seat)) {
                continue;  // a computer seat, or a player who never staked
            }
            const std::int64_t paid = Pay(seat, placePrizes[place], reason);
            paidToHumans += paid;
            if (paid > 0) {
                Add(seat, EconomyKeys::kTotalEarnings, paid, reason);
            }
            if (place == 0 && !WinsKey(match.gameType).empty()) {
                Add(seat, WinsKey(match.gameType), 1, reason);
            }
        }
    }

    // What the humans staked and have not won back goes evenly to the humans still playing.
    void PayStalemate(const Report& agreed, const MatchReports& reports) {
        std::vector<std::string> unfinished;
        for (const std::string& reporter : reports.reporters) {
            if (!Contains(agreed.order, reporter)) {
                unfinished.push_back(reporter);
            }
        }
        const auto humans = static_cast<std::int64_t>(reports.stakers.size());
        const std::int64_t remainder = std::max<std::int64_t>(0, match.stake * humans - paidToHumans);
        for (const std::string& playerId : unfinished) {
            Pay(playerId, remainder / static_cast<std::int64_t>(unfinished.size()), "stalemate");
        }
    }

  private:
    // Pays the coins; unconfirmed, what they bring beyond the player's own stake comes out of the day's
    // allowance. Returns what was paid.
    std::int64_t Pay(const std::string& playerId, std::int64_t amount, std::string_view why) {
        if (!confirmed) {
            const std::int64_t gain = std::max<std::int64_t>(0, amount - match.stake);
            amount -= gain - transaction.UseAllowance(playerId, "unconfirmedGain", today, gain,
                                                      catalogue.unconfirmedGainPerDay);
        }
        if (amount > 0) {
            Add(playerId, EconomyKeys::kCoins, amount, why);
        }
        return amount;
    }
    void Add(const std::string& playerId, std::string_view key, std::int64_t delta, std::string_view why) {
        transaction.Add(LedgerRow{playerId, std::string(key), delta, std::string(why), match.matchId});
    }

    EconomyTransaction& transaction;
    const MatchRecord& match;
    const Catalogue& catalogue;
    const std::int64_t today;
    const bool confirmed;
    const std::string reason;
    std::int64_t paidToHumans = 0;
};

// The stakers' reports, or empty while a staker still plays: one not gone that has not reported. A
// staker of a room match is gone once he has left, or once the room goes on without him; the room of a
// stranded match died with the server's earlier run, so there only leaving counts.
std::optional<MatchReports> CollectReports(EconomyTransaction& transaction, const MatchRecord& match,
                                           const std::vector<std::string>& inRoom, bool stranded) {
    MatchReports collected;
    for (const MatchPlayerRecord& player : transaction.MatchPlayers(match.matchId)) {
        const bool outOfRoom = !stranded && !match.roomName.empty() && !Contains(inRoom, player.playerId);
        const bool gone = player.left || outOfRoom;
        if (!player.report && !gone) {
            return std::nullopt;
        }
        collected.stakers.push_back(player.playerId);
        if (player.report) {
            collected.reports.push_back(Report::Parse(*player.report));
            collected.reporters.push_back(player.playerId);
        }
    }
    return collected;
}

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
      signers(std::move(signers)) {
    storage.TransactEconomy(clock.NowMilliseconds(), [this](EconomyTransaction& transaction) {
        const std::vector<std::string> open = transaction.OpenRoomMatches();
        strandedMatches.insert(open.begin(), open.end());
    });
    if (!strandedMatches.empty()) {
        spdlog::info("{} room matches of the last run are open; awaiting their reports",
                     strandedMatches.size());
    }
}

std::int64_t Wallet::Today() const {
    return clock.NowMilliseconds() / kMillisecondsPerDay;
}

json Wallet::Once(const std::string& playerId, std::string_view operation, const std::string& reference,
                  const std::function<json(Operation&)>& work) {
    json answer;
    storage.TransactEconomy(clock.NowMilliseconds(), [&](EconomyTransaction& transaction) {
        transaction.LockPlayers({playerId});
        if (const std::optional<std::string> first = transaction.FindAnswer(playerId, operation, reference)) {
            answer = json::parse(*first);
            answer["repeated"] = true;
            return;
        }
        Operation run(transaction, playerId);
        answer = work(run);
        transaction.StoreAnswer(playerId, operation, reference, answer.dump());
    });
    return answer;
}

void Wallet::GrantInitialRecord(const std::string& playerId, bool socialAccount) {
    Once(playerId, "initialRecord", "account", [&](Operation& run) {
        if (run.Transaction().Value(playerId, EconomyKeys::kTitleFirstLogin)) {
            return run.Answer({{"granted", false}});
        }
        const std::int64_t coins = socialAccount ? catalogue.initialCoinsSocial : catalogue.initialCoinsGuest;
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
        run.Set(EconomyKeys::kWheelLastFreeTime,
                std::to_string(Ticks::FromUnixMilliseconds(clock.NowMilliseconds())));
        run.Set(EconomyKeys::kTitleFirstLogin, "1");
        return run.Answer({{"granted", true}});
    });
}

json Wallet::StakeRoom(const std::string& playerId, const std::string& roomName) {
    RoomWitness* witness = rooms.Witness();
    const std::optional<WitnessedRoom> room = witness ? witness->FindRoom(roomName) : std::nullopt;
    if (!room || !Contains(room->memberIds, playerId)) {
        throw ServiceError(ErrorCode::NotInRoom, "the player is not in that room", {{"room", roomName}});
    }
    const std::optional<Table> table = TableOf(*room);
    if (!table || !catalogue.IsTableStake(table->stake)) {
        throw ServiceError(ErrorCode::StakeNotAllowed, "the room does not play for one of the table stakes",
                           {{"room", roomName}});
    }
    json answer = Stake(
        playerId, MatchRecord{room->matchId, roomName, table->gameType, table->seats, table->stake, kOpen});
    const std::lock_guard lock(openRoomMatchesMutex);
    if (openRoomMatches.insert(room->matchId).second) {
        Metrics().matchesStarted.Add();
    }
    return answer;
}

json Wallet::StakeOffline(const std::string& playerId, const std::string& reference, int seats) {
    return Stake(playerId, MatchRecord{"offline-" + playerId + "-" + reference, "", "Offline", seats,
                                       catalogue.offlineStake, kOpen});
}

json Wallet::Stake(const std::string& playerId, const MatchRecord& proposed) {
    json answer;
    storage.TransactEconomy(clock.NowMilliseconds(), [&](EconomyTransaction& transaction) {
        // The match first, then the player, as settling does: two transactions never wait for each other.
        transaction.CreateMatch(proposed);
        const MatchRecord match = *transaction.LockMatch(proposed.matchId);
        transaction.LockPlayers({playerId});
        if (const std::optional<std::string> first =
                transaction.FindAnswer(playerId, "stake", match.matchId)) {
            answer = json::parse(*first);
            answer["repeated"] = true;
            return;
        }
        if (match.state != kOpen) {
            throw ServiceError(ErrorCode::MatchAlreadySettled, "the match is over",
                               {{"matchId", match.matchId}});
        }
        Operation run(transaction, playerId);
        run.Add(EconomyKeys::kCoins, -match.stake, "stake", match.matchId);
        run.Add(EconomyKeys::kGamesPlayed, 1, "stake", match.matchId);
        transaction.AddMatchPlayer(match.matchId, playerId);
        // The seats and the stake are the match's, fixed by its first stake.
        answer = run.Answer({{"matchId", match.matchId}, {"stake", match.stake}, {"seats", match.seats}});
        transaction.StoreAnswer(playerId, "stake", match.matchId, answer.dump());
    });
    return answer;
}

std::vector<std::string> Wallet::PlayersInRoom(const MatchRecord& match) const {
    RoomWitness* witness = rooms.Witness();
    if (match.roomName.empty() || witness == nullptr) {
        return {};
    }
    const std::optional<WitnessedRoom> room = witness->FindRoom(match.roomName);
    if (!room || room->matchId != match.matchId) {
        return {};  // the room has ended, or its name went to another room since
    }
    return room->memberIds;
}

json Wallet::Settle(const std::string& playerId, const std::string& matchId,
                    const std::vector<std::string>& order, bool stalemate) {
    json answer;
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
        if (!me->report && state == kOpen) {
            transaction.SetReport(matchId, playerId, Report{order, stalemate}.Text());
            state = SettleIfComplete(transaction, *match);
        }
        json values = json::object();
        for (std::string_view key : {EconomyKeys::kCoins, EconomyKeys::kTotalEarnings,
                                     EconomyKeys::kTwoPlayerWins, EconomyKeys::kFourPlayerWins}) {
            values[std::string(key)] = std::to_string(transaction.Amount(playerId, key));
        }
        answer = {
            {"matchId", matchId}, {"state", state}, {"repeated", me->report.has_value()}, {"values", values}};
    });
    return answer;
}

void Wallet::MemberLeft(const std::string& matchId, const std::string& playerId) {
    {
        const std::lock_guard lock(openRoomMatchesMutex);
        if (!openRoomMatches.contains(matchId)) {
            return;
        }
    }
    storage.TransactEconomy(clock.NowMilliseconds(), [&](EconomyTransaction& transaction) {
        const std::optional<MatchRecord> match = transaction.LockMatch(matchId);
        if (match && match->state == kOpen && transaction.MarkLeft(matchId, playerId)) {
            SettleIfComplete(transaction, *match);
        }
    });
}

bool Wallet::Stranded(const std::string& matchId) {
    const std::lock_guard lock(openRoomMatchesMutex);
    return strandedMatches.contains(matchId);
}

std::string Wallet::SettleIfComplete(EconomyTransaction& transaction, const MatchRecord& match) {
    const std::optional<MatchReports> reports =
        CollectReports(transaction, match, PlayersInRoom(match), Stranded(match.matchId));
    if (!reports) {
        return kOpen;
    }
    transaction.LockPlayers(reports->stakers);
    {
        const std::lock_guard lock(openRoomMatchesMutex);
        if (openRoomMatches.erase(match.matchId) > 0) {
            Metrics().matchesFinished.Add();
        }
        strandedMatches.erase(match.matchId);
    }
    const auto conclude = [&](const std::string& state) {
        transaction.SetMatchState(match.matchId, state);
        return state;
    };
    if (reports->reports.empty()) {
        return conclude("abandoned");
    }
    const std::optional<Report> agreed = AgreedReport(reports->reports);
    if (!agreed) {
        for (std::size_t i = 0; i < reports->reports.size(); ++i) {
            spdlog::warn("match {}: {} reported {}", match.matchId, reports->reporters[i],
                         reports->reports[i].Text());
        }
        spdlog::warn("match {}: the reports disagree; nothing is paid", match.matchId);
        return conclude("disputed");
    }
    // A lone reporter's word is all there is: paid, but as unconfirmed, under the daily cap.
    const bool confirmed = reports->reports.size() >= 2;
    MatchPayout payout(transaction, match, catalogue, Today(), confirmed);
    payout.PayPlaces(*agreed, reports->stakers);
    if (agreed->stalemate) {
        payout.PayStalemate(*agreed, *reports);
    }
    spdlog::info("match {} settled{}: {}", match.matchId, confirmed ? "" : " unconfirmed", agreed->Text());
    return conclude("settled");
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
        const std::string entry = "'" + std::to_string(index) + "'";
        if (owned.find(entry) != std::string::npos) {
            throw ServiceError(ErrorCode::PackAlreadyOwned, "the pack is owned already",
                               {{"pack", listKey}, {"index", index}});
        }
        run.Add(EconomyKeys::kCoins, -*price, "buyPack", reference);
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
        const std::optional<std::int64_t> last = lastTicks ? PlainDecimal(*lastTicks) : std::nullopt;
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
        while (draw >= catalogue.wheelSectors[sector].weight) {
            draw -= catalogue.wheelSectors[sector++].weight;
        }
        const std::int64_t prize = catalogue.wheelSectors[sector].coins;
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
        if (!request || request->senderSocialId != *socialId ||
            !Contains(request->recipients, invitedSocialId) || invitedSocialId == *socialId) {
            throw ServiceError(ErrorCode::RewardNotEarned,
                               "no game request of this player invited that identity",
                               {{"request", requestId}, {"to", invitedSocialId}});
        }
        if (!run.Transaction().ClaimReward("inviteReward", invitedSocialId, playerId)) {
            throw ServiceError(ErrorCode::RewardAlreadyClaimed,
                               "this identity's invite has earned its reward", {{"to", invitedSocialId}});
        }
        run.Add(EconomyKeys::kCoins, catalogue.inviteReward, "inviteReward", invitedSocialId);
        return run.Answer({{"reward", catalogue.inviteReward}, {"to", invitedSocialId}});
    });
}

json Wallet::ShareReward(const std::string& playerId, const std::string& postId, const std::string& matchId) {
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
    const std::optional<json> fields = signer ? document.Verified(*signer, kind) : std::nullopt;
    if (!fields) {
        throw ServiceError(ErrorCode::InvalidSignature,
                           "the " + std::string(kind) + " is not one its issuer signed", {{"kind", kind}});
    }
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
    const Catalogue::StoreProduct* product = catalogue.FindStoreProduct(productId);
    if (product == nullptr) {
        throw ServiceError(ErrorCode::UnknownProduct, "the catalogue credits no such product",
                           {{"productId", productId}});
    }
    return Once(playerId, "purchase", receiptId, [&](Operation& run) {
        if (product->kind == "removeAds") {
            run.Set(EconomyKeys::kAdvertsRemoved, "1");
            run.Transaction().Record(
                LedgerRow{playerId, std::string(EconomyKeys::kAdvertsRemoved), 1, "purchase", receiptId}, 1);
        } else {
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
