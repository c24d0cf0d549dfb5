/*
 * Builds the match screen in code and wires it to the GameGUIController that runs the match.
 * Register hands the scene manager a build function; when it runs, a short-lived Builder creates
 * the objects under one canvas and stores pointers to them in the controllers' fields. The build
 * steps depend on each other, because later ones bind to or read what earlier ones stored, and the
 * order of creation also decides what is drawn on top. The pictures shared between scenes live in
 * a separate object that survives scene loads, and MatchFlow lets other code find the running
 * match's controller.
 */
#include "scenes/GameScene.h"

#include <string>

#include "core/GameManager.h"
#include "core/StaticGameVariablesController.h"
#include "ludo/GamePowerPlay.h"
#include "ludo/LudoBoardBuilder.h"
#include "ludo/LudoGameController.h"
#include "match/ChatWindowController.h"
#include "match/GameFinishWindowController.h"
#include "match/GameGUIController.h"
#include "match/LeaveMatchDialog.h"
#include "match/LockstepChecker.h"
#include "match/MatchBackKey.h"
#include "match/PlayerAvatarController.h"
#include "match/PlayerInfoController.h"
#include "match/UpdatePlayerTimer.h"
#include "match/WindowTransitionController.h"
#include "menus/AdManager.h"
#include "menus/Language.h"
#include "online/InvitationListener2.h"
#include "platform/Animations.h"
#include "platform/ArtNames.h"
#include "platform/BoundCallback.h"
#include "platform/Engine.h"
#include "platform/ScreenshotShare.h"
#include "platform/ScrollList.h"
#include "platform/UiHelpers.h"
#include "platform/Widgets.h"

namespace tiravel {

namespace {

// The board's fixed texts in the language the player chose in the menu.
std::string Tr(std::string_view key) {
    return Language::Tr(key);
}

constexpr int kResultRows = 4;
// Positions are measured from the middle of the screen with y growing downwards: the 180 high top
// bar is centred at -960 + 90 = -870 and so touches the upper edge.
constexpr float kScreenHalfHeight = 960.0f;
constexpr int kEmojiColumns = 6;

// Where each place's panel sits: beside its dice, towards the middle of the screen.
Vec2 PanelSpot(int slot) {
    const Vec2 dice = BoardLayout::DiceSpot(slot);
    // Slots 0 and 1 are on the left side, so their panels shift right by 200; slots 2 and 3 shift
    // left.
    const bool left = slot == 0 || slot == 1;
    return {dice.x + (left ? 200.0f : -200.0f), dice.y};
}

// The chat bubble of a place: above the bottom panels, below the top ones.
Vec2 BubbleSpot(int slot) {
    const Vec2 panel = PanelSpot(slot);
    // Slots 0 and 3 are the bottom ones. Subtracting from y moves up, which keeps the bubbles of
    // both rows towards the middle of the screen.
    const bool bottom = slot == 0 || slot == 3;
    return {panel.x, panel.y + (bottom ? -150.0f : 150.0f)};
}

// The match screen is drawn only once its set-up has run (every behaviour of a freshly loaded scene starts
// in the same pass): until then it would show four unplaced seats and empty prizes.
class ShownOnceStarted : public Behaviour {
  protected:
    // Undoes the zero scale that the builder gives the canvas; without this behaviour the screen
    // would stay invisible.
    void Start() override { transform().localScale = {1, 1}; }
};

// ---- pieces

GameObject& Box(GameObject& parent, std::string name, Vec2 position, Vec2 size, Sprite sprite, Color color) {
    GameObject& object = ui::Place(parent.CreateChild(std::move(name)), position, size);
    ui::AddImage(object, std::move(sprite), color);
    return object;
}

GameObject& Label(GameObject& parent, std::string name, Vec2 position, Vec2 size, std::string text,
                  int fontSize, Color color = art::kPanelText) {
    return ui::AddLabel(parent, std::move(name), std::move(text), fontSize, color, position, size)
        .gameObject();
}

// The listener is stored in the button and outlives the builder, so callers pass a callback bound
// to a scene object through BindTo.
GameObject& PushButton(GameObject& parent, std::string name, Vec2 position, Vec2 size, std::string caption,
                       std::function<void()> onClick, Color color = art::kAccent) {
    GameObject& object = Box(parent, std::move(name), position, size, art::Button(), color);
    object.AddComponent<Button>().onClick.AddListener(std::move(onClick));
    Label(object, "Text", {0, 0}, size, std::move(caption), 40, art::kLightText);
    return object;
}

// A window that plays its show and hide animations.
GameObject& Window(GameObject& parent, std::string name, Vec2 size) {
    GameObject& window = Box(parent, std::move(name), {0, 0}, size, art::Panel(), art::kPanel);
    // Starts closed. The clip names and the transition controller belong together with HideWindow,
    // which works only on windows made here.
    window.SetActive(false);
    Animator& animator = window.AddComponent<Animator>();
    animator.AddClip("ShowScreen", animations::ShowScreen());
    animator.AddClip("HideScreen", animations::HideScreen());
    window.AddComponent<WindowTransitionController>();
    return window;
}

// A free function, so that a button or the back key can bind it to the window itself. The
// controller is not checked for null: the object must come from Window.
void HideWindow(GameObject& window) {
    window.GetComponent<WindowTransitionController>()->HideScreen();
}

// The info window is looked up when the picture is pressed, not when the listener is wired,
// because the places are built before that window exists. Slot 0 is the player's own place.
void OpenOwnInfo(GameGUIController& flow) {
    if (auto* info = ui::ComponentOf<PlayerInfoController>(flow.PlayerInfoWindow)) {
        info->ShowPlayerInfo(0);
    }
}

// Builds the scene; every listener it wires is bound to a scene object, never to the builder, which is
// gone once the scene is built.
class Builder {
  public:
    explicit Builder(Engine& engine) : engine_(engine) {}

