/*
 * Covers the dice and delay sequences of computer players and the changes to the player's record.
 * A sequence is generated as text and parsed back into GameManager. Record changes take two
 * routes: WriteNumber stores a total computed here, while pack purchases, power-up spending and
 * invite rewards ask the backend's wallet and apply the values it returns. After a match whose
 * settlement is still open, the balance is read repeatedly until it changes, the reads run out or
 * the settlement is announced.
 */
#include "online/BackendManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/GameManager.h"
#include "core/OperationReference.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/TextFields.h"

namespace tiravel {
namespace {

constexpr int kSequenceLength = 100;
constexpr int kDiceFaces = 6;
// A delay beyond this is no thinking time but a broken sequence.
constexpr float kLongestDelay = 3600.0f;
// The waits before each read of the balance after an open settle: the others' reports come within
// seconds of the match's end, a leaver's within the realtime service's drop time.
constexpr std::array<double, 5> kBalanceReadWaits{0.5, 1.0, 2.0, 4.0, 8.0};
constexpr const char* kReadBalance = "ReadBalance";

// One bad value refuses the whole list, since skipping it would shift the later values against
// their delays.
std::optional<std::vector<int>> ParseDiceValues(std::string_view field) {
    std::vector<int> values;
    for (const std::string_view part : SplitFields(field, ',')) {
        const auto value = ParseNumber<int>(part);
        if (!value || *value < 1 || *value > kDiceFaces) {
            return std::nullopt;
        }
        values.push_back(*value);
    }
    return values;
}

std::optional<std::vector<float>> ParseDelays(std::string_view field) {
    std::vector<float> delays;
    for (const std::string_view part : SplitFields(field, ',')) {
        const auto delay = ParseNumber<float>(part);
        // The finite check is needed besides the range: NaN compares false with both bounds and
        // would pass them.
        if (!delay || !std::isfinite(*delay) || *delay < 0 || *delay > kLongestDelay) {
            return std::nullopt;
        }
        delays.push_back(*delay);
    }
    return delays;
}

// Fixed notation without a precision gives the shortest text that reads back as the same float,
// and it ignores the locale, so no decimal comma can clash with the separator.
std::string FormatDelay(float delay) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, delay, std::chars_format::fixed);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

}  // namespace

// Builds the text that extractBotMoves reads: 100 dice values, a semicolon, then 100 delays, both
// lists separated by commas. The two formats have to change together.
std::string BackendManager::generateBotMoves() {
    Random& random = engine().random();
    std::string text;
    for (int i = 0; i < kSequenceLength; ++i) {
        text += (i == 0 ? "" : ",") + std::to_string(random.Range(1, kDiceFaces + 1));
    }
    text += ';';
    const float turnTime = GameManager::Instance().playerTime;
    // With a turn of 20 seconds the delays lie between 2 and 2.5. Below 12 seconds the floor of
    // 1.5 exceeds the upper bound: a turn of 10 gives 1.5 and 1.25.
    const float lo = std::max(turnTime / 10, 1.5f);
    const float hi = turnTime * 0.125f;
    for (int i = 0; i < kSequenceLength; ++i) {
        // Range(lo, hi) with lo above hi (a short turn time) draws between the two bounds all the same.
        const float delay = lo <= hi ? random.Range(lo, hi) : random.Range(hi, lo);
        text += (i == 0 ? "" : ",") + FormatDelay(delay);
    }
    return text;
}

void BackendManager::extractBotMoves(std::string_view data) {
    GameManager& game = GameManager::Instance();
    // Cleared first, so that a text that fails to parse leaves both lists empty and not those of
    // an earlier sequence.
    game.botDiceValues.clear();
    game.botDelays.clear();
    const auto fields = SplitFields(data, ';');
    auto values = fields.size() == 2 ? ParseDiceValues(fields[0]) : std::nullopt;
    auto delays = fields.size() == 2 ? ParseDelays(fields[1]) : std::nullopt;
    // Both halves must parse and be equally long before either is stored. "3,6;1.5,2" gives two
    // dice and two delays; "3,7;1.5,2" gives nothing, because of the 7.
    if (!values || !delays || values->size() != delays->size()) {
        Log::Error("Computer-player sequence does not parse; computer players cannot play: \"{}\"", data);
        return;
    }
    game.botDiceValues = std::move(*values);
    game.botDelays = std::move(*delays);
}

