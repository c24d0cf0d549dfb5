#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "server/Storage.h"
#include "server/economy/Catalogue.h"

namespace tiravel::server {

// A finishing order, first place first, and whether the match ended as a stalemate with the seats not
// in it still playing: a player's report, or the referee's record.
struct FinishOrder {
    std::vector<std::string> order;
    bool stalemate = false;

    bool operator==(const FinishOrder&) const = default;
    std::string Text() const;
    static FinishOrder Parse(const std::string& text);
    // Whether a report says what this record says: its places are the record's first ones (a player who
    // left the results early saw fewer), and a stalemate is claimed only with every place.
    bool ConfirmedBy(const FinishOrder& report) const;
};

// The payout of a finished match to the players who staked it. It keeps the values it changed for each
// player, in the record's encoding.
class MatchPayout {
  public:
    // `capped`: what a payout brings beyond the player's own stake counts against the day's allowance
    // of unconfirmed gains (an offline match, which no server saw played).
    MatchPayout(EconomyTransaction& transaction, const MatchRecord& match, const Catalogue& catalogue,
                std::int64_t today, bool capped);

    // The table's prizes for the first and second place; the first place counts a win.
    void PayPlaces(const FinishOrder& finish, const std::vector<std::string>& stakers);
    // What the `humans` staked and have not won back goes evenly to those still playing.
    void PayStalemate(const std::vector<std::string>& stillPlaying, std::size_t humans);

    const nlohmann::json& ValuesOf(const std::string& playerId);

  private:
    // Pays the coins, within the day's allowance when capped. Returns what was paid.
    std::int64_t Pay(const std::string& playerId, std::int64_t amount, std::string_view why);
    void Add(const std::string& playerId, std::string_view key, std::int64_t delta, std::string_view why);

    EconomyTransaction& transaction;
    const MatchRecord& match;
    const Catalogue& catalogue;
    const std::int64_t today;
    const bool capped;
    const std::string reason;
    std::int64_t paidToHumans = 0;
    std::map<std::string, nlohmann::json> values;
};

}  // namespace tiravel::server