    void Build() {
        GameScene::EnsureSharedPictures(engine_);
        GameObject& canvas = engine_.CreateObject("GameCanvas");
        // A scale of zero hides the canvas while leaving its objects active, so their behaviours
        // can still start.
        canvas.transform().localScale = {0, 0};
        canvas.AddComponent<ShownOnceStarted>();
        // The board comes first, so it lies beneath everything added to the canvas later; its
        // dice, pawns, locks and super dice panel are handed on in the steps below.
        const LudoBoard board = LudoBoardBuilder::Build(canvas);
        GameObject& flowObject = canvas.CreateChild(std::string(GameScene::kMatchFlowObject));
        board.controller->GameGui = &flowObject;
        GameGUIController& flow = flowObject.AddComponent<GameGUIController>();
        flowObject.AddComponent<LockstepChecker>();
        // Captures the engine itself rather than the builder's member through this, since the
        // callback runs long after the builder is gone.
        flow.onLeftForMenu = [&engine = engine_] { AdManager::Ensure(engine).ShowInterstitial(); };
        flow_ = &flow;
        // Built ahead of the top bar, whose leave button binds to the dialog. That puts it low in
        // the drawing order, which is why it is raised again at the end.
        BuildLeaveDialog(canvas);
        // The places must exist before the bottom bar, because the chat window made there copies
        // slot 0's bubble pointers out of the flow.
        for (int slot = 0; slot < GameGUIController::kSlots; ++slot) {
            BuildPlace(canvas, board, slot);
        }
        BuildTopBar(canvas);
        BuildBottomBar(canvas);
        // Above the board, the places and the bars, below the windows.
        board.superDicePanel->SetAsLastSibling();
        BuildResultsWindow(canvas);
        BuildInfoWindow(canvas);
        BuildFriendDialogs(canvas);
        leaveDialog_->gameObject().SetAsLastSibling();  // the question lies above everything
        // Needs the tip, chat, info and friend windows in place: it dereferences the pointers that
        // the earlier steps stored.
        BuildBackKey(canvas, board);
        // Runs last, as it hides things by name that the normal build has already made. A
        // watcher's screen is the full screen with parts switched off, so the flow's pointers to
        // those parts stay set.
        if (GameManager::Instance().watchingMatch) {
            ShowAsWatcher(canvas, board);
        }
    }

  private:
    // ---- one place of the screen: panel, clock, bubble, and the board's dice, pawns and lock of that place

