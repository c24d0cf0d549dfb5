/*
 * Turns a match's finishing order into ledger rows for the players who staked it. Places come
 * first, then the stalemate split, because PayStalemate divides what PayPlaces has left in the
 * running total paidToHumans. Both pay through Pay, which applies the daily cap, and each change
 * ends in Add, which writes the row and keeps the resulting value for ValuesOf.
 */
#include "server/economy/MatchPayout.h"

#include <algorithm>
#include <array>

#include "server/economy/EconomyKeys.h"

namespace tiravel::server {

namespace {

using nlohmann::json;

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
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

}  // namespace

std::string FinishOrder::Text() const {
    return json{{"order", order}, {"stalemate", stalemate}}.dump();
}

// Reads what Text wrote; malformed JSON or a missing field throws.
FinishOrder FinishOrder::Parse(const std::string& text) {
    const json stored = json::parse(text);
    return {stored.at("order").get<std::vector<std::string>>(), stored.at("stalemate").get<bool>()};
}

bool FinishOrder::ConfirmedBy(const FinishOrder& report) const {
    // The size test comes first so that std::equal never reads past the end of the record.
    const bool beginning = report.order.size() <= order.size() &&
                           std::equal(report.order.begin(), report.order.end(), order.begin());
    const bool complete = report.order.size() == order.size();
    // For a record of A, B, C, the report A, B passes without a stalemate and fails with one; B, A
    // always fails.
    return beginning && (complete ? report.stalemate == stalemate : !report.stalemate);
}

// The transaction, match and catalogue are kept by reference and must outlive the payout.
MatchPayout::MatchPayout(EconomyTransaction& transaction, const MatchRecord& match,
                         const Catalogue& catalogue, std::int64_t today, bool capped)
    : transaction(transaction),
      match(match),
      catalogue(catalogue),
      today(today),
      capped(capped),
      reason(capped ? "unconfirmedPrize" : "prize") {}

void MatchPayout::PayPlaces(const FinishOrder& finish, const std::vector<std::string>& stakers) {
    const Catalogue::Prizes prizes = catalogue.PrizesFor(match.seats);
    const std::array<std::int64_t, 2> placePrizes = {prizes.firstTimesStake * match.stake,
                                                     prizes.secondTimesStake * match.stake};
    for (std::size_t place = 0; place < std::min<std::size_t>(2, finish.order.size()); ++place) {
        const std::string& seat = finish.order[place];
        if (!Contains(stakers, seat)) {
            continue;  // a computer seat, or a player who never staked
        }
        const std::int64_t paid = Pay(seat, placePrizes[place], reason);
        paidToHumans += paid;
        if (paid > 0) {
            Add(seat, EconomyKeys::kTotalEarnings, paid, reason);
        }
        // The win counts even when the prize paid is 0.
        if (place == 0 && !WinsKey(match.gameType).empty()) {
            Add(seat, WinsKey(match.gameType), 1, reason);
        }
    }
}

void MatchPayout::PayStalemate(const std::vector<std::string>& stillPlaying, std::size_t humans) {
    // Also keeps the division below from dividing by zero.
    if (stillPlaying.empty()) {
        return;
    }
    // Prizes can exceed the humans' stakes when computer seats play, hence the floor at 0.
    const std::int64_t remainder =
        std::max<std::int64_t>(0, match.stake * static_cast<std::int64_t>(humans) - paidToHumans);
    for (const std::string& playerId : stillPlaying) {
        // Division rounds down: four humans at 500 with 1000 already paid leave 1000, so three
        // players get 333 each and one coin goes to nobody.
        Pay(playerId, remainder / static_cast<std::int64_t>(stillPlaying.size()), "stalemate");
    }
}

const json& MatchPayout::ValuesOf(const std::string& playerId) {
    // A player without changes gets an empty object, not null.
    return values.try_emplace(playerId, json::object()).first->second;
}

std::int64_t MatchPayout::Pay(const std::string& playerId, std::int64_t amount, std::string_view why) {
    if (capped) {
        const std::int64_t gain = std::max<std::int64_t>(0, amount - match.stake);
        // Only the gain is cut: with a stake of 500, an amount of 1000 and 200 granted of the 500
        // gain, 700 is paid.
        amount -= gain - transaction.UseAllowance(playerId, "unconfirmedGain", today, gain,
                                                  catalogue.unconfirmedGainPerDay);
    }
    if (amount > 0) {
        Add(playerId, EconomyKeys::kCoins, amount, why);
    }
    return amount;
}

void MatchPayout::Add(const std::string& playerId, std::string_view key, std::int64_t delta,
                      std::string_view why) {
    const std::int64_t amount =
        transaction.Add(LedgerRow{playerId, std::string(key), delta, std::string(why), match.matchId});
    // A later change to the same key overwrites the earlier value, so the last one stands.
    values[playerId][std::string(key)] = std::to_string(amount);
}

}  // namespace tiravel::server