// Stores an absolute total, not a difference: adding 50 coins to a known balance of 200 writes
// "250".
void BackendManager::WriteNumber(std::string_view key, int value) {
    GameManager::Instance().myPlayerData.UpdateUserData({{std::string(key), std::to_string(value)}});
}

void BackendManager::addCoinsRequest(int count) {
    WriteNumber(MyPlayerData::CoinsKey, GameManager::Instance().myPlayerData.GetCoins() + count);
}

void BackendManager::removeCoinsRequest(int count) {
    WriteNumber(MyPlayerData::CoinsKey, GameManager::Instance().myPlayerData.GetCoins() - count);
}

void BackendManager::updateBoughtChats(int index, PurchaseDone done) {
    BuyPack(PackList::Chats, index, std::move(done));
}

void BackendManager::UpdateBoughtEmojis(int index, PurchaseDone done) {
    BuyPack(PackList::Emoji, index, std::move(done));
}

// The record outlives this object's scene, so the answer lands in it whenever it arrives.
std::pair<IGameBackend::WalletCallback, ErrorCallback> BackendManager::IntoTheRecord(WalletDone done,
                                                                                     std::string refused) {
    // Builds the success and the error callback of a wallet request. Each holds its own copy of
    // done, which may be empty. The values are applied before done runs, so the caller already
    // finds the new record.
    return {[done](const WalletReply& reply) {
                GameManager::Instance().myPlayerData.ApplyServerValues(reply.values);
                if (done) {
                    done(std::nullopt);
                }
            },
            [done, refused = std::move(refused)](const BackendError& error) {
                Log::Info("{}: {}", refused, error.message);
                if (done) {
                    done(error);
                }
            }};
}

namespace {

// Without a backend there is no wallet to ask.
IGameBackend* WalletOr(IGameBackend* backend, const BackendManager::WalletDone& done) {
    // Here done is called before the request method returns, so callers must have their own state
    // ready beforehand.
    if (backend == nullptr && done) {
        done(BackendError{"No backend is connected", "NotConnected", 0, ""});
    }
    return backend;
}

}  // namespace

void BackendManager::BuyPack(PackList list, int index, PurchaseDone done) {
    if (IGameBackend* backend = WalletOr(engine().services().backend, done)) {
        auto [bought, refused] = IntoTheRecord(std::move(done), "The pack was not bought");
        backend->BuyPack(list, index, NewOperationReference(), std::move(bought), std::move(refused));
    }
}

void BackendManager::SpendPowerUp(PowerUp powerUp, int count, WalletDone done) {
    if (IGameBackend* backend = WalletOr(engine().services().backend, done)) {
        auto [spent, refused] = IntoTheRecord(std::move(done), "The power-up was not spent");
        backend->UsePowerUp(powerUp, count, NewOperationReference(), std::move(spent), std::move(refused));
    }
}

void BackendManager::ClaimInviteReward(const std::string& requestId, const std::string& invited) {
    if (IGameBackend* backend = Backend()) {
        auto [paid, refused] = IntoTheRecord({}, "No invite reward");
        backend->ClaimInviteReward(requestId, invited, std::move(paid), std::move(refused));
    }
}

void BackendManager::ReadBalanceAfterSettle() {
    // A new settlement starts the series over; a read still waiting from an earlier one would
    // compare with an outdated balance.
    CancelInvoke(kReadBalance);
    balanceReads_ = static_cast<int>(kBalanceReadWaits.size());
    const int coins = GameManager::Instance().myPlayerData.GetCoins();
    Invoke(kReadBalance, kBalanceReadWaits.front(), [this, coins] { ReadBalance(coins); });
}