    void BuildPlace(GameObject& canvas, const LudoBoard& board, int slot) {
        const auto s = static_cast<std::size_t>(slot);
        GameGUIController& flow = *flow_;
        GameObject& panelObject = canvas.CreateChild("PlayerPanel" + std::to_string(slot));
        panelObject.transform().anchoredPosition = PanelSpot(slot);
        panelObject.transform().sizeDelta = {170, 210};
        auto& panel = panelObject.AddComponent<PlayerAvatarController>();
        // The card and its contents are children of Main, while the crown and the place badge hang
        // on the panel itself. Hiding Main would therefore leave those two untouched.
        panel.MainObject = &Box(panelObject, "Main", {0, 0}, {170, 210}, art::Panel(), art::SlotColor(slot));
        panel.Avatar =
            &Box(*panel.MainObject, "Avatar", {0, -20}, {120, 120}, art::Avatar(0), Color::White());
        // Narrower than the card, so even "Computer 3" keeps clear of its edges.
        panel.Name = &Label(*panel.MainObject, "Name", {0, 75}, {146, 40}, "", 26, art::kLightText);
        GameObject& clock =
            Box(*panel.MainObject, "Timer", {0, -20}, {140, 140}, art::ClockRing(), art::kAccent);
        // A radial fill lets the ring show a fraction of the circle as the time runs.
        clock.GetComponent<Image>()->fillMethod = FillMethod::Radial;
        // The ring is 140 across and lies over the 120 wide picture, which is a button; it must
        // not catch the presses meant for the picture.
        clock.GetComponent<Image>()->raycastTarget = false;
        auto& warning = clock.AddComponent<AudioSource>();
        warning.clip = sound::kWarning;
        auto& timer = clock.AddComponent<UpdatePlayerTimer>();
        timer.audioSources = {&warning};
        timer.GUIController = &flow.gameObject();
        // Only slot 0's clock is marked as the player's own.
        timer.myTimer = slot == 0;
        clock.SetActive(false);
        panel.Timer = &clock;
        // Lies exactly over the picture, with the same spot and size, so switching it on replaces
        // the picture without moving anything.
        panel.leftRoomObject =
            &Box(*panel.MainObject, "LeftRoom", {0, -20}, {120, 120}, art::LeftRoom(), Color::White());
        panel.leftRoomObject->SetActive(false);
        // Across the whole card, over the picture: the name below stays readable.
        panel.awayObject =
            &Box(*panel.MainObject, "Away", {0, -20}, {170, 64}, art::Panel(), Color::Black().WithAlpha(200));
        Label(*panel.awayObject, "Text", {0, 0}, {164, 56}, Tr("seatReconnecting"), 19, art::kLightText);
        panel.awayObject->SetActive(false);
        GameObject& crown = Box(panelObject, "Crown", {0, -125}, {90, 60}, art::Crown(), Color::White());
        crown.AddComponent<Animator>().AddClip("Crown", animations::CrownPop());
        crown.SetActive(false);
        panel.Crown = &crown;
        panel.Position =
            &Box(panelObject, "Position", {65, -85}, {60, 60}, art::PlaceBadge(1), Color::White());
        panel.Position->SetActive(false);
        // Filled in order from place 1, so the badge of a place is at index place - 1: the second
        // place uses PositionSprites[1].
        for (int place = 1; place <= art::kPlaceCount; ++place) {
            panel.PositionSprites.push_back(art::PlaceBadge(place));
        }
        auto& leftSound = panelObject.AddComponent<AudioSource>();
        leftSound.clip = sound::kLeave;
        panel.PlayerLeftRoomAudio = &leftSound;
        // Each place's picture gets a button, but only slot 0's receives a listener here. The
        // others reach the flow through PlayersAvatarsButton.
        panel.Avatar->AddComponent<Button>();

        flow.Players[s] = &panelObject;
        flow.PlayersTimers[s] = &clock;
        flow.PlayersAvatarsButton[s] = panel.Avatar;
        if (slot == 0) {
            panel.Avatar->GetComponent<Button>()->onClick.AddListener(BindTo(flow, &OpenOwnInfo));
        }

        // A child of the canvas rather than of the panel, placed by its own spot. Text and picture
        // share the bubble's middle, so a message is meant to show one of them at a time.
        GameObject& bubble = Box(canvas, "ChatBubble" + std::to_string(slot), BubbleSpot(slot), {300, 120},
                                 art::Bubble(), Color::White());
        bubble.AddComponent<Animator>().AddClip("MessageBubbleAnimation", animations::MessageBubble());
        GameObject& bubbleText = Label(bubble, "Text", {0, 0}, {280, 100}, "", 32);
        GameObject& bubbleImage = Box(bubble, "Image", {0, 0}, {90, 90}, art::Emoji(0), Color::White());
        bubble.SetActive(false);
        flow.PlayersChatBubbles[s] = &bubble;
        flow.PlayersChatBubblesText[s] = &bubbleText;
        flow.PlayersChatBubblesImage[s] = &bubbleImage;

        // The board's arrays and the flow's are indexed by the same slot, so dice, pawns and lock
        // stay matched to the panel built above.
        flow.PlayersDices[s] = board.dice[s];
        flow.PlayersPawns[s].objectsArray.assign(board.pawns[s].begin(), board.pawns[s].end());
        flow.HomeLockObjects[s] = board.homeLocks[s];
    }

    // ---- bars above and below the board

