/*
 * Reads and changes a player's record, held as an optional map of text values. The getters go
 * through Value, and the numeric ones through ReadInt, so a missing map, a missing key or a bad
 * number ends in a default instead of a failure. UpdateUserData changes the local map and then
 * sends the values to the backend, while ApplyServerValues only takes values in. Building the
 * local player's own record also copies its name and avatar into GameManager.
 */
#include "core/MyPlayerData.h"

#include "core/GameManager.h"
#include "core/Settings.h"
#include "core/StaticGameVariablesController.h"
#include "core/StaticStrings.h"
#include "core/Ticks.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/TextFields.h"

namespace tiravel {

MyPlayerData::MyPlayerData(UserDataMap values, bool myData) : data(std::move(values)) {
    // The identity is read through the getters, so `data` must be filled first, as the initialiser
    // does.
    if (myData) {
        ApplyLocalIdentity();
    }
}

MyPlayerData MyPlayerData::FromValues(const std::map<std::string, std::string>& values) {
    MyPlayerData record;
    // Creates the map even when `values` is empty, so the record counts as present:
    // GetPlayedGamesCount then reads 0, not -1.
    record.data.emplace();
    for (const auto& [key, value] : values) {
        (*record.data)[key].value = value;
    }
    return record;
}

void MyPlayerData::ApplyLocalIdentity() const {
    GameManager& game = GameManager::Instance();
    const std::string avatarIndex = GetAvatarIndex();
    // An "fb" record whose picture is still empty takes the other branch, where "fb" does not
    // parse as an index and the first built-in avatar is shown.
    if (avatarIndex == "fb" && !game.facebookAvatar.empty()) {
        game.avatarMy = game.facebookAvatar;
    } else {
        const GameObject* container = Engine::Current().Find("StaticGameVariablesContainer");
        const auto* pictures = container ? container->GetComponent<StaticGameVariablesController>() : nullptr;
        // The list must not be empty, because BuiltInAvatarIndex falls back to 0 even for a count
        // of 0. Without pictures avatarMy keeps its earlier value.
        if (pictures != nullptr && !pictures->avatars.empty()) {
            game.avatarMy = pictures->avatars[BuiltInAvatarIndex(avatarIndex, pictures->avatars.size())];
        } else {
            Log::Warn("No built-in avatars to show");
        }
    }
    game.nameMy = GetPlayerName();
}

std::optional<std::size_t> MyPlayerData::ParseBuiltInAvatarIndex(std::string_view avatarIndex,
                                                                 std::size_t avatarCount) {
    const auto index = ParseNumber<std::size_t>(avatarIndex);
    // With 10 avatars "9" gives 9, while "10" gives nothing because indexes stop one below the
    // count.
    if (!index || *index >= avatarCount) {
        return std::nullopt;
    }
    return index;
}

std::size_t MyPlayerData::BuiltInAvatarIndex(std::string_view avatarIndex, std::size_t avatarCount) {
    return ParseBuiltInAvatarIndex(avatarIndex, avatarCount).value_or(0);
}

// A record without a map and a map without the key look the same to the caller. The value is
// returned as a copy, so later changes to the map do not affect it.
std::optional<std::string> MyPlayerData::Value(std::string_view key) const {
    if (!data) {
        return std::nullopt;
    }
    const auto found = data->find(std::string(key));
    if (found == data->end()) {
        return std::nullopt;
    }
    return found->second.value;
}

int MyPlayerData::ReadInt(std::string_view key, int missing) const {
    const auto text = Value(key);
    if (!text) {
        return missing;
    }
    const auto value = ParseNumber<int>(*text);
    // A value that is present but not a number reads as the default too, but unlike a missing key
    // it is reported.
    if (!value) {
        ReportNotANumber(key, *text);
        return missing;
    }
    return *value;
}

void MyPlayerData::ReportNotANumber(std::string_view key, const std::string& text) const {
    // insert reports true only for a new entry, so the same bad text is logged once per key. A
    // different bad text under that key makes a new entry and is logged again.
    if (reportedBadValues_.insert(std::string(key) + "=" + text).second) {
        Log::Error("Player data {} is not a number: {}", key, text);
    }
}

int MyPlayerData::GetCoins() const {
    return ReadInt(CoinsKey, 0);
}
int MyPlayerData::GetRuby() const {
    return ReadInt(RubyKey, 0);
}
int MyPlayerData::GetImmunity() const {
    return ReadInt(ImmunityKey, 0);
}
int MyPlayerData::GetSuperSix() const {
    return ReadInt(SuperSixKey, 0);
}
int MyPlayerData::GetTotalEarnings() const {
    return ReadInt(TotalEarningsKey, 0);
}
int MyPlayerData::GetTwoPlayerWins() const {
    return ReadInt(TwoPlayerWinsKey, 0);
}
int MyPlayerData::GetFourPlayerWins() const {
    return ReadInt(FourPlayerWinsKey, 0);
}
int MyPlayerData::GetPlayedGamesCount() const {
    // The -1 lets a caller tell a record without a map from a player who has played no games.
    return data ? ReadInt(GamesPlayedKey, 0) : -1;
}
std::string MyPlayerData::GetAvatarIndex() const {
    return Value(AvatarIndexKey).value_or("0");
}
std::string MyPlayerData::GetChats() const {
    return Value(ChatsKey).value_or("");
}
std::string MyPlayerData::GetEmoji() const {
    // The fallback holds no quoted number, so OwnsPack finds no pack in it.
    return Value(EmojiKey).value_or("error");
}
std::string MyPlayerData::GetPlayerName() const {
    return Value(PlayerName).value_or("Error");
}

std::string MyPlayerData::GetLastFortuneTime() {
    if (auto stored = Value(FortuneWheelLastFreeKey)) {
        return *stored;
    }
    const std::string now = CurrentTicksText();
    // The write is only started here; the time is returned without waiting for the backend's
    // answer.
    UpdateUserData({{std::string(FortuneWheelLastFreeKey), now}});
    return now;
}

void MyPlayerData::UpdateUserData(const std::map<std::string, std::string>& values) {
    // The local values change before the backend answers, so readers see them at once. They stay
    // changed when no backend is connected or the write fails.
    if (data) {
        for (const auto& [key, value] : values) {
            if (auto found = data->find(key); found != data->end()) {
                found->second.value = value;
            }
        }
    }
    IGameBackend* backend = Engine::Current().services().backend;
    if (backend == nullptr) {
        Log::Error("Data updated error no backend is connected");
        return;
    }
    backend->UpdateUserData(
        values, UserDataVisibility::Public,
        [] {
            if (Settings::DebugLogEnabled()) {
                Log::Info("Data updated successfully");
            }
        },
        [](const BackendError& error) { Log::Error("Data updated error {}", error.message); });
}

void MyPlayerData::ApplyServerValues(const std::map<std::string, std::string>& values) {
    // A record that had no map gets one here, even for empty `values`, and from then on reads as
    // present.
    if (!data) {
        data.emplace();
    }
    for (const auto& [key, value] : values) {
        (*data)[key].value = value;
    }
}

// Ruby, Immunity, SuperSix and PlayerName are not among these values; until they are set, the
// first three read 0 and the name reads "Error".
std::map<std::string, std::string> MyPlayerData::InitialUserData(bool fb) {
    const int coins = fb ? StaticStrings::initCoinsCountFacebook : StaticStrings::initCoinsCountGuest;
    return {
        {std::string(TotalEarningsKey), "0"},
        {std::string(ChatsKey), ""},
        {std::string(EmojiKey), ""},
        {std::string(CoinsKey), std::to_string(coins)},
        {std::string(AvatarIndexKey), fb ? "fb" : "0"},
        {std::string(GamesPlayedKey), "0"},
        {std::string(TwoPlayerWinsKey), "0"},
        {std::string(FourPlayerWinsKey), "0"},
        {std::string(TitleFirstLoginKey), "1"},
        {std::string(FortuneWheelLastFreeKey), CurrentTicksText()},
    };
}

bool MyPlayerData::OwnsPack(std::string_view packList, int pack) {
    // The quotes keep one number from matching inside another: pack 2 is not found in ";'1';'12'",
    // though the digit 2 occurs there.
    return packList.find("'" + std::to_string(pack) + "'") != std::string_view::npos;
}

std::string MyPlayerData::AppendPack(std::string_view packList, int pack) {
    // An empty list becomes ";'3'" after buying pack 3; the leading ";" does not matter to
    // OwnsPack, which looks only for the quoted number. Nothing here checks for a pack already in
    // the list.
    return std::string(packList) + ";'" + std::to_string(pack) + "'";
}

}  // namespace tiravel
