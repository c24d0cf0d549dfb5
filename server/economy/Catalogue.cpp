/*
 * Reads the economy's prices, rewards and store products from JSON and answers lookups on them.
 * Load and Shipped differ only in where the text comes from; both end in Parse, which fills a
 * Catalogue section by section through the small checking helpers. The first missing or malformed
 * value throws std::invalid_argument, so a caller does not receive a half-filled catalogue. The
 * lookups afterwards are const and rely on what Parse has checked.
 */
#include "server/economy/Catalogue.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numeric>
#include <sstream>
#include <stdexcept>

#include "server/economy/EconomyKeys.h"

namespace tiravel::server {

// A const at namespace scope has internal linkage by default; `extern` makes this name refer to a
// definition shared between source files.
extern const char* const kShippedCatalogue;

namespace {

using nlohmann::json;

// Accepts 0 and above. A missing field, -1, "5" in quotes and 5.0 are all refused, the last
// because JSON numbers with a fraction part are stored as floating point. If `object` is not a
// JSON object, `find` yields `end()` and the field counts as missing.
std::int64_t Amount(const json& object, const char* name) {
    const auto field = object.find(name);
    if (field == object.end() || !field->is_number_integer() || field->get<std::int64_t>() < 0) {
        throw std::invalid_argument(std::string("catalogue: \"") + name + "\" must be a whole number >= 0");
    }
    return field->get<std::int64_t>();
}

// The result points into `object`, which must outlive it.
const json& Member(const json& object, const char* name) {
    const auto field = object.find(name);
    if (field == object.end()) {
        throw std::invalid_argument(std::string("catalogue: \"") + name + "\" is missing");
    }
    return *field;
}

std::vector<std::int64_t> Amounts(const json& object, const char* name) {
    const json& list = Member(object, name);
    if (!list.is_array() || list.empty()) {
        throw std::invalid_argument(std::string("catalogue: \"") + name + "\" must be a list of amounts");
    }
    std::vector<std::int64_t> amounts;
    for (const json& entry : list) {
        // Wraps the entry in a one-field object so that Amount applies the same checks and its
        // error names the list. In [100, -5] the second entry is refused under the list's own
        // name.
        amounts.push_back(Amount(json{{name, entry}}, name));
    }
    return amounts;
}

Catalogue::Prizes ParsePrizes(const json& entry) {
    return {Amount(entry, "first"), Amount(entry, "second")};
}

int ParseSeats(const std::string& text) {
    int seats = 0;
    // The whole key must be used up: "4" gives 4, while "4x" stops early, "" and "+4" do not
    // parse, and "0" falls below the minimum of one seat.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seats);
    if (error != std::errc{} || end != text.data() + text.size() || seats < 1) {
        throw std::invalid_argument(
            "catalogue: the prizes are keyed by a number of seats or \"other\", not \"" + text + "\"");
    }
    return seats;
}

void ParseWheel(const json& wheel, Catalogue& catalogue) {
    catalogue.paidSpinCost = Amount(wheel, "paidSpinCost");
    catalogue.freeSpinIntervalSeconds = Amount(wheel, "freeSpinIntervalSeconds");
    const json& sectors = Member(wheel, "sectors");
    if (!sectors.is_array() || sectors.empty()) {
        throw std::invalid_argument("catalogue: the wheel needs sectors");
    }
    for (const json& sector : sectors) {
        catalogue.wheelSectors.push_back({Amount(sector, "coins"), Amount(sector, "weight")});
    }
    // Single sectors may weigh 0, but not all of them: weights 0, 3 and 1 add up to 4 and pass, 0
    // and 0 are refused.
    if (catalogue.TotalWheelWeight() <= 0) {
        throw std::invalid_argument("catalogue: the wheel's sector weights must add up to more than 0");
    }
}

// An empty string is refused just like a missing field or a value of another type.
std::string Text(const json& object, const char* name) {
    const auto field = object.find(name);
    if (field == object.end() || !field->is_string() || field->get_ref<const std::string&>().empty()) {
        throw std::invalid_argument(std::string("catalogue: \"") + name + "\" must be a text");
    }
    return field->get<std::string>();
}

void ParseStoreProducts(const json& products, Catalogue& catalogue) {
    // Unlike the amount lists, this one may be empty.
    if (!products.is_array()) {
        throw std::invalid_argument("catalogue: \"storeProducts\" must be a list of products");
    }
    for (const json& entry : products) {
        // Each field is required for each kind, so a "removeAds" product needs an `amount` too.
        // `price` is a text, not a number to calculate with.
        Catalogue::StoreProduct product{Text(entry, "productId"), Text(entry, "kind"),
                                        Amount(entry, "amount"), Text(entry, "title"), Text(entry, "price")};
        if (product.kind != "coins" && product.kind != "superSix" && product.kind != "removeAds") {
            throw std::invalid_argument("catalogue: store product " + product.productId +
                                        ": \"kind\" must be \"coins\", \"superSix\" or \"removeAds\"");
        }
        // Searches the products accepted so far, so the second of two equal ids is the one
        // refused. The length counts bytes: 64 pass, 65 do not.
        if (product.productId.size() > 64 || catalogue.FindStoreProduct(product.productId) != nullptr) {
            throw std::invalid_argument("catalogue: store product ids are distinct, of at most 64 bytes: " +
                                        product.productId);
        }
        catalogue.storeProducts.push_back(std::move(product));
    }
}

}  // namespace

Catalogue Catalogue::Parse(std::string_view jsonText) {
    // With exceptions turned off, a syntax error yields a discarded value, which is not an object.
    // Broken JSON and a valid top-level array thus end in the same std::invalid_argument instead
    // of a library exception.
    const json root = json::parse(jsonText, nullptr, false);
    if (!root.is_object()) {
        throw std::invalid_argument("catalogue: not a JSON object");
    }
    Catalogue catalogue;
    const json& initial = Member(root, "initialCoins");
    catalogue.initialCoinsGuest = Amount(initial, "guest");
    catalogue.initialCoinsSocial = Amount(initial, "social");
    catalogue.tableStakes = Amounts(root, "tableStakes");
    catalogue.offlineStake = Amount(root, "offlineStake");
    for (const auto& [seats, prizes] : Member(root, "prizes").items()) {
        // "other" holds the prizes for seat counts without an entry of their own and must be
        // tested first, since ParseSeats would refuse it. Without that key, `otherPrizes` keeps
        // its initial value.
        if (seats == "other") {
            catalogue.otherPrizes = ParsePrizes(prizes);
        } else {
            catalogue.prizesBySeats[ParseSeats(seats)] = ParsePrizes(prizes);
        }
    }
    catalogue.chatPackPrices = Amounts(root, "chatPackPrices");
    catalogue.emojiPackPrices = Amounts(root, "emojiPackPrices");
    ParseWheel(Member(root, "wheel"), catalogue);
    catalogue.linkBonus = Amount(root, "linkBonus");
    catalogue.inviteReward = Amount(root, "inviteReward");
    catalogue.shareReward = Amount(root, "shareReward");
    catalogue.shareRewardsPerDay = Amount(root, "shareRewardsPerDay");
    catalogue.unconfirmedGainPerDay = Amount(root, "unconfirmedGainPerDay");
    catalogue.adReward = Amount(root, "adReward");
    catalogue.adRewardsPerDay = Amount(root, "adRewardsPerDay");
    ParseStoreProducts(Member(root, "storeProducts"), catalogue);
    return catalogue;
}

Catalogue Catalogue::Load(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        throw std::invalid_argument("cannot read the catalogue " + file.string());
    }
    std::stringstream text;
    // An empty file leaves the text empty, and Parse then refuses it as not being a JSON object.
    text << in.rdbuf();
    return Parse(text.str());
}