    void BuildTopBar(GameObject& canvas) {
        GameGUIController& flow = *flow_;
        GameObject& bar = canvas.CreateChild("TopBar");
        bar.transform().anchoredPosition = {0, -kScreenHalfHeight + 90};
        bar.transform().sizeDelta = {1080, 180};
        PushButton(bar, "LeaveButton", {-420, 0}, {180, 90}, Tr("boardLeave"),
                   BindTo(*leaveDialog_, &LeaveMatchDialog::Ask), art::SlotColor(1));
        // What the player put on the table, beside what the table pays.
        GameObject& stake = PrizeChip(bar, std::string(GameScene::kStakeChip), {-215, 0}, Tr("boardStake"));
        // The stake is already known while building and is written at once. The two prizes keep
        // their "0" here and only have their text objects handed to the flow.
        stake.Find("Amount")->GetComponent<Text>()->text =
            std::to_string(GameManager::Instance().payoutCoins);
        GameObject& first = PrizeChip(bar, "FirstPrize", {0, 0}, Tr("boardFirstPrize"));
        flow.firstPrizeText = first.Find("Amount");
        GameObject& second = PrizeChip(bar, "SecondPrize", {215, 0}, Tr("boardSecondPrize"));
        flow.secondPrizeText = second.Find("Amount");
        flow.firstPrizeObject = &first;
        flow.SecondPrizeObject = &second;
        GameObject& tipButton = PushButton(bar, "TipButton", {420, 0}, {140, 90}, Tr("boardTip"),
                                           BindTo(flow, &GameGUIController::TIPButton));
        tipButton.SetActive(false);
        flow.TIPButtonObject = &tipButton;
        // Placed on the canvas instead of the bar, since it opens over the board, well below the
        // bar's own area.
        GameObject& tip = Box(canvas, "TipPanel", {0, -300}, {900, 260}, art::Panel(), art::kPanel);
        Label(tip, "Text", {0, 0}, {860, 220}, Tr("boardTipText"), 34);
        tip.SetActive(false);
        flow.TIPObject = &tip;
        auto& winSound = bar.AddComponent<AudioSource>();
        winSound.clip = sound::kWin;
        flow.WinSound = &winSound;
        auto& turnSound = canvas.AddComponent<AudioSource>();
        turnSound.clip = sound::kOpponentTurn;
        flow.oppoTurnSource = &turnSound;
    }

    // A prize of the table: what it is above, the coins below.
    GameObject& PrizeChip(GameObject& bar, std::string name, Vec2 position, std::string caption) {
        // The child name "Amount" is part of the contract: the top bar finds the number to fill by
        // it, without checking for null.
        GameObject& chip = Box(bar, std::move(name), position, {190, 130}, art::Panel(), art::kPanel);
        Label(chip, "Caption", {0, -36}, {176, 36}, std::move(caption), 24);
        Box(chip, "Coin", {-58, 18}, {46, 46}, art::Coin(), Color::White());
        Label(chip, "Amount", {22, 18}, {118, 56}, "0", 32);
        return chip;
    }

    // A power-up the player owns: its picture, and the count beside it.
    Text& PowerUpChip(GameObject& bar, std::string name, Vec2 position, Sprite icon) {
        GameObject& chip = Box(bar, std::move(name), position, {190, 100}, art::Panel(), art::kPanel);
        Box(chip, "Icon", {-45, 0}, {76, 76}, std::move(icon), Color::White());
        // Returns the count's text rather than the chip, so the flow can write a new number
        // directly.
        return *Label(chip, "Count", {45, 0}, {80, 60}, "0", 36).GetComponent<Text>();
    }

    void BuildBottomBar(GameObject& canvas) {
        GameGUIController& flow = *flow_;
        GameObject& bar = canvas.CreateChild("BottomBar");
        bar.transform().anchoredPosition = {0, kScreenHalfHeight - 90};
        bar.transform().sizeDelta = {1080, 180};
        flow.superSixCount = &PowerUpChip(bar, "SuperDice", {-410, 0}, art::DiceFace(6));
        flow.immunityCount = &PowerUpChip(bar, "Immunity", {-200, 0}, art::Star());
        GameObject& chatButton = PushButton(bar, "ChatButton", {380, 0}, {220, 100}, "CHAT",
                                            BindTo(flow, &GameGUIController::ShowHideChatWindow));
        flow.ChatButton = &chatButton;
        // Passes the button along because the chat controller keeps a pointer to it as well as to
        // the window.
        BuildChatWindow(canvas, chatButton);
    }

