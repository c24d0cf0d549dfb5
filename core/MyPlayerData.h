#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/services/GameBackend.h"

namespace tiravel {

// A player's record: the backend user data, keys to values. Readers look only at the local map; every
// change goes through UpdateUserData, which writes the backend.
//
// Readers of a key the map lacks (a computer player's invented record has no "AvatarIndex" nor "Chats"):
// the counters read 0, GetPlayedGamesCount reads 0 (it reads -1 only when there is no map at all),
// GetAvatarIndex reads "0" (the first built-in avatar) and GetChats reads "" (no pack bought).
class MyPlayerData {
  public:
    static constexpr std::string_view TitleFirstLoginKey = "TitleFirstLogin";
    static constexpr std::string_view TotalEarningsKey = "TotalEarnings";
    static constexpr std::string_view GamesPlayedKey = "GamesPlayed";
    static constexpr std::string_view TwoPlayerWinsKey = "TwoPlayerWins";
    static constexpr std::string_view FourPlayerWinsKey = "FourPlayerWins";
    static constexpr std::string_view PlayerName = "PlayerName";
    static constexpr std::string_view CoinsKey = "Coins";
    static constexpr std::string_view ChatsKey = "Chats";
    static constexpr std::string_view EmojiKey = "Emoji";
    static constexpr std::string_view AvatarIndexKey = "AvatarIndex";
    static constexpr std::string_view FortuneWheelLastFreeKey = "FortuneWheelLastFreeTime";
    static constexpr std::string_view RubyKey = "Ruby";
    static constexpr std::string_view ImmunityKey = "Immunity";
    static constexpr std::string_view SuperSixKey = "SuperSix";

    // A record without a map.
    MyPlayerData() = default;
    // `myData`: this is the local player's own record, which also sets the local name and avatar.
    MyPlayerData(UserDataMap data, bool myData);
    // A record from plain values (an invented record).
    static MyPlayerData FromValues(const std::map<std::string, std::string>& values);

    std::optional<UserDataMap> data;

    int GetCoins() const;
    int GetRuby() const;
    int GetImmunity() const;
    int GetSuperSix() const;
    int GetTotalEarnings() const;
    int GetTwoPlayerWins() const;
    int GetFourPlayerWins() const;
    int GetPlayedGamesCount() const;
    std::string GetAvatarIndex() const;
    std::string GetChats() const;
    std::string GetEmoji() const;
    std::string GetPlayerName() const;
    // The time of the last free spin; without one, now, which is then written to the backend.
    std::string GetLastFortuneTime();

    // Replaces the local values of the keys the map already has (it never adds keys) and writes every pair
    // to the signed-in player's backend data, publicly.
    void UpdateUserData(const std::map<std::string, std::string>& values);

    // The built-in avatar an "AvatarIndex" value names among `avatarCount`, or nothing for anything that is
    // not a whole number below the count ("fb", "-1", "7x", a number too large).
    static std::optional<std::size_t> ParseBuiltInAvatarIndex(std::string_view avatarIndex,
                                                              std::size_t avatarCount);
    // The built-in avatar an "AvatarIndex" value shows: the one it names, else the first one (0).
    static std::size_t BuiltInAvatarIndex(std::string_view avatarIndex, std::size_t avatarCount);
    // Takes the values a wallet operation of the server answered into the local copy, adding the keys it
    // lacks; nothing is written back (the server keeps them already).
    void ApplyServerValues(const std::map<std::string, std::string>& values);

    // The values of a new account.
    static std::map<std::string, std::string> InitialUserData(bool fb);

    // Whether a pack list ("Chats" or "Emoji") holds pack `pack`.
    static bool OwnsPack(std::string_view packList, int pack);
    // The list after buying pack `pack`.
    static std::string AppendPack(std::string_view packList, int pack);

  private:
    std::optional<std::string> Value(std::string_view key) const;
    int ReadInt(std::string_view key, int missing) const;
    // Screens read the counts several times a second: a value that does not parse is logged once.
    void ReportNotANumber(std::string_view key, const std::string& text) const;
    void ApplyLocalIdentity() const;

    // "key=value" of each bad value already logged.
    mutable std::set<std::string> reportedBadValues_;
};

}  // namespace tiravel
