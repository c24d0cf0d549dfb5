/*
 * Builds the menu screen in code: one canvas that carries the language, the menu script and the
 * ads, with the main page and its windows placed under it. The build functions create objects
 * through a shared Builder, hand references to them to the menu script or to a window's own
 * controller, and hook clicks to methods there, so the work after a tap happens in those
 * controllers. The order of the calls in MenuScene::Build counts, because several functions look
 * up by name what an earlier one created or read fields it filled. Register ties the build to the
 * scene's name, so it runs when the scene manager asks for it.
 */
#include "scenes/MenuScene.h"

#include <array>
#include <string>

#include "core/GameManager.h"
#include "core/Settings.h"
#include "core/StaticStrings.h"
#include "match/ConnectionLostController.h"
#include "menus/AdManager.h"
#include "menus/DGameManager.h"
#include "menus/EditProfileController.h"
#include "menus/EnterPrivateCodeDialogController.h"
#include "menus/FortuneWheelManager.h"
#include "menus/GameConfigrationController.h"
#include "menus/InitMenuScript.h"
#include "menus/Language.h"
#include "menus/MenuEffects.h"
#include "menus/MenuWindow.h"
#include "menus/PassAndPlayChooser.h"
#include "menus/PlayerNames.h"
#include "menus/SelectedTabluButtonClicked.h"
#include "menus/SettingsWindowController.h"
#include "menus/StorePurchaseController.h"
#include "online/BackendManager.h"
#include "platform/ArtNames.h"
#include "platform/Engine.h"
#include "platform/UiHelpers.h"
#include "platform/Widgets.h"
#include "platform/services/RealtimeClient.h"
#include "platform/services/UrlOpener.h"
#include "scenes/ChallengeDialog.h"
#include "scenes/GameScene.h"
#include "scenes/MatchmakingScreen.h"
#include "scenes/MenuBuilder.h"
#include "scenes/ShopScreens.h"
#include "social/FacebookFriendsMenu.h"
#include "social/FacebookManager.h"