    // A watcher has no seat: no super dice, power-ups or chat, and the bar says that he watches.
    void ShowAsWatcher(GameObject& canvas, const LudoBoard& board) {
        board.superDicePanel->SetActive(false);
        // The bar and the three chips are found by the names that BuildBottomBar gave them, and
        // the results are used unchecked. Renaming one there without changing it here would
        // dereference null for watchers.
        GameObject& bar = *canvas.Find("BottomBar");
        for (const char* seated : {"SuperDice", "Immunity", "ChatButton"}) {
            bar.Find(seated)->SetActive(false);
        }
        GameObject& banner = Box(bar, "Watching", {0, 0}, {600, 100}, art::Panel(), art::kPanel);
        Box(banner, "Icon", {-230, 0}, {70, 70}, art::Icon("friends"), art::kAccent);
        Label(banner, "Text", {40, 0}, {460, 80}, Tr("watchingBanner"), 44);
    }

    void BuildChatWindow(GameObject& canvas, GameObject& chatButton) {
        GameGUIController& flow = *flow_;
        GameObject& window = Box(canvas, "ChatWindow", {0, 240}, {1000, 900}, art::Panel(), art::kPanel);
        window.SetActive(false);
        GameObject& grid = window.CreateChild("Phrases");
        grid.transform().anchoredPosition = {0, -160};
        grid.transform().sizeDelta = {960, 520};
        // The scroll area is the visible frame, and its Content child is what scrolls. Content
        // starts with no height, and it is Content, not the frame, that the chat controller
        // receives to fill.
        grid.AddComponent<ScrollList>();
        grid.CreateChild("Content").transform().sizeDelta = {960, 0};
        // The emoji as a grid, two rows in sight, like the packs in the shop.
        GameObject& emojiGrid = window.CreateChild("Emoji");
        emojiGrid.transform().anchoredPosition = {0, 260};
        emojiGrid.transform().sizeDelta = {960, 250};
        // Six buttons of 120 take 720 of the 960 width, leaving room for gaps; two rows take 240
        // of the 250 height.
        emojiGrid.AddComponent<ScrollList>().columns = kEmojiColumns;
        emojiGrid.CreateChild("Content").transform().sizeDelta = {960, 0};

        auto& chat = window.AddComponent<ChatWindowController>();
        chat.gridView = grid.Find("Content");
        chat.horizontalEmojiView = emojiGrid.Find("Content");
        // Templates are functions that make a fresh button under the parent they are given. They
        // capture nothing, so the controller can call them after the builder is gone.
        chat.ChatMessageButtonTemplate = [](GameObject& parent) -> GameObject& {
            GameObject& button = Box(parent, "Phrase", {0, 0}, {920, 80}, art::Button(), art::kAccent);
            button.AddComponent<Button>();
            Label(button, "Text", {0, 0}, {900, 70}, "", 34, art::kLightText);
            return button;
        };
        chat.ChatEmojiButtonTemplate = [](GameObject& parent) -> GameObject& {
            GameObject& button = Box(parent, "Emoji", {0, 0}, {120, 120}, art::Emoji(0), Color::White());
            button.AddComponent<Button>();
            return button;
        };
        chat.ChatButton = &chatButton;
        chat.chatWindow = &window;
        // The player's own bubble is slot 0's. These are copies of the flow's pointers, so they
        // would be null if the places had not been built yet.
        chat.myChatBubble = flow.PlayersChatBubbles[0];
        chat.myChatBubbleText = flow.PlayersChatBubblesText[0];
        chat.myChatBubbleImage = flow.PlayersChatBubblesImage[0];
        flow.ChatWindow = &window;
    }

    // ---- windows

