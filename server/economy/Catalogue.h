#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tiravel::server {

// The economy's prices and amounts: table stakes and prizes, packs, the fortune wheel, rewards and
// caps. Read from one JSON file (docs/server.md); the build ships server/economy/catalogue.json.
struct Catalogue {
    struct Prizes {
        std::int64_t firstTimesStake = 1;
        std::int64_t secondTimesStake = 0;
    };
    struct WheelSector {
        std::int64_t coins = 0;
        std::int64_t weight = 0;
    };
    // A product of the store: what its receipt credits, and how the store shows it.
    struct StoreProduct {
        std::string productId;
        std::string kind;         // "coins", "superSix" or "removeAds"
        std::int64_t amount = 0;  // coins or super dice; 0 for removeAds
        std::string title;
        std::string price;  // the store's price label
    };

    std::int64_t initialCoinsGuest = 0;
    std::int64_t initialCoinsSocial = 0;
    std::vector<std::int64_t> tableStakes;
    std::int64_t offlineStake = 0;
    std::map<int, Prizes> prizesBySeats;  // seats at the start of the match
    Prizes otherPrizes;                   // any other number of seats
    std::vector<std::int64_t> chatPackPrices;
    std::vector<std::int64_t> emojiPackPrices;
    std::int64_t paidSpinCost = 0;
    std::int64_t freeSpinIntervalSeconds = 0;
    std::vector<WheelSector> wheelSectors;
    std::int64_t linkBonus = 0;
    std::int64_t inviteReward = 0;
    std::int64_t shareReward = 0;
    std::int64_t shareRewardsPerDay = 0;
    // Coins for a rewarded video watched to its end, and how many of them a player is paid per UTC day.
    std::int64_t adReward = 0;
    std::int64_t adRewardsPerDay = 0;
    std::vector<StoreProduct> storeProducts;
    // What matches no second player confirms (and offline matches) may win beyond their own stake, per
    // player and UTC day.
    std::int64_t unconfirmedGainPerDay = 0;

    // Throws std::invalid_argument naming the fault: a missing or negative amount, wheel weights that
    // are negative or add up to nothing, no table stakes...
    static Catalogue Parse(std::string_view jsonText);
    static Catalogue Load(const std::filesystem::path& file);
    // The catalogue the build ships.
    static Catalogue Shipped();
    // The catalogue in `file`, or the shipped one when no file is named.
    static Catalogue InForce(const std::filesystem::path& file);

    bool IsTableStake(std::int64_t stake) const;
    Prizes PrizesFor(int seats) const;
    // Price of pack `index` of the "Chats" or "Emoji" list; empty for a pack that is not sold.
    std::optional<std::int64_t> PackPrice(std::string_view listKey, std::int64_t index) const;
    std::int64_t TotalWheelWeight() const;
    const StoreProduct* FindStoreProduct(std::string_view productId) const;
    // The store products as getCatalogue and the store stand-in list them.
    nlohmann::json StoreProductsJson() const;
};

}  // namespace tiravel::server