namespace tiravel {
namespace {

using namespace menuui;
using ui::AddImage;
using ui::Place;

constexpr const char* kVersion = "1.4";

// Positions are offsets from the parent's centre, with y growing downwards: the bar is 180 high
// around y -870, so it reaches from -960 to -780. This has to run before the settings, profile and
// change-name windows, which look up its buttons, and the profile also copies playerName and
// playerAvatar from the menu script.
void BuildTopBar(Builder& b, InitMenuScript& menu) {
    GameObject& bar = Place(b.canvas().CreateChild("TopBar"), {0, -870}, {1080, 180});
    AddImage(bar, Sprite{}, kBar);
    GameObject& avatar = Place(bar.CreateChild("Avatar"), {-440, 0}, {150, 150});
    AddImage(avatar, art::Circle(), art::kAccent);
    GameObject& picture = AddPicture(avatar, "Picture", art::Avatar(0), Color::White(), {0, 0}, {134, 134});
    avatar.AddComponent<Button>();
    // The script gets the inner picture, not the tinted circle behind it, so a new avatar leaves
    // the ring alone. The ring is what the 134 wide picture leaves free of the 150 wide circle, 8
    // on each side.
    menu.playerAvatar = picture.GetComponent<Image>();

    Text& name = Builder::Plain(bar, "PlayerName", "", 46, art::kLightText, {-150, -20}, {380, 70}, true);
    name.alignment = TextAlignment::Left;
    menu.playerName = &name;
    GameObject& edit = Place(bar.CreateChild("EditName"), {-150 + 140, 40}, {64, 64});
    edit.transform().anchoredPosition = {-300, 42};
    AddImage(edit, art::Icon("pencil"), kSubtle);
    edit.AddComponent<Button>();
    Text& id = Builder::Plain(bar, "Level", "", 32, kSubtle, {-120, 42}, {260, 50});
    id.alignment = TextAlignment::Left;
    b.language().Register("coins", id);
    id.gameObject().SetActive(false);

    GameObject& coins = Place(bar.CreateChild("Coins"), {215, 0}, {330, 96});
    AddImage(coins, art::Button(), kNavy);
    AddPicture(coins, "Coin", art::Coin(), Color::White(), {-125, 0}, {84, 84});
    Text& amount = Builder::Plain(coins, "Amount", "0", 48, kGold, {30, -2}, {230, 80}, true);
    menu.coinsText = &amount;

    Builder::IconButton(bar, "Settings", "gear", {450, 0}, 120, kNavy);
}

void BuildTitle(Builder& b, InitMenuScript& menu) {
    GameObject& title = Place(b.canvas().CreateChild("GameTitle"), {0, -580}, {1000, 360});
    Builder::Plain(title, "Logo", "TIRAVEL", 150, art::kLightText, {0, -40}, {1000, 180}, true);
    GameObject& row = Place(title.CreateChild("Pawns"), {0, 110}, {600, 110});
    for (int slot = 0; slot < art::kSlotCount; ++slot) {
        // Centred for four slots: 0 to 3 give -240, -80, 80 and 240. With another slot count the
        // row would no longer be centred, and the start and the step would have to change
        // together.
        const float x = -240.0f + 160.0f * static_cast<float>(slot);
        GameObject& pawn = AddPicture(row, "Pawn", art::Pawn(slot), Color::White(), {x, 0}, {100, 100});
        pawn.AddComponent<MenuEffect>();
    }
    menu.gameTitle = &title;
}

// Makes the look and the Button but no click handler; the caller adds that with OnClick. The
// caption's child name "Label" is part of the contract, since BuildMainMenu finds the texts by it.
GameObject& Tile(Builder& b, GameObject& parent, std::string name, std::string_view labelKey,
                 std::string_view icon, Vec2 position, Color color) {
    GameObject& tile = Place(parent.CreateChild(std::move(name)), position, {470, 400});
    AddImage(tile, art::Button(), color);
    AddPicture(tile, "Icon", art::Icon(icon), Color::White(), {0, -50}, {200, 200});
    b.Label(tile, "Label", labelKey, 52, art::kLightText, {0, 120}, {430, 80}, true);
    tile.AddComponent<Button>();
    return tile;
}

// A round shortcut with a caption under it.
GameObject& Shortcut(Builder& b, GameObject& parent, std::string name, std::string_view icon,
                     std::string_view key, float x, Color color) {
    Button& button = Builder::IconButton(parent, std::move(name), icon, {x, 640}, 170, color);
    b.Label(button.gameObject(), "Caption", key, 38, art::kLightText, {0, 120}, {230, 56}, true);
    return button.gameObject();
}

void BuildMainMenu(Builder& b, InitMenuScript& menu) {
    GameObject& main = Place(b.canvas().CreateChild("MainMenu"), {0, 0}, kReferenceLayout);
    menu.menuCanvas = &main;
    Language& language = b.language();
    GameObject& online = Tile(b, main, "PlayOnline", "playOnline", "globe", {-245, -140}, kBlue);
    GameObject& privateTable = Tile(b, main, "PrivateTable", "playWithFriend", "key", {245, -140}, kPurple);
    GameObject& computer = Tile(b, main, "VsComputer", "vsComputer", "robot", {-245, 290}, kGreen);
    GameObject& friends = Tile(b, main, "Friends", "friends", "friends", {245, 290}, kRed);
    // The language component gets these three captions directly, besides the keys they were built
    // with. The results of Find are used at once, so the name must stay the one that Tile gives
    // its caption.
    language.playOnline = online.Find("Label")->GetComponent<Text>();
    language.playWithFriend = privateTable.Find("Label")->GetComponent<Text>();
    language.vsComputer = computer.Find("Label")->GetComponent<Text>();
    menu.FourPlayerMenuButton = &online;
    // ShowGameConfiguration takes a bare number for the kind of game: 0 is the computer and 3 a
    // private table here, while BuildTables passes 1 for two players and 2 for four. The friends
    // window also passes 3, so a change to the numbering has to reach all three places.
    OnClick(online, [&menu] { menu.showSelectTableScene(false); });
    OnClick(privateTable, [&menu] { menu.ShowGameConfiguration(3); });
    OnClick(computer, [&menu] { menu.ShowGameConfiguration(0); });
    OnClick(friends, [&menu] { menu.showFacebookFriends(); });
    // Over the title's row of pawns, shown only while the player has a running match to go back to.
    Button& returnToMatch =
        b.TextButton(main, "ReturnToMatch", "returnToMatch", {0, -470}, {860, 130}, art::kConfirm, 50);
    returnToMatch.onClick.AddListener([&menu] { menu.ReturnToMatch(); });
    menu.returnToMatchButton = &returnToMatch.gameObject();
    returnToMatch.gameObject().SetActive(false);

    Shortcut(b, main, "Wheel", "wheel", "wheel", -390, kNavy);
    Shortcut(b, main, "Shop", "shop", "shop", -130, kNavy);
    GameObject& video = Shortcut(b, main, "FreeCoins", "video", "freeCoins", 130, kNavy);
    GameObject& link = Shortcut(b, main, "LinkAccount", "link", "linkAccount", 390, kSocialDarkBlue);
    // The wheel and the shop open their windows (ShopScreens).
    // FREE offers the video first; its WATCH plays it (BuildVideoOffer).
    OnClick(video, [canvas = &b.canvas()] { MenuWindow::OpenOrShow(*canvas->Find(MenuScene::kVideoOffer)); });
    menu.videoRewardText = &Builder::Plain(video, "Reward", "", 34, kGold, {0, -112}, {200, 46}, true);
    menu.FacebookLinkReward = &Builder::Plain(link, "Reward", "", 34, kGold, {0, -112}, {220, 46}, true);
    menu.FacebookLinkButton = &link;
    OnClick(link, [&menu] { menu.LinkToFacebook(); });
}

// "1 Video = 250 Coins": what the free video pays, and the player's choice to watch it.
void BuildVideoOffer(Builder& b, InitMenuScript& menu) {
    // The reward line starts empty and is handed to the menu script as rewardDialogText, since the
    // amount is not known here. Both buttons capture a plain MenuWindow pointer, which works
    // because they sit inside the very window that carries that component.
    GameObject& window = b.Window(MenuScene::kVideoOffer, {900, 700}, "videoOfferTitle");
    GameObject& panel = *window.Find("Panel");
    AddPicture(panel, "Video", art::Icon("video"), kRed, {0, -120}, {140, 140});
    menu.rewardDialogText = &Builder::Plain(panel, "Text", "", 52, art::kPanelText, {0, 30}, {800, 90}, true);
    MenuWindow* menuWindow = window.GetComponent<MenuWindow>();
    b.TextButton(panel, "Watch", "videoOfferWatch", {-210, 210}, {380, 150}, art::kConfirm, 48)
        .onClick.AddListener([menuWindow, &menu] {
            // Close first, then ask for the ad, so the offer is not left standing open behind
            // whatever the ad shows.
            menuWindow->Close();
            menu.ShowRewardedAd();
        });
    b.TextButton(panel, "Cancel", "cancel", {210, 210}, {380, 150}, kGrey, 48, art::kPanelText)
        .onClick.AddListener([menuWindow] { menuWindow->Close(); });
}

void BuildNotice(Builder& b, InitMenuScript& menu) {
    // Above the banner strip at the bottom.
    GameObject& notice = Place(b.canvas().CreateChild("Notice"), {0, 745}, {980, 130});
    AddImage(notice, art::Bubble(), art::kPanel.WithAlpha(245));
    menu.noticeText = &Builder::Plain(notice, "Text", "", 38, art::kPanelText, {0, -6}, {920, 110}, true);
    menu.notice = &notice;
    notice.SetActive(false);
}

// Offers two ways into an online game: the two big buttons go on to the configuration window to
// pick mode and stake, while a quick table row already carries its number of players and its fee.
// The close button and the back action both call backToMenuFromTableSelect, so leaving the window
// takes the same path either way.
void BuildTables(Builder& b, InitMenuScript& menu) {
    GameObject& window = b.Window(MenuScene::kTables, {980, 1300}, "tablesTitle");
    window.GetComponent<MenuWindow>()->onBack = [&menu] { menu.backToMenuFromTableSelect(); };
    GameObject& panel = *window.Find("Panel");
    Button& two = b.TextButton(panel, "TwoPlayers", "twoPlayers", {-230, -370}, {420, 220}, kBlue, 54);
    Button& four = b.TextButton(panel, "FourPlayers", "fourPlayers", {230, -370}, {420, 220}, kPurple, 54);
    two.onClick.AddListener([&menu] { menu.ShowGameConfiguration(1); });
    four.onClick.AddListener([&menu] { menu.ShowGameConfiguration(2); });
    b.Label(panel, "QuickTables", "quickTables", 46, art::kPanelText, {0, -195}, {880, 70}, true);
    struct Table {
        const char* name;
        const char* key;
        int players;
        int fee;
    };
    // Each fee should also be present in StaticStrings::bidValues, because the row takes its
    // caption from there. The name is used as well: "TheMill" is looked up below to fill
    // TheMillButton, so renaming that entry means changing both.
    constexpr std::array<Table, 3> kTables{{{"Beginner", "tableBeginner", 2, 500},
                                            {"Pro", "tablePro", 4, 10000},
                                            {"TheMill", "tableMill", 2, 250000}}};
    // Rows are 150 high with a step of 175, which leaves 25 between them: the three stand at -80,
    // 95 and 270, above the close button at 505.
    float y = -80;
    for (const Table& table : kTables) {
        GameObject& row = Place(panel.CreateChild(table.name), {0, y}, {860, 150});
        AddImage(row, art::Button(), kIdle);
        b.Label(row, "Name", table.key, 46, art::kPanelText, {-200, -4}, {380, 70}, true).alignment =
            TextAlignment::Left;
        Builder::Plain(row, "Players", std::to_string(table.players) + " x", 40, kMuted, {60, -4}, {120, 60});
        AddPicture(row, "Coin", art::Coin(), Color::White(), {180, -4}, {64, 64});
        Builder::Plain(row, "Fee", StaticStrings::bidValuesStrings[0], 46, art::kPanelText, {310, -4},
                       {180, 70}, true);
        // Turns the fee into its display text by position: the caption is the string at the same
        // index as the matching value. For the first row the loop looks for 500 and takes the
        // string beside it. Without a match the caption stays at the first stake's text, although
        // the button below would still carry the table's own fee.
        for (std::size_t i = 0; i < StaticStrings::bidValues.size(); ++i) {
            if (StaticStrings::bidValues[i] == table.fee) {
                row.Find("Fee")->GetComponent<Text>()->text = StaticStrings::bidValuesStrings[i];
            }
        }
        row.AddComponent<Button>();
        auto& tableButton = row.AddComponent<SelectedTabluButtonClicked>();
        // tableNumber holds the number of players, here 2, 4 and 2, and not the position of the
        // row in the list.
        tableButton.tableNumber = table.players;
        tableButton.fee = table.fee;
        y += 175;
    }
    menu.TheMillButton = panel.Find("TheMill");
    b.TextButton(panel, "Back", "close", {0, 505}, {420, 140}, kGrey, 46, art::kPanelText)
        .onClick.AddListener([&menu] { menu.backToMenuFromTableSelect(); });
    menu.tablesCanvas = &window;
}

// Adds one row with a Toggle for each mode and appends it to configuration.Toggles in the order of
// the array, so index 0 is Classic, 1 is Quick and 2 is Master. Reordering kModes therefore
// changes which mode an index stands for. The rows stand at -160, 0 and 160 inside the 480 high
// group; the group's own place comes from LayOutConfiguration.
void BuildModeToggles(Builder& b, GameObject& panel, GameConfigrationController& configuration) {
    GameObject& modes = Place(panel.CreateChild("Modes"), {0, 0}, {880, 480});
    struct Mode {
        const char* name;
        const char* key;
        const char* info;
    };
    constexpr std::array<Mode, 3> kModes{{{"Classic", "modeClassic", "modeClassicInfo"},
                                          {"Quick", "modeQuick", "modeQuickInfo"},
                                          {"Master", "modeMaster", "modeMasterInfo"}}};
    float y = -160;
    for (const Mode& mode : kModes) {
        GameObject& row = Place(modes.CreateChild(mode.name), {0, y}, {880, 150});
        AddImage(row, art::Button(), kIdle);
        b.Label(row, "Name", mode.key, 44, art::kPanelText, {-210, -34}, {420, 60}, true).alignment =
            TextAlignment::Left;
        b.Label(row, "Info", mode.info, 30, kMuted, {-120, 30}, {600, 70}).alignment = TextAlignment::Left;
        configuration.Toggles.emplace_back(&row.AddComponent<Toggle>());
        y += 160;
    }
}

// The configuration panel from the top down: the title, the modes, the stake (or the offline choices), the
// row under it (a private table's ENTER CODE, the computer's PASS & PLAY), and PLAY at the bottom. A
// public table has no such row, and its panel is shorter by it: PLAY comes right under the stake.
constexpr Vec2 kConfigurationSize{980, 1500};
// The height the panel loses without the third row: 1500 becomes 1300.
constexpr float kConfigurationThirdRow = 200;

// Modes and stake are measured from the top edge, the lower buttons from the bottom edge, so a
// shorter panel closes the gap between the two groups. At 1500 high the stake is at y 70, ENTER
// CODE at 330 and PLAY at 560. At 1300 high they come to 170, 230 and 460, where ENTER CODE
// overlaps the stake, so it has to be hidden in the short form.
void LayOutConfiguration(GameObject& panel, bool withThirdRow) {
    const Vec2 size = kConfigurationSize - Vec2{0, withThirdRow ? 0 : kConfigurationThirdRow};
    Builder::ResizePanel(panel, size);
    const float top = -size.y / 2;
    const float bottom = size.y / 2;
    // Stake and OfflineOptions share one place, and so do Play and PlayOffline, so only one of
    // each pair should be visible at a time. All six children must exist before the first call,
    // because each result of Find is used without a null test.
    for (const auto& [child, y] :
         std::array<std::pair<const char*, float>, 6>{{{"Modes", top + 410},
                                                       {"Stake", top + 820},
                                                       {"OfflineOptions", top + 820},
                                                       {"EnterCode", bottom - 420},
                                                       {"Play", bottom - 190},
                                                       {"PlayOffline", bottom - 190}}}) {
        panel.Find(child)->transform().anchoredPosition = {0, y};
    }
}

// A match with the computer always stakes the first table stake: shown, not chosen.
void BuildOfflineStake(Builder& b, GameObject& offline) {
    // Lies outside the 200 high parent on purpose of space: it covers -152 to -92 there, just
    // above the player buttons, which begin at -75. With the parent at y 70 that is -82 to -22 in
    // the panel, clear of the modes, which end at -100.
    GameObject& line = Place(offline.CreateChild("Stake"), {0, -122}, {880, 60});
    b.Label(line, "Label", "stake", 42, kMuted, {-120, 0}, {320, 56}, true).alignment = TextAlignment::Right;
    AddPicture(line, "Coin", art::Coin(), Color::White(), {80, 0}, {56, 56});
    Builder::Plain(line, "Value", StaticStrings::bidValuesStrings.front(), 46, art::kPanelText, {200, -2},
                   {180, 60}, true)
        .alignment = TextAlignment::Left;
}

// Builds the parts for online and offline games side by side in one window and hands them to
// GameConfigrationController, which gets a reference to each part that depends on the type of
// game. Exit windows have to be built before this runs, and BuildCodeDialog after it.
void BuildConfiguration(Builder& b, InitMenuScript& menu) {
    GameObject& window = b.Window(MenuScene::kConfiguration, kConfigurationSize, "titleOnline");
    GameObject& panel = *window.Find("Panel");
    b.CloseButton(window);
    auto& configuration = window.AddComponent<GameConfigrationController>();
    configuration.TitleText = panel.Find("Title")->GetComponent<Text>();
    BuildModeToggles(b, panel, configuration);

    // The zero position is a placeholder, as it is for the other direct children of this panel:
    // LayOutConfiguration sets their real places at the end of the function.
    GameObject& stake = Place(panel.CreateChild("Stake"), {0, 0}, {880, 200});
    b.Label(stake, "Label", "stake", 42, kMuted, {0, -70}, {600, 56}, true);
    Button& minus = b.TextButton(stake, "Minus", "", {-330, 30}, {150, 130}, art::kAccent, 70);
    // The two signs read the same in every language, so they are written straight into the label
    // and not fetched by a key.
    minus.gameObject().Find("Label")->GetComponent<Text>()->text =
        "\xE2\x88\x92";  // a minus sign, as wide as the plus
    Button& plus = b.TextButton(stake, "Plus", "", {330, 30}, {150, 130}, art::kAccent, 70);
    plus.gameObject().Find("Label")->GetComponent<Text>()->text = "+";
    AddPicture(stake, "Coin", art::Coin(), Color::White(), {-110, 30}, {90, 90});
    configuration.bidText =
        &Builder::Plain(stake, "Value", "500", 70, art::kPanelText, {50, 26}, {240, 100}, true);
    configuration.MinusButton = &minus;
    configuration.PlusButton = &plus;
    configuration.stakeRow = &stake;
    // configuration is itself a reference, so capturing it by reference binds the component on the
    // window and not a local of this function. The handlers can therefore run long after the build
    // has returned.
    minus.onClick.AddListener([&configuration] { configuration.DecreaseBid(); });
    plus.onClick.AddListener([&configuration] { configuration.IncreaseBid(); });

    GameObject& offline = Place(panel.CreateChild("OfflineOptions"), {0, 0}, {880, 200});
    Button& two =
        b.TextButton(offline, "TwoPlayers", "twoPlayers", {-225, 0}, {410, 150}, kIdle, 48, art::kPanelText);
    Button& four =
        b.TextButton(offline, "FourPlayers", "fourPlayers", {225, 0}, {410, 150}, kIdle, 48, art::kPanelText);
    two.onClick.AddListener([&configuration] { configuration.OfflineTwoPlayers(); });
    four.onClick.AddListener([&configuration] { configuration.OfflineFourPlayers(); });
    configuration.offlineTwoPlayersChoice = two.gameObject().GetComponent<Image>();
    configuration.offlineFourPlayersChoice = four.gameObject().GetComponent<Image>();
    configuration.OfflineGamePlayOptions = &offline;
    BuildOfflineStake(b, offline);
    // Friends at one device: the seat chooser is a window of its own, opened from the offline choice.
    Button& together =
        b.TextButton(offline, "PassAndPlay", "localMultiplayer", {0, 235}, {600, 140}, art::kAccent, 48);
    b.language().localMultiplayer = together.gameObject().Find("Label")->GetComponent<Text>();
    PassAndPlayChooser& chooser = PassAndPlayChooser::Build(b.canvas());
    // The name is read at the tap and not while the menu is built, so a player who renamed himself
    // in between is passed on under the new name.
    together.onClick.AddListener([&chooser] { chooser.Open(GameManager::Instance().nameMy); });

    // No click handler is attached here: BuildCodeDialog finds this button later and makes it open
    // the code window. It starts hidden, and the controller gets it as privateRoomJoin to show for
    // a private table.
    Button& enterCode = b.TextButton(panel, "EnterCode", "enterCode", {0, 0}, {600, 140}, kPurple, 48);
    configuration.privateRoomJoin = &enterCode.gameObject();
    enterCode.gameObject().SetActive(false);
    Button& play = b.TextButton(panel, "Play", "play", {0, 0}, {640, 170}, art::kConfirm, 64);
    play.onClick.AddListener([&configuration] { configuration.startGame(); });
    configuration.GamePlayButton = &play.gameObject();
    // A second button with the same caption, size and place as the one above, because the two
    // start different things: startGame for online play and StartOfflineGame for the computer.
    Button& playOffline = b.TextButton(panel, "PlayOffline", "play", {0, 0}, {640, 170}, art::kConfirm, 64);
    playOffline.onClick.AddListener([&configuration] { configuration.StartOfflineGame(); });
    configuration.OfflineGamePlayButton = &playOffline.gameObject();
    // Finds the window by name, so BuildConfirmWindow must already have made it when this line
    // runs.
    configuration.ExitWIndow = b.canvas().Find(MenuScene::kExitWindow);
    // Private and offline games keep the tall panel, since ENTER CODE or PASS & PLAY fills the
    // third row; any other type gets the short one. A new game type that needs something in that
    // row has to be added to this condition.
    configuration.onShownForType = [&panel](MyGameType type) {
        LayOutConfiguration(panel, type == MyGameType::Private || type == MyGameType::Offline);
    };
    // Gives the children their first real places, so it has to follow the creation of the last of
    // them.
    LayOutConfiguration(panel, true);
    menu.GameConfigurationScreen = &window;
}

// The window for joining a private table by its code. The controller receives the field, the hint
// for a short code, the failure text, the spinner and the join button, and this function only
// wires two events to it: a change in the field and a tap on JOIN.
void BuildCodeDialog(Builder& b) {
    GameObject& window = b.Window(MenuScene::kCodeDialog, {940, 900}, "codeTitle");
    GameObject& panel = *window.Find("Panel");
    b.CloseButton(window);
    auto& dialog = window.AddComponent<EnterPrivateCodeDialogController>();
    b.Label(panel, "Hint", "codeHint", 40, kMuted, {0, -230}, {820, 110});
    // No length limit on the field itself: a pasted "4815-1623" keeps its digits, which the dialog cuts to
    // eight.
    InputField& field = b.Field(panel, "Code", "", {0, -80}, {640, 140}, 0);
    field.placeholder = "12345678";
    field.gameObject().Find("Text")->GetComponent<Text>()->alignment = TextAlignment::Center;
    dialog.inputField = &field.gameObject();
    // The new text is dropped here because the dialog already holds the field through inputField
    // and can read it there.
    field.onValueChanged.AddListener([&dialog](const std::string&) { dialog.onValueChanged(); });
    dialog.confirmationText =
        &b.Label(panel, "TooShort", "codeTooShort", 36, kMuted, {0, 40}, {820, 56}).gameObject();
    Text& failed = Builder::Plain(panel, "Failed", "", 38, kWarning, {0, 130}, {840, 110}, true);
    dialog.failedText = &failed;
    dialog.failedDialog = &failed.gameObject();
    // Stands on the same spot as the failure text, so the two are meant to take turns: waiting for
    // an answer, or telling that it failed.
    dialog.waiting = &Builder::Spinner(panel, {0, 130}, 44);
    Button& join = b.TextButton(panel, "Join", "join", {0, 310}, {560, 160}, art::kConfirm, 58);
    join.onClick.AddListener([&dialog] { dialog.JoinByRoomID(); });
    dialog.joinButton = &join.gameObject();
    // Connects the button that BuildConfiguration made. If it is not on the canvas yet, the dialog
    // is still built but nothing in this function opens it, so the order of the two calls matters.
    if (GameObject* enterCode = b.canvas().Find(MenuScene::kEnterCode)) {
        MenuWindow* codeWindow = window.GetComponent<MenuWindow>();
        OnClick(*enterCode, [codeWindow] { codeWindow->Open(); });
    }
}

void BuildNotEnoughCoins(Builder& b, InitMenuScript& menu) {
    GameObject& window = b.Window(MenuScene::kNotEnoughCoins, {900, 760}, "notEnoughTitle");
    GameObject& panel = *window.Find("Panel");
    AddPicture(panel, "Coin", art::Coin(), Color::White(), {0, -150}, {150, 150}).AddComponent<Rotate>();
    b.Label(panel, "Text", "notEnoughText", kBodyText, art::kPanelText, {0, 40}, {800, 180});
    MenuWindow* menuWindow = window.GetComponent<MenuWindow>();
    b.TextButton(panel, "Ok", "ok", {0, 260}, {420, 150}, art::kConfirm, 56)
        .onClick.AddListener([menuWindow] { menuWindow->Close(); });
    // The menu script knows this window simply as dialog; there is no controller of its own on it,
    // and OK does nothing but close it.
    menu.dialog = &window;
}

// Fills the settings window from the top down: five switches, the language buttons, the two legal
// pages, version and player id, and the button to switch user. It needs the top bar, whose
// settings button it looks up, and it only borrows legalPages, so whatever a later tap needs is
// copied out.
void BuildSettings(Builder& b, InitMenuScript& menu, const LegalPages& legalPages) {
    GameObject& window = b.Window(MenuScene::kSettings, {980, 1560}, "settingsTitle");
    GameObject& panel = *window.Find("Panel");
    b.CloseButton(window);
    auto& settings = window.AddComponent<SettingsWindowController>();
    struct Row {
        const char* name;
        const char* key;
        // Names the controller's field that receives this row's switch. For the first row,
        // settings.*(row.toggle) is settings.Sounds, so the loop can fill five different fields
        // without a branch for each.
        Handle<Toggle> SettingsWindowController::*toggle;
    };
    constexpr std::array<Row, 5> kRows{
        {{"Sound", "gameAudioVolume", &SettingsWindowController::Sounds},
         {"Vibration", "vibration", &SettingsWindowController::Vibrations},
         {"Notifications", "notifications", &SettingsWindowController::Notifications},
         {"FriendRequests", "friendRequests", &SettingsWindowController::FriendsRequests},
         {"RoomInvitations", "roomInvitations", &SettingsWindowController::PrivateRoomRequests}}};
    // With a step of 150 the rows stand at -560, -410, -260, -110 and 40, and the last one ends at
    // 105. The language group begins at 125, so a sixth row would run into it unless the parts
    // below move down.
    float y = -560;
    for (const Row& row : kRows) {
        GameObject& object = Place(panel.CreateChild(row.name), {0, y}, {860, 130});
        AddImage(object, art::Button(), kIdle);
        Text& label = b.Label(object, "Label", row.key, 44, art::kPanelText, {-130, -4}, {560, 70}, true);
        label.alignment = TextAlignment::Left;
        // The view makes this a comparison of characters; comparing the two plain pointers would
        // compare addresses. Sound is the one row whose label the language component also holds
        // directly.
        if (std::string_view(row.name) == "Sound") {
            b.language().gameAudioVolume = &label;
        }
        settings.*(row.toggle) = &object.AddComponent<Toggle>();
        y += 150;
    }
    GameObject& languages = Place(panel.CreateChild("Languages"), {0, 230}, {860, 210});
    b.language().languageText =
        &b.Label(languages, "Label", "languageText", 40, kMuted, {0, -70}, {600, 56}, true);
    const auto& locales = b.language().locale;
    Language* language = &b.language();
    // The chosen language's button wears the accent colour.
    const auto showChosen = [language, &languages] {
        for (std::size_t i = 0; i < languages.childCount(); ++i) {
            GameObject& button = languages.GetChild(i);
            if (button.GetComponent<Button>() == nullptr) {
                continue;
            }
            const bool chosen = button.name() == "Lang" + std::to_string(language->currentIndex());
            button.GetComponent<Image>()->color = chosen ? art::kAccent : kIdle;
            button.Find("Label")->GetComponent<Text>()->color = chosen ? art::kLightText : art::kPanelText;
        }
    };
    // There is room for two buttons, at -215 and 215, so a third locale would get none. The number
    // in the name is the index in the locale list, and showChosen depends on exactly that form.
    for (std::size_t i = 0; i < locales.size() && i < 2; ++i) {
        const float x = i == 0 ? -215.0f : 215.0f;
        GameObject& button = Place(languages.CreateChild("Lang" + std::to_string(i)), {x, 40}, {400, 120});
        AddImage(button, art::Button(), kIdle);
        Builder::Plain(button, "Label", locales[i].lang, 44, art::kPanelText, {0, -4}, {360, 90}, true);
        const int index = static_cast<int>(i);
        button.AddComponent<Button>().onClick.AddListener([language, index, showChosen] {
            // The switch comes first because showChosen asks the language component for its
            // current index; the other way round it would mark the previous choice.
            language->CurrentLanguage(index);
            showChosen();
        });
    }
    // The language buttons are built in the idle colour, so the current choice is painted when the
    // settings button is tapped. The opening of the window is hooked to the same button
    // separately, in MenuScene::Build.
    OnClick(*b.canvas().Find(MenuScene::kSettingsButton), showChosen);
    Engine* engine = &b.engine();
    // Without a browser to open it, the player is told where the page is instead of a button that does
    // nothing.
    const auto link = [engine, &menu](const std::string& address) {
        return [engine, &menu, address] {
            IUrlOpener* opener = engine->services().urlOpener;
            if (opener == nullptr || !opener->OpenUrl(address)) {
                menu.ShowNotice(Language::Tr("pageNotOpened") + " " + address,
                                InitMenuScript::NoticePlace::Top);
            }
        };
    };
    Button& terms =
        b.TextButton(panel, "Terms", "termsText", {-215, 420}, {400, 110}, kGrey, 36, art::kPanelText);
    Button& privacy =
        b.TextButton(panel, "Privacy", "privacyText", {215, 420}, {400, 110}, kGrey, 36, art::kPanelText);
    terms.onClick.AddListener(link(legalPages.terms));
    privacy.onClick.AddListener(link(legalPages.privacy));
    b.language().terms = terms.gameObject().Find("Label")->GetComponent<Text>();
    b.language().privacy = privacy.gameObject().Find("Label")->GetComponent<Text>();

    b.language().version = &b.Label(panel, "VersionLabel", "versionText", 34, kMuted, {-300, 530}, {200, 50});
    settings.version = kVersion;
    // Left empty here: the controller is given both this text and the version string.
    settings.appVersion = &Builder::Plain(panel, "Version", "", 34, kMuted, {-150, 530}, {120, 50});
    b.language().deviceid =
        &b.Label(panel, "PlayerIdLabel", "deviceidText", 34, kMuted, {60, 530}, {240, 50});
    // Shows the id as it stands while the menu is being built; nothing in this function refreshes
    // it afterwards.
    Builder::Plain(panel, "PlayerId", BackendManager::BackendId, 30, kMuted, {300, 530}, {300, 50});
    b.TextButton(panel, "SwitchUser", "switchUser", {0, 660}, {560, 120}, kWarning, 44)
        .onClick.AddListener([&menu] { menu.switchUser(); });
    // Switching user needs the login scene to go to, so the button is hidden when that scene is
    // not registered. The test is made once per build, which means the login scene has to be
    // registered before the menu is built.
    if (!b.engine().scenes().IsRegistered(SceneNames::LoginSplash)) {
        panel.Find("SwitchUser")->SetActive(false);
    }
}

// Lets the player change name and picture in one window, with Save handled by the
// EditProfileController on it. Opened by a tap on the avatar in the top bar.
void BuildProfile(Builder& b, InitMenuScript& menu) {
    GameObject& window = b.Window(MenuScene::kProfile, {980, 1500}, "profileTitle");
    GameObject& panel = *window.Find("Panel");
    b.CloseButton(window);
    auto& profile = window.AddComponent<EditProfileController>();
    b.Label(panel, "NameLabel", "nameLabel", 40, kMuted, {-330, -520}, {240, 56}, true);
    InputField& name = b.Field(panel, "Name", "nameHint", {90, -520}, {620, 120}, PlayerNames::kMaxLength);
    profile.changeName = &name;
    b.Label(panel, "AvatarLabel", "avatarLabel", 40, kMuted, {0, -390}, {800, 56}, true);
    // The grid stays empty here. The controller gets it together with an inactive object of 190 by
    // 190, kept outside the grid, as the template for the entries.
    GameObject& grid = Place(panel.CreateChild("Grid"), {0, 80}, {880, 820});
    profile.gridView = &grid;
    GameObject& templateButton = Place(panel.CreateChild("AvatarTemplate"), {0, 0}, {190, 190});
    templateButton.SetActive(false);
    profile.buttonTemplate = &templateButton;
    profile.nameRefused =
        &b.Label(panel, "Refused", "nameTooShort", 36, kWarning, {0, 540}, {800, 56}, true).gameObject();
    // Copied from the menu script, so BuildTopBar must have set both already. They let the
    // controller reach the name and picture in the top bar as well as those in its own window.
    profile.PlayerNameMain = menu.playerName;
    profile.PlayerAvatarMain = menu.playerAvatar;
    b.TextButton(panel, "Save", "save", {0, 640}, {520, 150}, art::kConfirm, 56)
        .onClick.AddListener([&profile] { profile.Save(); });
    MenuWindow* profileWindow = window.GetComponent<MenuWindow>();
    if (GameObject* avatar = b.canvas().Find(MenuScene::kAvatarButton)) {
        OnClick(*avatar, [profileWindow] { profileWindow->Open(); });
    }
}

// A smaller window for the name alone. Unlike the profile it has no controller of its own: the
// field and the warning belong to the menu script, which also saves the name. The same
// PlayerNames::kMaxLength limits both name fields, so the two windows accept equally long names.
void BuildChangeName(Builder& b, InitMenuScript& menu) {
    GameObject& window = b.Window(MenuScene::kChangeName, {920, 760}, "changeNameTitle");
    GameObject& panel = *window.Find("Panel");
    b.CloseButton(window);
    menu.inputNewName = &b.Field(panel, "Name", "nameHint", {0, -90}, {760, 130}, PlayerNames::kMaxLength);
    menu.tooShortText =
        &b.Label(panel, "TooShort", "nameTooShort", 38, kWarning, {0, 50}, {800, 60}, true).gameObject();
    b.TextButton(panel, "Save", "save", {0, 230}, {520, 150}, art::kConfirm, 56).onClick.AddListener([&menu] {
        menu.changeUserName();
    });
    menu.changeDialog = &window;
    if (GameObject* edit = b.canvas().Find(MenuScene::kEditNameButton)) {
        // Goes through the menu script and not straight to MenuWindow::Open as the avatar does, so
        // showChangeDialog decides how the window comes up.
        OnClick(*edit, [&menu] { menu.showChangeDialog(); });
    }
}

// One row of a backend friend: avatar, name, online dot, challenge and remove.
GameObject& BackendFriendRow(Builder& b, GameObject& content) {
    // Only the look of the row is made: name and picture are placeholders, and none of the three
    // buttons has a click handler yet, so whoever asks for a row has to fill and connect it.
    GameObject& row = Place(content.CreateChild("Friend"), {0, 0}, {860, 160});
    AddImage(row, art::Button(), kIdle);
    GameObject& avatar = AddPicture(row, "Avatar", art::Circle(), art::kAccent, {-350, -4}, {120, 120});
    AddPicture(avatar, "FriendAvatar", art::Avatar(0), Color::White(), {0, 0}, {108, 108});
    Text& name = Builder::Plain(row, "FriendName", "", 42, art::kPanelText, {-95, -30}, {350, 60}, true);
    name.alignment = TextAlignment::Left;
    auto& script = row.AddComponent<BackendFriendScript>();
    // The dot's colour and the word beside it both start as offline, so they agree until the
    // script, which gets hold of both below, changes them. They must be changed together.
    GameObject& dot =
        AddPicture(row, "StatusDot", art::Circle(), FacebookFriendsMenu::kOffline, {-255, 34}, {26, 26});
    Text& status = Builder::Plain(row, "Status", Language::Tr("offline"), 32, kMuted, {-110, 32}, {224, 46});
    status.alignment = TextAlignment::Left;
    script.statusIndicator = dot.GetComponent<Image>();
    script.statusIndicatorText = &status;
    b.TextButton(row, "InviteFriendButton", "challenge", {200, -4}, {200, 110}, art::kConfirm, 40);
    // In the challenge's place for a friend whose running match can be watched.
    b.TextButton(row, "WatchFriendButton", "watch", {200, -4}, {200, 110}, kBlue, 36)
        .gameObject()
        .SetActive(false);
    Builder::IconButton(row, "DeleteFriend", "unfriend", {360, -4}, 96, kWarning);
    return row;
}

GameObject& SocialFriendRow(Builder& b, GameObject& content) {
    GameObject& row = Place(content.CreateChild("SocialFriend"), {0, 0}, {860, 160});
    AddImage(row, art::Button(), kIdle);
    GameObject& avatar = AddPicture(row, "Avatar", art::Circle(), kSocialDarkBlue, {-350, -4}, {120, 120});
    AddPicture(avatar, "FriendAvatar", art::Avatar(0), Color::White(), {0, 0}, {108, 108});
    Text& name = Builder::Plain(row, "FriendName", "", 42, art::kPanelText, {-60, -30}, {420, 60}, true);
    name.alignment = TextAlignment::Left;
    AddPicture(row, "RewardCoin", art::Coin(), Color::White(), {-250, 32}, {40, 40});
    Text& reward = Builder::Plain(row, "InviteReward", "", 32, kMuted, {-30, 32}, {380, 46});
    reward.alignment = TextAlignment::Left;
    // Supplies the sentence around the amount: the coins go in as text and take the place of
    // "coins" in the translated phrase. The phrase is looked up at each call, so it follows the
    // language in use at that moment.
    reward.gameObject().AddComponent<InviteRewardTextScript>().wording = [](const std::string& coins) {
        return Language::TrWith("inviteEarn", "coins", coins);
    };
    b.TextButton(row, "InviteFriendButton", "invite", {290, -4}, {220, 110}, kSocialDarkBlue, 40);
    return row;
}

// Builds the friends list and the window that asks before a friend is removed, both driven by
// FacebookFriendsMenu. Translations, the way to a private table and the making of rows reach it as
// callbacks, so that component need not know the menu script or the Builder. The way in is
// menu.social.showFriends, set at the end.
void BuildFriends(Builder& b, InitMenuScript& menu) {
    GameObject& window = b.Window(MenuScene::kFriends, {980, 1560}, "friendsTitle");
    GameObject& panel = *window.Find("Panel");
    auto& friends = window.AddComponent<FacebookFriendsMenu>();
    friends.friendsMenu = &window;
    friends.texts = [](std::string_view key) { return Language::Tr(key); };
    friends.openPrivateTable = [&menu] { menu.ShowGameConfiguration(3); };
    InputField& filter = b.Field(panel, "Filter", "filterHint", {0, -570}, {860, 120}, 20);
    filter.gameObject().AddComponent<FriendsFilteringScript>();
    friends.filterInputField = &filter;
    GameObject& list = Place(panel.CreateChild("List"), {0, 90}, {880, 1160});
    list.AddComponent<ScrollList>().spacing = 16;
    friends.list = &list;
    // Spinner and message share one spot over the list, so they should not be visible together;
    // the message starts hidden.
    friends.loading = &Builder::Spinner(panel, {0, -200}, 60);
    Text& message = Builder::Plain(panel, "Message", "", kBodyText, kMuted, {0, -200}, {840, 200});
    message.gameObject().SetActive(false);
    friends.listMessage = &message;
    // Rows are made long after the build, when the outer Builder no longer exists, so each call
    // sets up a fresh one from the engine, the canvas and the language, which the lambda holds by
    // reference. Mind the name: inside the lambda b is the Language and not the Builder. This
    // template makes the rows of backend friends.
    friends.friendTemplate2 = [&b = b.language(), &engine = b.engine(),
                               &canvas = b.canvas()](GameObject& content) -> GameObject& {
        Builder rows(engine, canvas, b);
        return BackendFriendRow(rows, content);
    };
    // The counterpart for social friends, who get an invite button and a reward line in place of
    // the challenge and the online state.
    friends.friendTemplate = [&b = b.language(), &engine = b.engine(),
                              &canvas = b.canvas()](GameObject& content) -> GameObject& {
        Builder rows(engine, canvas, b);
        return SocialFriendRow(rows, content);
    };
    Button& close = b.CloseButton(window);
    // The handlers that came with the close button are dropped, so that hideFriends alone decides
    // how the window goes. The back action is given the same method, which keeps both ways out
    // alike.
    close.onClick.RemoveAllListeners();
    close.onClick.AddListener([&friends] { friends.hideFriends(); });
    window.GetComponent<MenuWindow>()->onBack = [&friends] { friends.hideFriends(); };

    GameObject& confirm = b.Window("ConfirmRemove", {860, 640}, "removeFriend");
    GameObject& confirmPanel = *confirm.Find("Panel");
    friends.confirmDialogText =
        &Builder::Plain(confirmPanel, "Text", "", kBodyText, art::kPanelText, {0, -30}, {760, 180});
    // No handler is attached to this button here, because the friend it would remove is not known
    // until a row is tapped; the friends component gets the button and the text to prepare them
    // for that friend.
    friends.confirmDialogButton =
        &b.TextButton(confirmPanel, "Confirm", "removeConfirm", {-200, 200}, {340, 140}, kWarning, 46);
    MenuWindow* confirmWindow = confirm.GetComponent<MenuWindow>();
    b.TextButton(confirmPanel, "Cancel", "cancel", {200, 200}, {340, 140}, kGrey, 46, art::kPanelText)
        .onClick.AddListener([confirmWindow] { confirmWindow->Close(); });
    friends.confirmDialog = &confirm;
    menu.fbFriendsMenu = &window;
    menu.social.showFriends = [&friends] { friends.LoadBackendFriends(); };
}

// The common shape of the exit and the rating question. The confirm button runs the given function
// and nothing else, so if the window should close after that, the function has to see to it;
// cancel only closes. Nothing is returned, so callers find the window on the canvas by its name.
void BuildConfirmWindow(Builder& b, std::string_view name, std::string_view titleKey,
                        std::string_view textKey, std::string_view confirmKey, std::string_view cancelKey,
                        std::function<void()> confirm) {
    GameObject& window = b.Window(name, {900, 760}, titleKey);
    GameObject& panel = *window.Find("Panel");
    b.Label(panel, "Text", textKey, kBodyText, art::kPanelText, {0, -40}, {800, 200});
    MenuWindow* menuWindow = window.GetComponent<MenuWindow>();
    b.TextButton(panel, "Confirm", confirmKey, {-210, 230}, {380, 150}, art::kConfirm, 48)
        .onClick.AddListener(std::move(confirm));
    b.TextButton(panel, "Cancel", cancelKey, {210, 230}, {380, 150}, kGrey, 48, art::kPanelText)
        .onClick.AddListener([menuWindow] { menuWindow->Close(); });
}

// Runs on each build of the menu, so it first asks whether an instance exists; coming back to the
// menu then does not create a second one. The objects are made directly on the engine and not
// under the canvas, so they do not belong to this screen.
void EnsureLongLivedObjects(Engine& engine) {
    if (Settings::Instance() == nullptr) {
        engine.CreateObject("Settings").AddComponent<Settings>();
    }
    if (DGameManager::instance() == nullptr) {
        engine.CreateObject("DGameManager").AddComponent<DGameManager>();
    }
}

}  // namespace

void MenuScene::Register(SceneManager& scenes, const LegalPages& legalPages) {
    // The pages are copied into the lambda, because the scene is built later, when the caller's
    // object may be gone.
    scenes.Register(std::string(kName), [legalPages](Engine& engine) { Build(engine, legalPages); });
}

// Long-lived objects come first, then the canvas with its components, then the windows, and last
// the links between parts that different functions built. New steps should go after whatever they
// look up.
void MenuScene::Build(Engine& engine, const LegalPages& legalPages) {
    // The computer seats of the match this screen starts take their pictures from the shared holder.
    GameScene::EnsureSharedPictures(engine);
    EnsureLongLivedObjects(engine);
    GameObject& canvas = Place(engine.CreateObject(std::string(kCanvas)), {0, 0}, kReferenceLayout);
    AddImage(canvas, Sprite{}, art::kBackground);
    auto& language = canvas.AddComponent<Language>();
    auto& menu = canvas.AddComponent<InitMenuScript>();
    // The purchases first: they say whether banners may show before the menu's banner asks.
    GameObject& purchases = canvas.CreateChild(StorePurchaseController::kObjectName);
    purchases.AddComponent<StorePurchaseController>();
    canvas.AddComponent<AdController>();
    // Lives only as long as this function. A handler that runs later must capture the canvas, the
    // menu script or a component, never this object.
    Builder builder(engine, canvas, language);

    // The order carries dependencies: the top bar goes before settings, profile and change name,
    // the exit window before the configuration, and the configuration before the code dialog,
    // which looks for its ENTER CODE button.
    BuildTitle(builder, menu);
    BuildMainMenu(builder, menu);
    BuildTopBar(builder, menu);
    BuildNotice(builder, menu);
    BuildVideoOffer(builder, menu);
    BuildConfirmWindow(builder, kExitWindow, "exitTitle", "exitText", "exitConfirm", "cancel",
                       [&menu] { menu.ExitGame(); });
    BuildConfirmWindow(builder, kRateWindow, "rateTitle", "rateText", "rateConfirm", "rateLater",
                       [&menu] { menu.QuitApp(); });
    menu.ExitWindow = canvas.Find(kExitWindow);
    menu.rateWindow = canvas.Find(kRateWindow);
    BuildTables(builder, menu);
    BuildConfiguration(builder, menu);
    BuildCodeDialog(builder);
    BuildSettings(builder, menu, legalPages);
    BuildProfile(builder, menu);
    BuildChangeName(builder, menu);
    BuildFriends(builder, menu);
    ShopScreens::BuildFortuneWheel(builder, menu);
    ShopScreens::BuildShop(builder, menu);
    // Joins the settings window to the wheel, which needs both to be built by now. The wheel is
    // held through a Handle and asked for again at each call, so a wheel that is gone is skipped
    // and not used.
    Handle<FortuneWheelManager> wheel = canvas.Find(ShopScreens::kWheel)->GetComponent<FortuneWheelManager>();
    canvas.Find(kSettings)->GetComponent<SettingsWindowController>()->onNotificationsOn = [wheel] {
        if (FortuneWheelManager* manager = wheel.Get()) {
            manager->SetNextFreeTime();
        }
    };
    BuildNotEnoughCoins(builder, menu);
    MatchmakingScreen::Build(builder, menu);
    ChallengeDialog::Build(builder);
    MenuWindow* settingsWindow = canvas.Find(kSettings)->GetComponent<MenuWindow>();
    // Adds the opening of the window to the button on which BuildSettings already hooked the
    // repainting of the language buttons.
    OnClick(*canvas.Find(kSettingsButton), [settingsWindow] { settingsWindow->Open(); });
    // Without the game server (the player chose to play offline) the online tables say so instead.
    menu.social.startRandomGame = [&engine, &menu] {
        FacebookManager* facebook = GameManager::Instance().facebookManager.Get();
        const IRealtimeClient* realtime = engine.services().realtime;
        if (facebook == nullptr || realtime == nullptr || !realtime->IsConnected()) {
            menu.ShowNotice(Language::Tr("onlineSoon"));
            return;
        }
        facebook->startRandomGame();
    };
    // The same three conditions as for a random game, with a notice about linking. A change to
    // what counts as being online has to be made in both handlers.
    menu.social.linkAccount = [&engine, &menu] {
        FacebookManager* facebook = GameManager::Instance().facebookManager.Get();
        const IRealtimeClient* realtime = engine.services().realtime;
        if (facebook == nullptr || realtime == nullptr || !realtime->IsConnected()) {
            menu.ShowNotice(Language::Tr("linkOffline"));
            return;
        }
        facebook->FBLinkAccount();
    };
    // Takes down what belongs to the signed-in account. SignOut comes before destroy because it is
    // called on the object that is about to go. Each part is tested for null by itself, so a
    // missing one does not stop the other from being removed, and the connection-lost controller
    // goes together with its whole game object.
    menu.social.destroyAccountObjects = [&engine] {
        if (FacebookManager* facebook = GameManager::Instance().facebookManager.Get()) {
            facebook->SignOut();
            facebook->destroy();
        }
        if (ConnectionLostController* connectionLost = GameManager::Instance().connectionLost.Get()) {
            engine.Destroy(&connectionLost->gameObject());
        }
    };
}

}  // namespace tiravel