    void BuildResultsWindow(GameObject& canvas) {
        GameGUIController& flow = *flow_;
        GameObject& window = Window(canvas, "GameFinishWindow", {960, 1200});
        auto& results = window.AddComponent<GameFinishWindowController>();
        results.Window = &window;
        results.stalemateText = Tr("stalemate");
        results.diceCheckFailedText = Tr("diceCheckFailed");
        Label(window, "Title", {0, -520}, {900, 90}, Tr("resultsTitle"), 56);
        for (int row = 0; row < kResultRows; ++row) {
            // The rows sit at -360, -170, 20 and 210. Each is 170 high, which leaves a gap of 20,
            // and the last one ends at 295, above the notice line that begins at 330.
            const float y = -360.0f + 190.0f * static_cast<float>(row);
            GameObject& rowObject = Box(window, "Row" + std::to_string(row), {0, y}, {880, 170}, art::Panel(),
                                        art::SlotColor(row));
            // Sticks out 10 on the left and right and 5 above and below the row, giving a visible
            // border. It is created before the badge, picture and name so that they are drawn over
            // it.
            GameObject& highlight =
                Box(rowObject, "Background", {0, 0}, {900, 180}, art::Panel(), art::kAccent);
            highlight.GetComponent<Image>()->raycastTarget = false;
            highlight.SetActive(false);
            GameObject& place =
                Box(rowObject, "Place", {-370, 0}, {80, 80}, art::PlaceBadge(row + 1), Color::White());
            GameObject& picture =
                Box(rowObject, "Avatar", {-250, 0}, {130, 130}, art::Avatar(0), Color::White());
            GameObject& name = Label(rowObject, "Name", {0, 0}, {330, 80}, "", 40, art::kLightText);
            // One entry per row is added to each of these lists, so the same index means the same
            // row in all five.
            results.AvatarsMain.emplace_back(&rowObject);
            results.Backgrounds.emplace_back(&highlight);
            results.placeIndicators.emplace_back(&place);
            results.AvatarsImage.emplace_back(&picture);
            results.Names.emplace_back(&name);
            // Only the first two places are paid, so the prize lists have two entries while the
            // others have four. An index of 2 or 3 must not be used on them.
            if (row < 2) {
                GameObject& prize = Box(rowObject, "Prize", {300, 0}, {220, 90}, art::Panel(), art::kPanel);
                Box(prize, "Coin", {-70, 0}, {50, 50}, art::Coin(), Color::White());
                results.PrizeMainObjects.emplace_back(&prize);
                results.prizeText.emplace_back(&Label(prize, "Amount", {25, 0}, {140, 60}, "0", 32));
            }
        }
        GameObject& notice = Label(window, "Notice", {0, 370}, {880, 80}, "", 40);
        notice.SetActive(false);
        results.notice = &notice;
        // The lambda supplies LeaveGame's argument, since a button's listener takes none.
        PushButton(window, "LeaveButton", {-300, 500}, {300, 110}, Tr("resultsMenu"),
                   BindTo(flow, [](GameGUIController& f) { f.LeaveGame(true); }), art::kConfirm);
        // Shown once the match's trace is kept (the window's games keep theirs in the profile).
        PushButton(window, std::string(GameScene::kWatchAgainButton), {40, 500}, {340, 110},
                   Tr("resultsWatchAgain"), BindTo(flow, &GameGUIController::WatchAgain))
            .SetActive(false);
        GameObject& share = PushButton(window, "ShareButton", {330, 500}, {200, 110}, Tr("resultsShare"),
                                       BindTo(flow, &GameGUIController::ShareScreenShot));
        // Shares its spot with the notice and is created after it, so the toast covers the notice
        // while it shows.
        GameObject& toast = Box(window, "SharedToast", {0, 370}, {700, 100}, art::Bubble(), art::kPanelText);
        Label(toast, "Text", {0, 0}, {660, 80}, Tr("resultsShared"), 36, art::kLightText);
        auto& toastAnimator = toast.AddComponent<Animator>();
        toastAnimator.AddClip("Toast", animations::MessageBubble(1.8));
        toast.SetActive(false);
        // Bound to the toast's animator, the object the callback uses, rather than to the share
        // button that triggers it.
        share.AddComponent<ScreenshotShare>().onShared =
            BindTo(toastAnimator, [](Animator& shown) { shown.Play("Toast"); });
        flow.ScreenShotController = &share;
        results.socialShareButton =
            &PushButton(window, "FacebookShareButton", {400, -520}, {120, 90}, "f",
                        BindTo(flow, &GameGUIController::FacebookShare), art::SlotColor(0));
        flow.GameFinishWindow = &window;
    }

