/*
 * Offers the entry points of the menu screen and a shared set of object paths for reaching its
 * parts. Nothing here holds state: the class has static constants and two static functions, so no
 * instance is needed. Register works with the scene manager and Build with the engine. Code
 * resolves a path from the canvas object, as the shop code does with b.canvas().Find(...), so a
 * string here and the name its object is created with must change together.
 */
#pragma once

#include <string_view>

#include "core/SceneNames.h"
#include "menus/LegalPages.h"

namespace tiravel {

// References alone need no more than a declaration. LegalPages needs its full definition because
// `{}` below creates one as a default argument.
class Engine;
class SceneManager;

// The menu scene: the main menu with the player's avatar, name and coins, the entries for online play,
// private tables, the computer and friends, the wheel, the shop and the settings; the table screen, the
// game configuration, the private-code dialog, settings, profile, name change, friends, and the exit,
// rate and not-enough-coins windows.
class MenuScene {
  public:
    static constexpr std::string_view kName = SceneNames::MenuScene;
    // The screen's root object, and the paths of its parts under it.
    static constexpr std::string_view kCanvas = "MenuCanvas";
    // The canvas's own name is left out of the paths. Use the full path, because last names
    // repeat: MainMenu/Friends is a button and Friends a window, and both Profile/Panel and
    // ChangeName/Panel have a Name.
    static constexpr std::string_view kAvatarButton = "TopBar/Avatar";
    static constexpr std::string_view kPlayerName = "TopBar/PlayerName";
    static constexpr std::string_view kEditNameButton = "TopBar/EditName";
    static constexpr std::string_view kCoinsLabel = "TopBar/Coins/Amount";
    static constexpr std::string_view kSettingsButton = "TopBar/Settings";
    static constexpr std::string_view kMainMenu = "MainMenu";
    static constexpr std::string_view kPlayOnlineButton = "MainMenu/PlayOnline";
    static constexpr std::string_view kReturnToMatchButton = "MainMenu/ReturnToMatch";
    static constexpr std::string_view kPrivateTableButton = "MainMenu/PrivateTable";
    static constexpr std::string_view kVsComputerButton = "MainMenu/VsComputer";
    static constexpr std::string_view kFriendsButton = "MainMenu/Friends";
    // ShopScreens looks up this path and kShopButton once each window is built, and attaches the
    // handler that opens it. On a null result the window still exists but gets no such handler, so
    // the tiles must be on the canvas before those builders run.
    static constexpr std::string_view kWheelButton = "MainMenu/Wheel";
    static constexpr std::string_view kShopButton = "MainMenu/Shop";
    static constexpr std::string_view kFreeCoinsButton = "MainMenu/FreeCoins";
    static constexpr std::string_view kLinkButton = "MainMenu/LinkAccount";
    static constexpr std::string_view kNotice = "Notice/Text";
    static constexpr std::string_view kVideoOffer = "VideoOffer";
    static constexpr std::string_view kVideoOfferText = "VideoOffer/Panel/Text";
    static constexpr std::string_view kVideoOfferWatch = "VideoOffer/Panel/Watch";

    // In the window groups from here on, the first constant names the window's root and the longer
    // ones repeat it as plain text. Renaming a root therefore means editing each path that begins
    // with it.
    static constexpr std::string_view kTables = "Tables";
    static constexpr std::string_view kTwoPlayerTables = "Tables/Panel/TwoPlayers";
    static constexpr std::string_view kFourPlayerTables = "Tables/Panel/FourPlayers";
    static constexpr std::string_view kBeginnerTable = "Tables/Panel/Beginner";
    static constexpr std::string_view kMillTable = "Tables/Panel/TheMill";
    static constexpr std::string_view kTablesBack = "Tables/Panel/Back";

