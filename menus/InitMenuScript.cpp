/*
 * Runs the main menu. On start it fills the labels from GameManager and the settings, hands the
 * menu's elements to GameManager, and from then on compares the coin balance with the label every
 * frame. A button's action opens a window, writes a choice such as type, table or stake into
 * GameManager before the next step reads it, or passes on to BackendManager or the callbacks in
 * social. Where a callback or the backend is not there, most actions end in a notice or a log line
 * and change nothing. Answers from the backend come back through a handle that is tested first.
 */
#include "menus/InitMenuScript.h"

#include <utility>

#include "core/GameManager.h"
#include "core/SceneNames.h"
#include "core/Settings.h"
#include "core/StaticStrings.h"
#include "menus/AdManager.h"
#include "menus/DGameManager.h"
#include "menus/Language.h"
#include "menus/MenuWindow.h"
#include "menus/PlayerNames.h"
#include "menus/PriceText.h"
#include "online/BackendManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/TextFields.h"
#include "platform/UiHelpers.h"
#include "platform/services/GameBackend.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/RealtimeClient.h"
#include "platform/services/UrlOpener.h"

namespace tiravel {
namespace {

// Counted from the latest notice, because ShowNotice restarts the timer.
constexpr double kNoticeSeconds = 3.0;
// The notice's centre in the reference layout: above the banner strip, or over the top bar.
constexpr float kNoticeBottomY = 745;
// The y axis grows downwards, so the negative value is the upper place.
constexpr float kNoticeTopY = -865;
// The rate prompt comes back every eighth match.
constexpr int kRatePromptEvery = 8;

// A handle that resolves to null is passed over, so a scene may leave a window unset.
void OpenWindow(const Handle<GameObject>& object) {
    if (GameObject* target = object.Get()) {
        MenuWindow::OpenOrShow(*target);
    }
}

void CloseWindow(const Handle<GameObject>& object) {
    if (GameObject* target = object.Get()) {
        MenuWindow::CloseOrHide(*target);
    }
}

// Writes only on a difference, so repeated calls with the same text leave the label untouched.
void SetLabel(const Handle<Text>& label, const std::string& text) {
    if (Text* shown = label.Get(); shown != nullptr && shown->text != text) {
        shown->text = text;
    }
}

}  // namespace

// Set in Awake alone, so this is the menu that woke last, or null when the handle resolves to
// nothing.
InitMenuScript* InitMenuScript::Current() {
    return current_.Get();
}

// Publishes the object twice: as the concrete menu for Current, and as an IMenuScreen in
// GameManager, through which code that does not know this class can tell the player something.
void InitMenuScript::Awake() {
    current_ = this;
    GameManager::Instance().menuScreen = Handle<IMenuScreen>(this, *this);
}

std::string InitMenuScript::TextOf(std::string_view key) const {
    return Language::Tr(key);
}

// Button and pawns get opposite states, so a call with false also brings the title's pawns back.
void InitMenuScript::OfferReturnToMatch(bool offered) {
    ui::Show(returnToMatchButton, offered);
    // The offer takes the place of the title's row of pawns.
    if (GameObject* pawns = gameTitle ? gameTitle->Find("Pawns") : nullptr) {
        pawns->SetActive(!offered);
    }
}

void InitMenuScript::ReturnToMatch() {
    if (BackendManager* backend = GameManager::Instance().backendManager.Get()) {
        backend->ReturnToMatch();
    }
}

// Shows GameManager's data as it stands at this moment. Of these values Update follows just the
// coins; a new name reaches its label through ShowRenamed.
void InitMenuScript::Start() {
    LogTotals();
    // The stored number is a mute flag: 0 or a missing key means sound on, any other value sets
    // the master volume to 0.
    const bool soundOff = engine().settings().GetInt(StaticStrings::SoundsKey, 0) != 0;
    engine().audio().SetMasterVolume(soundOff ? 0.0f : 1.0f);
    // Both rewards read alike, grouped as the shop writes coins: "+15 000" beside "+250".
    SetLabel(FacebookLinkReward, "+" + PriceText(StaticStrings::CoinsForLinkToFacebook));
    if (!StaticStrings::isFourPlayerModeEnabled) {
        ui::Show(FourPlayerMenuButton, false);
    }
    SetLabel(videoRewardText, "+" + PriceText(StaticStrings::rewardForVideoAd));
    SetLabel(playerName, GameManager::Instance().nameMy);
    if (engine().settings().GetString(SettingsKeys::LoggedType) == "Facebook") {
        ui::Show(FacebookLinkButton, false);
    }
    // With an empty avatarMy the picture keeps the sprite the scene gave it.
    if (Image* avatar = playerAvatar.Get(); avatar != nullptr && !GameManager::Instance().avatarMy.empty()) {
        avatar->sprite = GameManager::Instance().avatarMy;
    }
    // Must come before the stake check below, since ShowNotEnoughCoins takes its dialog from
    // GameManager.
    RegisterInGameManager();
    if (StaticStrings::hideCoinsTabInShop) {
        ui::Show(coinsTab, false);
    }
    // The number fills the "{coins}" place in plain digits, unlike the grouped reward labels
    // above.
    SetLabel(rewardDialogText,
             Language::TrWith("videoOffer", "coins", std::to_string(StaticStrings::rewardForVideoAd)));
    if (Settings::DebugLogEnabled()) {
        Log::Info("Load ad menu");
    }
    ShowRatePromptWhenDue();
    RefreshCoins();
    // Read and cleared in one step, so a refused stake is told once and not again the next time
    // the menu opens.
    if (std::exchange(GameManager::Instance().stakeRefused, false)) {
        ShowNotEnoughCoins();
    }
    // A missing backend controller counts as no match, which hides the button and shows the pawns.
    const BackendManager* backend = GameManager::Instance().backendManager.Get();
    OfferReturnToMatch(backend != nullptr && backend->MatchToReturnTo().has_value());
}

void InitMenuScript::LogTotals() const {
    const MyPlayerData& record = GameManager::Instance().myPlayerData;
    Log::Info("Total Coins : {}", record.GetCoins());
    Log::Info("Total Immunity : {}", record.GetImmunity());
    Log::Info("Total SuperSix : {}", record.GetSuperSix());
    Log::Info("Total Ruby : {}", record.GetRuby());
}

// Overwrites what an earlier menu registered. GameManager wants game objects here, so the labels
// and the avatar are passed as the object they sit on, or as null when the scene did not set them.
void InitMenuScript::RegisterInGameManager() {
    GameManager& game = GameManager::Instance();
    game.FacebookLinkButton = FacebookLinkButton;
    game.dialog = dialog;
    game.tablesCanvas = tablesCanvas;
    // The friends window registers its FacebookFriendsMenu itself when it is made.
    game.matchPlayerObject = matchPlayer;
    game.backButtonMatchPlayers = backButtonMatchPlayers;
    game.MatchPlayersCanvas = MatchPlayersCanvas;
    game.myAvatarWidget = playerAvatar ? &playerAvatar->gameObject() : nullptr;
    game.myNameWidget = playerName ? &playerName->gameObject() : nullptr;
    game.coinsTextMenu = coinsText ? &coinsText->gameObject() : nullptr;
    game.coinsTextShop = coinsTextShop ? &coinsTextShop->gameObject() : nullptr;
    game.initMenuScript = this;
}

// With GamesPlayed at 8 and GameRated at 0 the window opens and 9 is stored, so reopening the menu
// does not prompt again until the count reaches 16. A missing count reads as 1, which is no
// multiple of 8.
void InitMenuScript::ShowRatePromptWhenDue() {
    SettingsStore& settings = engine().settings();
    const int gamesPlayed = settings.GetInt(SettingsKeys::GamesPlayed, 1);
    if (gamesPlayed % kRatePromptEvery == 0 && settings.GetInt(SettingsKeys::GameRated, 0) == 0) {
        OpenWindow(rateWindow);
        settings.SetInt(SettingsKeys::GamesPlayed, gamesPlayed + 1);
        settings.Save();
    }
}

void InitMenuScript::Update() {
    RefreshCoins();
}

// shownCoins_ is the balance last written, so the text is built only when the number changes. It
// starts at -1, which makes the first call write even a balance of 0.
void InitMenuScript::RefreshCoins() {
    const int coins = GameManager::Instance().myPlayerData.GetCoins();
    if (coins != shownCoins_) {
        shownCoins_ = coins;
        SetLabel(coinsText, BalanceText(coins));
    }
}

// Index 0 is offline, 1 two players, 2 four players and 3 private. Any other index keeps the
// former type, yet the window still opens. The type is set first because the screen arranges
// itself by it.
void InitMenuScript::ShowGameConfiguration(int index) {
    constexpr MyGameType kTypes[] = {MyGameType::Offline, MyGameType::TwoPlayer, MyGameType::FourPlayer,
                                     MyGameType::Private};
    if (index >= 0 && index < static_cast<int>(std::size(kTypes))) {
        GameManager::Instance().type = kTypes[index];
    }
    OpenWindow(GameConfigurationScreen);
}

// Numbered differently from ShowGameConfiguration: 0 is two players and 1 is four. Any other index
// is logged and changes nothing.
void InitMenuScript::SetNoOfPlayers(int index) {
    Log::Info("NUmber of players set : {}", index);
    if (index == 0) {
        GameManager::Instance().type = MyGameType::TwoPlayer;
    } else if (index == 1) {
        GameManager::Instance().type = MyGameType::FourPlayer;
    }
}

void InitMenuScript::startQuickGame() {
    StartRandomGame();
}

// Stake and table go into GameManager first, because StartRandomGame takes no arguments. They stay
// set even when only the notice appears.
void InitMenuScript::startQuickGameTableNumer(int tableNumer, int fee) {
    GameManager& game = GameManager::Instance();
    game.payoutCoins = fee;
    game.tableNumber = tableNumer;
    StartRandomGame();
}

// Calling an empty std::function throws, hence the test before the call.
void InitMenuScript::StartRandomGame() {
    if (!social.startRandomGame) {
        ShowNotice(Language::Tr("onlineSoon"));
        return;
    }
    social.startRandomGame();
}

void InitMenuScript::playOffline() {
    StartOfflineMatch();
}

// The backend is checked before any field is written, so a start that fails leaves mode, ownership
// and stake as they were. The fields must be in place before PlayofflineMode, which is given no
// arguments.
void InitMenuScript::StartOfflineMatch() {
    GameManager& game = GameManager::Instance();
    BackendManager* backend = game.backendManager.Get();
    if (backend == nullptr) {
        Log::Warn("No offline game: the backend controller is gone");
        return;
    }
    game.offlineMode = true;
    game.roomOwner = true;
    game.payoutCoins = StaticStrings::bidValues.front();
    backend->PlayofflineMode();
}

// A plain game clears inviteFriendActivated, while a challenge keeps the value it already had. The
// state of offlineMode decides whether TheMillButton shows, so it has to be set before this call.
void InitMenuScript::showSelectTableScene(bool challengeFriend) {
    GameManager& game = GameManager::Instance();
    if (!challengeFriend) {
        game.inviteFriendActivated = false;
    }
    ui::Show(TheMillButton, !game.offlineMode);
    ui::Show(menuCanvas, false);
    ui::Show(gameTitle, false);
    OpenWindow(tablesCanvas);
}

// Leaving the table choice also leaves offline play. TheMillButton needs no reset, as
// showSelectTableScene sets it at each opening.
void InitMenuScript::backToMenuFromTableSelect() {
    GameManager::Instance().offlineMode = false;
    CloseWindow(tablesCanvas);
    ui::Show(menuCanvas, true);
    ui::Show(gameTitle, true);
}

// Takes the number from the text of a label found by name, hidden or not. A missing label or a
// text that is no int keeps the former tableNumber.
void InitMenuScript::setTableNumber() {
    GameObject* object = Settings::FindIncludingHidden(engine(), "TextTableNumber");
    const Text* label = object ? object->GetComponent<Text>() : nullptr;
    if (label == nullptr) {
        return;
    }
    if (const auto number = ParseNumber<int>(label->text)) {
        GameManager::Instance().tableNumber = *number;
    }
}

void InitMenuScript::showFacebookFriends() {
    if (!social.showFriends) {
        ShowNotice(Language::Tr("comingSoon"));
        return;
    }
    social.showFriends();
}

void InitMenuScript::LinkToFacebook() {
    if (!social.linkAccount) {
        ShowNotice(Language::Tr("comingSoon"));
        return;
    }
    social.linkAccount();
}

// Puts the current name in the field and hides the message of an earlier refused try.
void InitMenuScript::showChangeDialog() {
    if (InputField* field = inputNewName.Get()) {
        field->SetText(GameManager::Instance().nameMy);
    }
    ui::Show(tooShortText, false);
    OpenWindow(changeDialog);
}

// Only the cleaned name is checked here. The window closes whatever the backend answers; a refusal
// then shows as a notice from RenameTo.
void InitMenuScript::changeUserName() {
    Log::Info("Change Nickname");
    // A name is only ever a name: no typed text grants anything, and an empty or all-blank one is refused.
    const std::string name = PlayerNames::Clean(inputNewName ? inputNewName->text() : std::string());
    if (name.empty()) {
        ui::Show(tooShortText, true);
        return;
    }
    RenameTo(name);
    CloseWindow(changeDialog);
}

// Two chained requests: the user data is written only once the display name was accepted. Label,
// settings and GameManager change in ShowRenamed after both succeeded, so a refusal at either step
// keeps the old name on the screen.
void InitMenuScript::RenameTo(const std::string& name) {
    IGameBackend* backend = engine().services().backend;
    if (backend == nullptr) {
        ShowNotice(Language::Tr("nameRefused"));
        return;
    }
    // An answer may come after the menu is gone. The handle then gives null, where a captured this
    // would dangle.
    Handle<InitMenuScript> self(this);
    const auto refused = [self] {
        if (InitMenuScript* menu = self.Get()) {
            menu->ShowNotice(Language::Tr("nameRefused"));
        }
    };
    // The backend's display name stays the player id; the name players see lives in the user data.
    backend->UpdateDisplayName(
        BackendManager::BackendId,
        [self, name, backend, refused] {
            backend->UpdateUserData(
                {{std::string(MyPlayerData::PlayerName), name}}, UserDataVisibility::Public,
                [self, name] {
                    if (InitMenuScript* menu = self.Get()) {
                        menu->ShowRenamed(name);
                    }
                },
                [refused](const BackendError& error) {
                    Log::Warn("Data updated error {}", error.message);
                    refused();
                });
        },
        [refused](const BackendError& error) {
            Log::Warn("Title Display name updated error: {}", error.errorName);
            refused();
        });
}

void InitMenuScript::ShowRenamed(const std::string& name) {
    engine().settings().SetString(SettingsKeys::GuestPlayerName, name);
    engine().settings().Save();
    GameManager::Instance().nameMy = name;
    SetLabel(playerName, name);
}

// The scene check precedes all teardown, so a build without the sign-in scene loses nothing.
// DeleteAll empties the whole settings store, including sound, language and the rating flag. The
// sign-in scene is requested last, after the former player's data is cleared.
void InitMenuScript::switchUser() {
    GameManager& game = GameManager::Instance();
    if (!engine().scenes().IsRegistered(SceneNames::LoginSplash)) {
        Log::Warn("No sign-in screen in this build: the user stays signed in");
        return;
    }
    if (BackendManager* backend = game.backendManager.Get()) {
        engine().Destroy(&backend->gameObject());
    }
    if (social.destroyAccountObjects) {
        social.destroyAccountObjects();
    }
    game.avatarMy = {};
    if (IRealtimeClient* realtime = engine().services().realtime) {
        realtime->Disconnect();
    }
    engine().settings().DeleteAll();
    engine().settings().Save();
    game.resetAllData();
    // The reminders were the previous player's: none of them may pop up for the next one.
    if (ILocalNotifications* notifications = engine().services().notifications) {
        notifications->CancelAll();
    }
    engine().scenes().LoadScene(SceneNames::LoginSplash);
}

// The flag is saved before the page opens, so it holds even if the player does not come back. It
// stops ShowRatePromptWhenDue for as long as the settings are kept, whether or not a rating was
// given.
void InitMenuScript::QuitApp() {
    engine().settings().SetInt(SettingsKeys::GameRated, 1);
    engine().settings().Save();
    if (IUrlOpener* opener = engine().services().urlOpener) {
        // A web address: the platform opener takes no other.
        opener->OpenUrl(StaticStrings::StorePageAddress());
    }
    CloseWindow(rateWindow);
}

void InitMenuScript::ExitGame() {
    if (DGameManager* owner = DGameManager::instance()) {
        owner->ExitGame();
    }
}

void InitMenuScript::ShowRewardedAd() {
    if (AdManager* adverts = AdManager::Of(engine())) {
        adverts->ShowRewardBaseVideo();
    }
}

// May be called while an earlier notice still stands: text and place are replaced and the pending
// hide is cancelled. Without the cancel, a notice shown 2 seconds after another would vanish after
// 1 second instead of 3.
void InitMenuScript::ShowNotice(const std::string& text, NoticePlace place) {
    SetLabel(noticeText, text);
    if (GameObject* shown = notice.Get()) {
        shown->SetAsLastSibling();
        shown->transform().anchoredPosition.y = place == NoticePlace::Top ? kNoticeTopY : kNoticeBottomY;
    }
    ui::Show(notice, true);
    CancelInvoke("HideNotice");
    Invoke("HideNotice", kNoticeSeconds, [this] { ui::Show(notice, false); });
}

// Static, so it works from GameManager's dialog and needs no menu object. If "Panel/Text" is not
// found, the dialog opens with the text it already has.
void InitMenuScript::ShowNotEnoughCoins(CoinsFor what) {
    GameObject* dialog = GameManager::Instance().dialog.Get();
    if (GameObject* text = dialog ? dialog->Find("Panel/Text") : nullptr) {
        const char* key = what == CoinsFor::Pack   ? "notEnoughPack"
                          : what == CoinsFor::Spin ? "notEnoughSpin"
                                                   : "notEnoughText";
        ui::SetLabel(text, Language::Tr(key));
    }
    OpenWindow(GameManager::Instance().dialog);
}

}  // namespace tiravel