// The server settled a match durably: its values are the player's record (the coins the results and the
// menu show), whatever the reads after a report would have found.
void BackendManager::OnMatchSettled(const MatchSettledNews& settled) {
    Log::Info("Match {} {}: {} values of the record", settled.matchId, settled.state, settled.values.size());
    CancelInvoke(kReadBalance);
    // If a read is already under way, its answer counts this down to -1, and NextBalanceRead then
    // schedules no further one.
    balanceReads_ = 0;
    GameManager::Instance().myPlayerData.ApplyServerValues(settled.values);
}

void BackendManager::ReadBalance(int coinsWhenOpen) {
    IGameBackend* backend = Backend();
    if (backend == nullptr) {
        balanceReads_ = 0;
        return;
    }
    backend->GetUserData(
        BackendId,
        [self = Self(), coinsWhenOpen](const UserDataMap& record) {
            BackendManager* me = self.Get();
            if (me == nullptr) {
                return;
            }
            std::map<std::string, std::string> values;
            for (const std::string_view key :
                 {MyPlayerData::CoinsKey, MyPlayerData::TotalEarningsKey, MyPlayerData::TwoPlayerWinsKey,
                  MyPlayerData::FourPlayerWinsKey}) {
                if (const auto found = record.find(std::string(key)); found != record.end()) {
                    values[std::string(key)] = found->second.value;
                }
            }
            MyPlayerData& mine = GameManager::Instance().myPlayerData;
            // Applied before the comparison, because the change is detected through the player's
            // own balance after the update.
            mine.ApplyServerValues(values);
            me->NextBalanceRead(mine.GetCoins() != coinsWhenOpen, coinsWhenOpen);
        },
        [self = Self(), coinsWhenOpen](const BackendError& error) {
            Log::Warn("The balance could not be read: {}", error.message);
            if (BackendManager* me = self.Get()) {
                // A failed read counts as one without a change, so it uses up one of the five and
                // the series still ends.
                me->NextBalanceRead(false, coinsWhenOpen);
            }
        });
}

void BackendManager::NextBalanceRead(bool changed, int coinsWhenOpen) {
    --balanceReads_;
    if (changed || balanceReads_ <= 0) {
        balanceReads_ = 0;
        return;
    }
    // The index follows from the reads left: after the first read 4 are left, 5 - 4 = 1, a wait of
    // 1 second; after the fourth 1 is left, index 4, 8 seconds. The fifth read ends the series.
    const auto wait = kBalanceReadWaits[kBalanceReadWaits.size() - static_cast<std::size_t>(balanceReads_)];
    Invoke(kReadBalance, wait, [this, coinsWhenOpen] { ReadBalance(coinsWhenOpen); });
}

// Spending a power-up goes through the wallet and reports to done, whereas addImmunityRequest and
// addSupersixRequest write a new total and report nothing back.
void BackendManager::removeImmunityRequest(int count, WalletDone done) {
    SpendPowerUp(PowerUp::Immunity, count, std::move(done));
}

void BackendManager::removeSupersixRequest(int count, WalletDone done) {
    SpendPowerUp(PowerUp::SuperSix, count, std::move(done));
}

void BackendManager::addImmunityRequest(int count) {
    WriteNumber(MyPlayerData::ImmunityKey, GameManager::Instance().myPlayerData.GetImmunity() + count);
}

void BackendManager::addSupersixRequest(int count) {
    WriteNumber(MyPlayerData::SuperSixKey, GameManager::Instance().myPlayerData.GetSuperSix() + count);
}

// Rubies take the WriteNumber route in both directions, so neither call tells its caller how the
// write went.
void BackendManager::addRupyRequest(int count) {
    WriteNumber(MyPlayerData::RubyKey, GameManager::Instance().myPlayerData.GetRuby() + count);
}

void BackendManager::removeRubyRequest(int count) {
    WriteNumber(MyPlayerData::RubyKey, GameManager::Instance().myPlayerData.GetRuby() - count);
}

}  // namespace tiravel