    static constexpr std::string_view kConfiguration = "GameConfiguration";
    static constexpr std::string_view kConfigurationTitle = "GameConfiguration/Panel/Title";
    static constexpr std::string_view kClassicToggle = "GameConfiguration/Panel/Modes/Classic";
    static constexpr std::string_view kQuickToggle = "GameConfiguration/Panel/Modes/Quick";
    static constexpr std::string_view kMasterToggle = "GameConfiguration/Panel/Modes/Master";
    static constexpr std::string_view kStakeMinus = "GameConfiguration/Panel/Stake/Minus";
    static constexpr std::string_view kStakePlus = "GameConfiguration/Panel/Stake/Plus";
    static constexpr std::string_view kStakeValue = "GameConfiguration/Panel/Stake/Value";
    // The offline stake has a text of its own: Stake occurs both directly under Panel and under
    // OfflineOptions, and writing to one does not change the other.
    static constexpr std::string_view kOfflineStake = "GameConfiguration/Panel/OfflineOptions/Stake/Value";
    static constexpr std::string_view kOfflineTwo = "GameConfiguration/Panel/OfflineOptions/TwoPlayers";
    static constexpr std::string_view kOfflineFour = "GameConfiguration/Panel/OfflineOptions/FourPlayers";
    static constexpr std::string_view kOnlinePlay = "GameConfiguration/Panel/Play";
    static constexpr std::string_view kOfflinePlay = "GameConfiguration/Panel/PlayOffline";
    static constexpr std::string_view kPassAndPlayButton =
        "GameConfiguration/Panel/OfflineOptions/PassAndPlay";
    static constexpr std::string_view kEnterCode = "GameConfiguration/Panel/EnterCode";
    static constexpr std::string_view kConfigurationClose = "GameConfiguration/Panel/Close";

    static constexpr std::string_view kCodeDialog = "CodeDialog";
    static constexpr std::string_view kCodeField = "CodeDialog/Panel/Code";
    static constexpr std::string_view kCodeJoin = "CodeDialog/Panel/Join";
    static constexpr std::string_view kCodeHint = "CodeDialog/Panel/TooShort";
    static constexpr std::string_view kCodeFailed = "CodeDialog/Panel/Failed";

    static constexpr std::string_view kNotEnoughCoins = "NotEnoughCoins";
    static constexpr std::string_view kNotEnoughCoinsOk = "NotEnoughCoins/Panel/Ok";

    static constexpr std::string_view kSettings = "SettingsWindow";
    static constexpr std::string_view kSoundToggle = "SettingsWindow/Panel/Sound";
    static constexpr std::string_view kVibrationToggle = "SettingsWindow/Panel/Vibration";
    static constexpr std::string_view kNotificationsToggle = "SettingsWindow/Panel/Notifications";
    static constexpr std::string_view kFriendRequestsToggle = "SettingsWindow/Panel/FriendRequests";
    static constexpr std::string_view kRoomInvitationsToggle = "SettingsWindow/Panel/RoomInvitations";
    // The digit is part of the object's name, with 0 for English and 1 for French. If the buttons
    // were numbered in another order, these constants would name the wrong language.
    static constexpr std::string_view kEnglishButton = "SettingsWindow/Panel/Languages/Lang0";
    static constexpr std::string_view kFrenchButton = "SettingsWindow/Panel/Languages/Lang1";
    static constexpr std::string_view kSettingsClose = "SettingsWindow/Panel/Close";

    static constexpr std::string_view kProfile = "Profile";
    static constexpr std::string_view kProfileGrid = "Profile/Panel/Grid";
    static constexpr std::string_view kProfileName = "Profile/Panel/Name";
    static constexpr std::string_view kProfileSave = "Profile/Panel/Save";

    static constexpr std::string_view kChangeName = "ChangeName";
    static constexpr std::string_view kChangeNameField = "ChangeName/Panel/Name";
    static constexpr std::string_view kChangeNameSave = "ChangeName/Panel/Save";
    static constexpr std::string_view kChangeNameTooShort = "ChangeName/Panel/TooShort";

    static constexpr std::string_view kFriends = "Friends";
    static constexpr std::string_view kFriendsList = "Friends/Panel/List";
    static constexpr std::string_view kFriendsFilter = "Friends/Panel/Filter";
    static constexpr std::string_view kFriendsClose = "Friends/Panel/Close";
    static constexpr std::string_view kFriendsMessage = "Friends/Panel/Message";

    static constexpr std::string_view kExitWindow = "ExitWindow";
    static constexpr std::string_view kExitConfirm = "ExitWindow/Panel/Confirm";
    static constexpr std::string_view kRateWindow = "RateWindow";

    static constexpr std::string_view kTermsButton = "SettingsWindow/Panel/Terms";
    static constexpr std::string_view kPrivacyButton = "SettingsWindow/Panel/Privacy";

    // The settings window's terms and privacy buttons open `legalPages`.
    static void Register(SceneManager& scenes, const LegalPages& legalPages = {});
    // The default argument is a temporary that dies at the end of the calling expression. A
    // handler that runs on a later click therefore needs its own copy of the pages, not a
    // reference to this parameter; the same holds for Register.
    static void Build(Engine& engine, const LegalPages& legalPages = {});
};

}  // namespace tiravel
