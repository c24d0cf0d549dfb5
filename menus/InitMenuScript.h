#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "online/AccountScreens.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/Object.h"
#include "platform/Text.h"

namespace tiravel {

// What the menu starts in the social layer, which it cannot reach itself: the scene fills these in from
// the run's FacebookManager and friends window. An entry left empty is not available in this build, and
// the menu says so to the player instead of pretending.
struct SocialActions {
    // FacebookManager.startRandomGame: the matchmaking screen and the search of a room.
    std::function<void()> startRandomGame;
    // FacebookManager.FBLinkAccount.
    std::function<void()> linkAccount;
    // Loads the backend friends list and opens the friends window.
    std::function<void()> showFriends;
    // FacebookManager.destroy and the connection-lost controller's destroy, when the user switches account.
    std::function<void()> destroyAccountObjects;
};

// The main menu of "MenuScene": the player's name, avatar and coins, the registration of the menu's
// elements in GameManager, and the actions behind the menu's buttons.
class InitMenuScript : public Behaviour, public IMenuScreen {
  public:
    Handle<GameObject> rateWindow;
    Handle<Text> FacebookLinkReward;
    Handle<Text> rewardDialogText;
    Handle<GameObject> FacebookLinkButton;
    Handle<Text> playerName;
    Handle<Text> videoRewardText;
    Handle<Image> playerAvatar;
    Handle<GameObject> fbFriendsMenu;
    Handle<GameObject> matchPlayer;
    Handle<GameObject> backButtonMatchPlayers;
    Handle<GameObject> MatchPlayersCanvas;
    Handle<GameObject> menuCanvas;
    Handle<GameObject> tablesCanvas;
    Handle<GameObject> gameTitle;
    Handle<GameObject> changeDialog;
    Handle<InputField> inputNewName;
    Handle<GameObject> tooShortText;
    Handle<Text> coinsText;
    Handle<Text> coinsTextShop;
    Handle<GameObject> coinsTab;
    Handle<GameObject> TheMillButton;
    Handle<GameObject> dialog;
    Handle<GameObject> GameConfigurationScreen;
    Handle<GameObject> FourPlayerMenuButton;
    Handle<GameObject> ExitWindow;
    // A short message over the menu (what could not be done, and why).
    Handle<GameObject> notice;
    Handle<Text> noticeText;
    // "Return to your match": shown while the player holds a seat in a running match.
    Handle<GameObject> returnToMatchButton;

    SocialActions social;

    // The menu of the running scene, or nullptr.
    static InitMenuScript* Current();

    void ShowGameConfiguration(int index);
    void SetNoOfPlayers(int index);
    void startQuickGame();
    void startQuickGameTableNumer(int tableNumer, int fee);
    void playOffline();
    void showSelectTableScene(bool challengeFriend);
    void backToMenuFromTableSelect();
    void setTableNumber();
    void showFacebookFriends();
    void LinkToFacebook();
    void showChangeDialog();
    void changeUserName();
    void switchUser();
    // The rate action, despite its name.
    void QuitApp();
    void ExitGame();
    // A rewarded video through the advert manager; the wallet pays it once it played to its end.
    void ShowRewardedAd();

    // FacebookManager.startRandomGame through the scene's wiring; a notice when it is not available.
    void StartRandomGame();
    // Where a notice shows: above the banner strip, or over the top bar, clear of an open window's buttons.
    enum class NoticePlace { Bottom, Top };
    // A notice over the menu, and over any window open, for a few seconds.
    void ShowNotice(const std::string& text, NoticePlace place = NoticePlace::Bottom);
    // Shows the not-enough-coins dialog (GameManager.dialog).
    // What the coins were too few for: the dialog says so.
    enum class CoinsFor { Table, Pack, Spin };
    static void ShowNotEnoughCoins(CoinsFor what = CoinsFor::Table);

    // What the backend tells the player on the menu.
    std::string TextOf(std::string_view key) const override;
    void TellPlayer(const std::string& text) override { ShowNotice(text); }
    void TellNotEnoughCoins() override { ShowNotEnoughCoins(); }
    void OfferReturnToMatch(bool offered) override;
    // Takes the player back into his running match.
    void ReturnToMatch();
    // An offline match against the computer, always staked at the first stake: BackendManager seats the
    // computer players and loads the board.
    static void StartOfflineMatch();

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    void LogTotals() const;
    void RegisterInGameManager();
    void ShowRatePromptWhenDue();
    void RenameTo(const std::string& name);
    void ShowRenamed(const std::string& name);
    void RefreshCoins();

    int shownCoins_ = -1;
    static inline Handle<InitMenuScript> current_;
};

}  // namespace tiravel