    void BuildInfoWindow(GameObject& canvas) {
        GameGUIController& flow = *flow_;
        // The holder stays active and carries the controller, while the inner window is what opens
        // and closes. The flow gets the holder; the back key has to look up the inner window.
        GameObject& holder = canvas.CreateChild("PlayerInfoWindow");
        auto& info = holder.AddComponent<PlayerInfoController>();
        GameObject& window = Window(holder, "Window", {900, 1000});
        info.window = &window;
        info.avatar = &Box(window, "Avatar", {0, -330}, {220, 220}, art::Avatar(0), Color::White());
        info.playername = &Label(window, "Name", {0, -170}, {800, 70}, "", 48);
        // Makes a caption named with the suffix "Text" and a value named with "Value", and returns
        // only the value. The rows are 70 apart, from -80 to 340.
        const auto row = [&](const char* name, const char* captionKey, float y) -> GameObject& {
            Label(window, std::string(name) + "Text", {-180, y}, {440, 60}, Tr(captionKey), 34);
            return Label(window, std::string(name) + "Value", {250, y}, {300, 60}, "", 34);
        };
        info.TotalEarningsValue = &row("Total earnings", "infoTotalEarnings", -80);
        info.CurrentMoneyValue = &row("Coins", "infoCoins", -10);
        info.GamesPlayedValue = &row("Games played", "infoGamesPlayed", 60);
        info.GamesWonValue = &row("Games won", "infoGamesWon", 130);
        info.WinRateValue = &row("Win rate", "infoWinRate", 200);
        info.TwoPlayerWinsValue = &row("Two player wins", "infoTwoPlayerWins", 270);
        info.FourPlayerWinsValue = &row("Four player wins", "infoFourPlayerWins", 340);
        // The caption is not returned by the row helper, so it is found by the name composed
        // there: "Four player wins" plus "Text".
        info.FourPlayerWinsText = window.Find("Four player winsText");
        info.addFriendButton =
            &PushButton(window, "AddFriendButton", {-200, 440}, {360, 100}, Tr("infoAddFriend"),
                        BindTo(flow, &GameGUIController::AddFriendButtonClick), art::kConfirm);
        // The profile is edited in the menu: the match screen's window has no edit button.
        PushButton(window, "CloseButton", {250, 440}, {240, 100}, Tr("infoClose"),
                   BindTo(window, &HideWindow));
        flow.PlayerInfoWindow = &holder;
    }

    void BuildFriendDialogs(GameObject& canvas) {
        GameGUIController& flow = *flow_;
        GameObject& notice = Window(canvas, "AddedFriendWindow", {800, 360});
        Label(notice, "Text", {0, -60}, {740, 120}, Tr("friendRequestSent"), 44);
        PushButton(notice, "OkButton", {0, 100}, {240, 100}, Tr("ok"), BindTo(notice, &HideWindow),
                   art::kConfirm);
        flow.addedFriendWindow = &notice;
        // The one who accepts a request did not send one: he is told what his answer did.
        GameObject& accepted = Window(canvas, std::string(GameScene::kAcceptedFriendWindow), {800, 360});
        Label(accepted, "Text", {0, -60}, {740, 120}, Tr("friendAccepted"), 44);
        PushButton(accepted, "OkButton", {0, 100}, {240, 100}, Tr("ok"), BindTo(accepted, &HideWindow),
                   art::kConfirm);
        // Kept in a member as well as given to the listener below, because the back key must also
        // be able to close this window and the flow has no field set for it.
        acceptedFriendWindow_ = &accepted;

        GameObject& dialog = canvas.CreateChild("InvitationDialog");
        GameObject& body = Box(dialog, "Panel", {0, 0}, {860, 420}, art::Panel(), art::kPanel);
        // Only the panel is hidden. The dialog around it stays active, with the animator and the
        // listener that have to bring the panel up.
        body.SetActive(false);
        auto& animator = dialog.AddComponent<Animator>();
        // Switches the panel on and grows it from 0.85 to full size: halfway, at t = 0.5, the
        // scale is 0.925. The panel is found by name on each step, so the name "Panel" must stay
        // as it is.
        animator.AddClip("AddFriendAnimation", {0.25, false, [](GameObject& root, float t) {
                                                    GameObject* panel = root.Find("Panel");
                                                    panel->SetActive(true);
                                                    const float scale = 0.85f + 0.15f * t;
                                                    panel->transform().localScale = {scale, scale};
                                                }});
        // The reverse: shrinks from full size to 0.85, the scale at which the opening clip starts.
        // The panel is switched off only on the step where t reaches 1, so it stays visible until
        // the shrinking is done.
        animator.AddClip("InvitationDialogHide", {0.18, false, [](GameObject& root, float t) {
                                                      GameObject* panel = root.Find("Panel");
                                                      const float scale = 1.0f - 0.15f * t;
                                                      panel->transform().localScale = {scale, scale};
                                                      if (t >= 1.0f) {
                                                          panel->SetActive(false);
                                                      }
                                                  }});
        // Added before the two buttons, whose callbacks bind to it.
        auto& listener = dialog.AddComponent<InvitationListener2>();
        listener.text = &Label(body, "Text", {0, -90}, {800, 140}, "", 40);
        listener.acceptButton = &PushButton(body, "AcceptButton", {-200, 110}, {300, 100}, Tr("inviteAccept"),
                                            BindTo(listener, &InvitationListener2::accept), art::kConfirm);
        listener.rejectButton = &PushButton(
            body, "RejectButton", {200, 110}, {300, 100}, Tr("inviteReject"),
            BindTo(listener, [](InvitationListener2& l) { l.hideDialog("rejected"); }), art::SlotColor(1));
        listener.addedFriendWindow = &accepted;
        flow.invitiationDialog = &dialog;
    }