Catalogue Catalogue::Shipped() {
    return Parse(kShippedCatalogue);
}

Catalogue Catalogue::InForce(const std::filesystem::path& file) {
    // Only an empty path selects the shipped catalogue. A path that is given but cannot be read or
    // parsed throws and does not fall back to it.
    return file.empty() ? Shipped() : Load(file);
}

bool Catalogue::IsTableStake(std::int64_t stake) const {
    return std::find(tableStakes.begin(), tableStakes.end(), stake) != tableStakes.end();
}

Catalogue::Prizes Catalogue::PrizesFor(int seats) const {
    // With entries for 2 and 4 seats, a table of 3 gets `otherPrizes`.
    const auto found = prizesBySeats.find(seats);
    return found == prizesBySeats.end() ? otherPrizes : found->second;
}

std::optional<std::int64_t> Catalogue::PackPrice(std::string_view listKey, std::int64_t index) const {
    // Any key other than `kChats` selects the emoji prices, so callers must have checked the key.
    const std::vector<std::int64_t>& prices =
        listKey == EconomyKeys::kChats ? chatPackPrices : emojiPackPrices;
    // Indexes count from 0: with three prices, 2 is the last valid one, and 3 or -1 gives no
    // price.
    if (index < 0 || static_cast<std::size_t>(index) >= prices.size()) {
        return std::nullopt;
    }
    return prices[static_cast<std::size_t>(index)];
}

// The 64-bit start value sets the type of the running sum. ParseWheel calls this to make sure that
// the total is above 0.
std::int64_t Catalogue::TotalWheelWeight() const {
    return std::accumulate(wheelSectors.begin(), wheelSectors.end(), std::int64_t{0},
                           [](std::int64_t sum, const WheelSector& sector) { return sum + sector.weight; });
}

// The pointer leads into `storeProducts` and is valid only while the catalogue lives and that list
// is unchanged. Null means the id is unknown; ParseStoreProducts relies on this to detect
// duplicates.
const Catalogue::StoreProduct* Catalogue::FindStoreProduct(std::string_view productId) const {
    const auto found =
        std::find_if(storeProducts.begin(), storeProducts.end(),
                     [&](const StoreProduct& product) { return product.productId == productId; });
    return found == storeProducts.end() ? nullptr : &*found;
}

json Catalogue::StoreProductsJson() const {
    // Starts as an array so that a catalogue without products gives [] and not null. The keys
    // match those ParseStoreProducts reads.
    json products = json::array();
    for (const StoreProduct& product : storeProducts) {
        products.push_back({{"productId", product.productId},
                            {"kind", product.kind},
                            {"amount", product.amount},
                            {"title", product.title},
                            {"price", product.price}});
    }
    return products;
}

}  // namespace tiravel::server
