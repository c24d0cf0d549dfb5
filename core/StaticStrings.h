#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tiravel {

// Every fixed value of the game that no scene draws: identifiers, service settings, economy amounts,
// stakes, texts, chat phrases and the names of the local settings keys. Read-only.
struct StaticStrings {
    // Identifiers and service settings. The service settings come from the build's configuration.
    static const std::string AndroidPackageName;
    // The app's page in the store, which shared links and the rating prompt open.
    static std::string StorePageAddress();
    static const std::string ITunesAppID;
    static const std::string BackendTitleID;
    static const std::string RealtimeAppID;
    static const std::string ChatAppID;
    static const std::string adUnitAndroidID;
    static const std::string adUnitIOSID;

    // Numbers.
    static constexpr float WaitTimeUntilStartWithBots = 5.0f;
    static constexpr int initCoinsCountGuest = 2000;
    static constexpr int initCoinsCountFacebook = 20000;
    static constexpr int CoinsForLinkToFacebook = 15000;
    static constexpr int rewardForVideoAd = 250;
    static constexpr int rewardCoinsForFriendInvite = 250;
    static constexpr int rewardCoinsForShareViaFacebook = 50;
    static constexpr bool hideCoinsTabInShop = false;
    static constexpr bool isFourPlayerModeEnabled = true;
    static constexpr float realtimeDisconnectTimeout = 0.2f;
    static constexpr float realtimeDisconnectTimeoutLong = 300.0f;

    // Texts shown to the player or sent to other players.
    static const std::string notificationTitle;
    static const std::string notificationMessage;
    static const std::string facebookShareLinkTitle;
    static const std::string SharePrivateLinkMessage;
    static const std::string SharePrivateLinkMessage2;
    static const std::string ShareScreenShotText;
    static const std::string facebookInviteMessage;
    static const std::string waitingForOpponent;
    // The hidden player name that grants coins; empty when the build has none.
    static const std::string addCoinsHackString;

    // Stakes.
    static constexpr std::array<int, 8> bidValues{500, 2000, 10000, 50000, 250000, 1000000, 2000000, 5000000};
    static const std::array<std::string, 8> bidValuesStrings;

    // Chat phrases: the free ones, then the six packs of the chat shop with names and prices.
    static const std::array<std::string, 18> chatMessages;
    static const std::array<std::string, 6> chatNames;
    static constexpr std::array<int, 6> chatPrices{1000, 5000, 10000, 50000, 100000, 250000};
    static const std::array<std::array<std::string, 6>, 6> chatMessagesExtended;
    static constexpr std::array<int, 5> emojisPrices{1000, 5000, 10000, 50000, 100000};

    // Names of the local settings keys.
    static constexpr std::string_view SoundsKey = "EnableSounds";
    static constexpr std::string_view VibrationsKey = "EnableVibrations";
    static constexpr std::string_view NotificationsKey = "EnableNotifications";
    static constexpr std::string_view FriendsRequestesKey = "EnableFriendsRequestes";
    static constexpr std::string_view PrivateRoomKey = "EnablePrivateRoomRequestes";
    static constexpr std::string_view PrefsPlayerRemovedAds = "UserRemovedAds";
};

// The other keys of the local settings store, which have no member of their own.
namespace SettingsKeys {
inline constexpr std::string_view ShowAd = "showad";
inline constexpr std::string_view ProductionApp = "productionapp";
inline constexpr std::string_view Language = "lang";
inline constexpr std::string_view GameRated = "GameRated";
inline constexpr std::string_view GamesPlayed = "GamesPlayed";
inline constexpr std::string_view GuestPlayerName = "GuestPlayerName";
inline constexpr std::string_view LastFreeTurnTimeTicks = "LastFreeTurnTimeTicks";
inline constexpr std::string_view LoggedType = "LoggedType";
inline constexpr std::string_view UniqueIdentifier = "unique_identifier";
inline constexpr std::string_view EmailAccount = "email_account";
}  // namespace SettingsKeys

}  // namespace tiravel
