#pragma once

#include <array>
#include <string_view>

namespace tiravel::server {

// The user-data keys only the server writes: balances, owned packs, statistics and the wheel's time.
// Their names and encodings are the player record's own, so every reader reads them as before.
struct EconomyKeys {
    static constexpr std::string_view kCoins = "Coins";
    static constexpr std::string_view kImmunity = "Immunity";
    static constexpr std::string_view kSuperSix = "SuperSix";
    static constexpr std::string_view kRuby = "Ruby";
    static constexpr std::string_view kChats = "Chats";
    static constexpr std::string_view kEmoji = "Emoji";
    static constexpr std::string_view kGamesPlayed = "GamesPlayed";
    static constexpr std::string_view kTwoPlayerWins = "TwoPlayerWins";
    static constexpr std::string_view kFourPlayerWins = "FourPlayerWins";
    static constexpr std::string_view kTotalEarnings = "TotalEarnings";
    static constexpr std::string_view kWheelLastFreeTime = "FortuneWheelLastFreeTime";
    // "1" once the account bought the removal of adverts: no banner on any device it signs in on.
    static constexpr std::string_view kAdvertsRemoved = "UserRemovedAds";
    // Not an economy key, but the initial record's mark, which the server writes with it.
    static constexpr std::string_view kTitleFirstLogin = "TitleFirstLogin";

    static constexpr std::array kAll = {kCoins,          kImmunity,      kSuperSix,          kRuby,
                                        kChats,          kEmoji,         kGamesPlayed,       kTwoPlayerWins,
                                        kFourPlayerWins, kTotalEarnings, kWheelLastFreeTime, kAdvertsRemoved};

    static bool IsEconomyKey(std::string_view key) {
        for (std::string_view economyKey : kAll) {
            if (economyKey == key) {
                return true;
            }
        }
        return false;
    }
};

}  // namespace tiravel::server