    // ---- leaving and the back key

    void BuildLeaveDialog(GameObject& canvas) {
        GameObject& window = Window(canvas, "LeaveDialog", {860, 440});
        auto& dialog = window.AddComponent<LeaveMatchDialog>();
        dialog.window = &window;
        dialog.flow = flow_;
        // Set before the question label is made, since the first question text is composed from
        // this wording. The stake passed there is 0.
        dialog.wording = {Tr("leaveQuestion"), Tr("leaveStakeLost")};
        dialog.question =
            Label(window, "Question", {0, -80}, {780, 180}, LeaveMatchDialog::Question(0, dialog.wording), 42)
                .GetComponent<Text>();
        PushButton(window, "YesButton", {-200, 120}, {300, 110}, Tr("leaveYes"),
                   BindTo(dialog, &LeaveMatchDialog::Yes), art::SlotColor(1));
        PushButton(window, "NoButton", {200, 120}, {300, 110}, Tr("leaveNo"),
                   BindTo(dialog, &LeaveMatchDialog::No), art::kConfirm);
        leaveDialog_ = &dialog;
    }

    // Closes what lies on top, in drawing order; the windows with an opening animation close with it.
    void BuildBackKey(GameObject& canvas, const LudoBoard& board) {
        GameGUIController& flow = *flow_;
        auto& back = canvas.AddComponent<MatchBackKey>();
        back.flow = &flow;
        back.leaveDialog = leaveDialog_;
        // For panels without a closing animation. It captures nothing, so both bindings can keep
        // their own copy.
        const auto hideNow = [](GameObject& panel) { panel.SetActive(false); };
        GameObject& superDice = *board.powerPlay->superDiceWindow;
        // The inner window, not the holder: the holder stays active all the time and would never
        // count as closed.
        GameObject& info = *flow.PlayerInfoWindow->GetComponent<PlayerInfoController>()->window;
        // Each entry pairs a panel with the way to close it. The chat goes through the same call
        // as its button instead of being switched off directly. The leave dialog is not listed,
        // because the back key holds it separately.
        back.panels = {
            {flow.TIPObject, BindTo(*flow.TIPObject, hideNow)},
            {flow.ChatWindow, BindTo(flow, &GameGUIController::ShowHideChatWindow)},
            {&superDice, BindTo(superDice, hideNow)},
            {&info, BindTo(info, &HideWindow)},
            {flow.addedFriendWindow, BindTo(*flow.addedFriendWindow, &HideWindow)},
            {acceptedFriendWindow_, BindTo(*acceptedFriendWindow_, &HideWindow)},
        };
    }

    Engine& engine_;
    GameGUIController* flow_ = nullptr;
    LeaveMatchDialog* leaveDialog_ = nullptr;
    GameObject* acceptedFriendWindow_ = nullptr;
};

}  // namespace

void GameScene::Register(SceneManager& scenes) {
    // Only stores the build function under the scene's name; nothing is created until the manager
    // calls it.
    scenes.Register(std::string(kName), &GameScene::Build);
}

void GameScene::Build(Engine& engine) {
    Builder(engine).Build();
}

void GameScene::EnsureSharedPictures(Engine& engine) {
    // Finding the holder by name makes repeated calls harmless: it outlives the scene, so a second
    // match reuses it instead of adding another one.
    if (engine.Find(kPicturesObject) != nullptr) {
        return;
    }
    GameObject& holder = engine.CreateObject(std::string(kPicturesObject));
    auto& pictures = holder.AddComponent<StaticGameVariablesController>();
    // Pushed in index order, so an avatar's or emoji's number is its position in the list.
    for (int i = 0; i < art::kAvatarCount; ++i) {
        pictures.avatars.push_back(art::Avatar(i));
    }
    for (int i = 0; i < art::kEmojiCount; ++i) {
        pictures.emoji.push_back(art::Emoji(i));
    }
    pictures.emojiPerPack = art::kEmojiPerPack;
    pictures.packsCount = art::kEmojiPacks;
    // Keeps the holder when another scene loads, which is also what lets the lookup above succeed
    // the next time.
    engine.DontDestroyOnLoad(holder);
}

GameGUIController* GameScene::MatchFlow(Engine& engine, Handle<GameGUIController>& cache) {
    // Searches by name only while the caller's handle is empty. When no match scene is loaded the
    // handle stays empty, null is returned, and the next call searches again, so callers must
    // check the result.
    if (!cache) {
        GameObject* object = engine.Find(kMatchFlowObject);
        cache = object ? object->GetComponent<GameGUIController>() : nullptr;
    }
    return cache.Get();
}

}  // namespace tiravel
