/*
 * Plays stretches of the game through the window's own event queue, then checks the state of the
 * objects and, in places, the pixels of a captured frame. SetUp leaves a test on the start screen;
 * the body clicks parts found by path, lets frames pass while windows open, and waits with
 * RunWhile, whose limits are game seconds, not real ones. GameManager is one shared instance,
 * reset before the window opens and again in TearDown, so choices made in one test do not reach
 * the next. The parameterised suites repeat their steps at two window sizes and leave pictures to
 * look at.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/Autoplay.h"
#include "app/WindowApp.h"
#include "core/GameManager.h"
#include "core/StaticStrings.h"
#include "ludo/BoardLayout.h"
#include "ludo/GameDiceController.h"
#include "ludo/LudoGameController.h"
#include "ludo/LudoPathObjectController.h"
#include "ludo/LudoPawnController.h"
#include "match/GameFinishWindowController.h"
#include "match/GameGUIController.h"
#include "menus/PassAndPlayChooser.h"
#include "platform/ArtNames.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/sdl/WindowDriver.h"
#include "scenes/GameScene.h"
#include "scenes/MenuScene.h"
#include "scenes/ReplayScene.h"
#include "tests/platform/sdl/WindowFixture.h"
#include "tests/rules/Positions.h"
#include "tests/support/InMemoryBackend.h"

namespace tiravel::sdl {
namespace {

using WindowTest = testing::WindowFixture;
using testing::Distance;
using testing::kFrame;
using testing::kWindowSize;
using testing::WindowSize;

TEST_F(WindowTest, TheMainMenuTakesClicksAndShowsThePressedChoice) {
    EXPECT_EQ(engine.scenes().activeSceneName(), MenuScene::kName);
    Click(MenuPart(MenuScene::kVsComputerButton));
    Settle();
    Click(MenuPart(MenuScene::kQuickToggle));
    Click(MenuPart(MenuScene::kOfflineTwo));
    // The mode is read from the shared GameManager, where the toggle's click has already taken
    // effect; no match needs to start first.
    EXPECT_EQ(GameManager::Instance().mode, MyGameMode::Quick);

    // One capture serves the three colour checks below, so they all speak of the same moment.
    const PixelImage frame = window->CaptureFrame();
    // SeenAt clamps to width - 1, so a capture without pixels has to stop the test before the
    // first sample.
    ASSERT_GT(frame.width, 0);
    // The chosen number of players wears the accent colour, the play button its green.
    EXPECT_LT(Distance(SeenAt(frame, MenuPart(MenuScene::kOfflineTwo).WorldPosition() + Vec2{-150, 0}),
                       art::kAccent),
              60);
    // Distance adds the differences of the three channels. Below 60 means about 20 per channel,
    // while the button not chosen must be at least 150 away, so a shade halfway between cannot
    // satisfy both checks.
    EXPECT_GT(Distance(SeenAt(frame, MenuPart(MenuScene::kOfflineFour).WorldPosition() + Vec2{-150, 0}),
                       art::kAccent),
              150);
    EXPECT_LT(Distance(SeenAt(frame, MenuPart(MenuScene::kOfflinePlay).WorldPosition() + Vec2{-250, 0}),
                       art::kConfirm),
              60);
}

TEST_F(WindowTest, AStillScreenIsNotRedrawnUntilSomethingChanges) {
    // 3.0 / 0.05 gives 60 frames. The counters are read after them, because an effect still
    // running would draw frames during the 20 that are counted.
    Frames(static_cast<int>(3.0 / kFrame));  // the menu's entrance effects end
    const std::uint64_t drawn = window->framesDrawn();
    const std::uint64_t skipped = window->framesSkipped();
    Frames(20);
    EXPECT_EQ(window->framesDrawn(), drawn) << "the start screen stands still";
    // All 20 frames must be counted as skipped. With the check above, this shows that the frames
    // were run and left undrawn, not that the counters stopped.
    EXPECT_EQ(window->framesSkipped(), skipped + 20);
    Click(MenuPart(MenuScene::kSettingsButton));
    // Click runs two frames itself, one for the press and one for the release, so the redraw is
    // already counted here.
    EXPECT_GT(window->framesDrawn(), drawn) << "a click changes the screen and it is drawn again";
}

TEST_F(WindowTest, TheBoardRendersAndAClickOnTheLocalDiceRollsIt) {
    StartOfflineMatch(4, MenuScene::kClassicToggle);
    ASSERT_TRUE(SaveScreenshot("board-start.png"));
    const PixelImage frame = window->CaptureFrame();
    for (int place = 0; place < BoardLayout::kPlaces; ++place) {
        const LayoutRect yard = BoardLayout::Yard(place);
        // Centre minus half the size is the yard's corner with the smallest x and y; half a cell
        // added on both axes gives the middle of the corner cell. In a yard six cells wide that
        // point lies 2.5 cells from the centre on each axis, out on the coloured rim.
        const Vec2 rim = BoardLayout::kBoardCentre + yard.centre - yard.size * 0.5f +
                         Vec2{BoardLayout::kCellSize, BoardLayout::kCellSize} * 0.5f;
        EXPECT_LT(Distance(SeenAt(frame, rim), art::SlotColor(place)), 90) << "yard of place " << place;
    }

    // Wait for the local player's turn, then roll by clicking the dice where it is drawn.
    GameGUIController& flow = *Flow();
    GameObject& diceObject = *flow.PlayersDices[0];
    auto& dice = *diceObject.GetComponent<GameDiceController>();
    // No autoplay is passed, so nothing rolls for the local seat while the other seats play, and
    // its button stays interactable once its turn has come. At 0.05 s a frame, 120 game seconds
    // are about 2400 frames.
    ASSERT_TRUE(RunWhile([&] { return !dice.button->interactable; }, 120)) << "the local turn never came";
    // The capture begins just before the click, so rolls logged during the wait above cannot
    // satisfy the checks on the log.
    LogCapture log;
    Click(diceObject);
    EXPECT_TRUE(log.Contains("Roll Dice"));
    EXPECT_FALSE(dice.button->interactable) << "a rolled dice waits for the next turn";
    // The start of the roll is checked straight after the click, its value only after 20 more
    // frames, when the dice has had a game second to come to rest.
    Frames(static_cast<int>(1.0 / kFrame));
    EXPECT_TRUE(log.Contains("Value: "));
    ASSERT_TRUE(dice.diceValueObject->activeSelf()) << "the rolled face is shown";
    // The face drawn is compared with the steps the dice holds, so the test does not depend on
    // which number was rolled.
    EXPECT_EQ(dice.diceValueObject->GetComponent<Image>()->sprite, art::DiceFace(dice.steps));
}

TEST_F(WindowTest, AWholeOfflineMatchPlaysToTheResultsAndBackToTheStartScreen) {
    StartOfflineMatch(2, MenuScene::kQuickToggle);
    Autoplay autoplay(0.2);
    // This pointer is used only while the board scene is up. The last wait of the test asks for
    // the active scene's name instead, since the board's objects go with their scene.
    GameGUIController* flow = Flow();
    // Mid-match: the first time the player must choose between highlighted pawns, with an emoji just sent.
    GameObject* highlighted = nullptr;
    // Besides answering, this remembers the pawn whose ring it found, which the pixel comparison
    // below needs. The handle is tested first because a pawn may be gone.
    const auto choosing = [&] {
        for (const Handle<GameObject>& pawn : flow->PlayersPawns[0].objectsArray) {
            GameObject* ring = pawn ? pawn->Find("Highlight") : nullptr;
            if (ring != nullptr && ring->activeInHierarchy()) {
                highlighted = pawn.Get();
                return true;
            }
        }
        return false;
    };
    // RunWhile asks the condition before the next frame and tick, so it stops with the choice
    // still open. No autoplay ticks during the clicks and captures that follow, and the ring
    // therefore stays up until the next RunWhile.
    ASSERT_TRUE(RunWhile([&] { return !choosing(); }, 600, &autoplay)) << "no pawn was ever highlighted";
    Click(*flow->ChatButton);
    GameObject* emoji = flow->ChatWindow->Find("Emoji/Content");
    ASSERT_TRUE(emoji != nullptr && emoji->childCount() > 0);
    Click(emoji->GetChild(1));
    Frames(4);  // the bubble pops in
    ASSERT_TRUE(SaveScreenshot("board-mid-match.png"));
    const PixelImage frame = window->CaptureFrame();
    // The ring is what changes around the pawn when it is hidden for one frame.
    GameObject& ring = *highlighted->Find("Highlight");
    // No Frame call stands between the two captures, which leaves the ring as the one thing the
    // test itself changes. It is switched on again at once, because the match is played on from
    // here.
    ring.SetActive(false);
    const PixelImage withoutRing = window->CaptureFrame();
    ring.SetActive(true);
    int changed = 0;
    // Steps of 2 from -40 to 40 give 41 positions on each axis, 1681 samples around the pawn.
    // Neighbouring samples may fall on the same pixel, so the count below measures area roughly
    // and is not a number of pixels.
    for (float dx = -40; dx <= 40; dx += 2) {
        for (float dy = -40; dy <= 40; dy += 2) {
            const Vec2 at = highlighted->WorldPosition() + Vec2{dx, dy};
            changed += Distance(SeenAt(frame, at), SeenAt(withoutRing, at)) > 60 ? 1 : 0;
        }
    }
    EXPECT_GT(changed, 20) << "the highlight ring shows around the pawn to choose";
    GameObject& bubble = *flow->PlayersChatBubbles[0];
    EXPECT_TRUE(bubble.activeInHierarchy());
    EXPECT_GT(Distance(SeenAt(frame, bubble.WorldPosition() + Vec2{-130, 0}), art::kBackground), 200)
        << "the speech bubble is drawn";

    // RunWhile never sleeps, so up to 3600 game seconds pass as fast as frames can be run.
    ASSERT_TRUE(RunWhile([&] { return !flow->FinishWindowActive; }, 3600, &autoplay))
        << "the match never ended";
    Frames(static_cast<int>(1.0 / kFrame));  // the window's opening animation
    ASSERT_TRUE(SaveScreenshot("results.png"));
    const PixelImage results = window->CaptureFrame();
    GameObject& resultsWindow = *flow->GameFinishWindow;
    EXPECT_TRUE(resultsWindow.activeInHierarchy());
    EXPECT_LT(Distance(SeenAt(results, resultsWindow.WorldPosition() + Vec2{0, -560}), art::kPanel), 40)
        << "the results panel covers the board";

    // The test clicks nothing itself here: the way back is left to the results window and the
    // autoplay.
    ASSERT_TRUE(
        RunWhile([&] { return engine.scenes().activeSceneName() != MenuScene::kName; }, 30, &autoplay))
        << "the results window did not lead back to the start screen";
    Frames(2);
    EXPECT_NE(engine.Find(MenuScene::kCanvas), nullptr);
}

// Every screen of the menu at the two phone sizes, saved for a look: menu-<screen>-<width>x<height>.png.
class MenuScreens : public WindowTest, public ::testing::WithParamInterface<WindowSize> {
  protected:
    // Replaces the fixture's default size by the parameter; the rest of the opening, up to the
    // menu, stays the same.
    void SetUp() override { Open(GetParam().x, GetParam().y); }

    // Settling comes first so that the picture shows the window fully open, and so that the
    // caller's next click lands on parts that have stopped moving. A failed ASSERT leaves this
    // helper only; the walk goes on to its next screen.
    void Save(const std::string& screen) {
        Settle();
        ASSERT_TRUE(SaveSizedScreenshot(prefix + screen)) << screen;
    }
    // Defined once outside the class, since both the English and the French suite walk through it.
    void VisitEveryScreen();

    // Begins the picture names. A derived suite changes it in SetUp, which keeps its pictures from
    // overwriting these.
    std::string prefix = "menu-";
    // Settling afterwards lets the closing window finish before the next click or check.
    void Escape() {
        PressKey(SDLK_ESCAPE);
        Settle();
    }
    // Asks for visibility through all the parents, so a window that is itself active under a
    // hidden parent counts as not shown.
    bool Shown(std::string_view path) { return MenuPart(path).activeInHierarchy(); }
};

TEST_P(MenuScreens, EveryScreenOpensThroughItsEntryAndEscapeClosesTheTopMostFirst) {
    VisitEveryScreen();
}

// Each block opens its windows from the main menu and must close as many as it opened, since the
// next block clicks an entry of the main menu. A window left open would shift the meaning of the
// Escapes after it.
void MenuScreens::VisitEveryScreen() {
    Frames(static_cast<int>(1.2 / kFrame));  // every pawn of the title has made its entrance
    Save("main");
    Click(MenuPart(MenuScene::kPlayOnlineButton));
    Save("tables");
    Click(MenuPart(MenuScene::kFourPlayerTables));
    Save("configuration-online");
    Escape();
    EXPECT_FALSE(Shown(MenuScene::kConfiguration));
    EXPECT_TRUE(Shown(MenuScene::kTables)) << "Escape closed the top-most window only";
    Escape();
    EXPECT_TRUE(Shown(MenuScene::kMainMenu));

    Click(MenuPart(MenuScene::kPrivateTableButton));
    Save("configuration-private");
    Click(MenuPart(MenuScene::kEnterCode));
    // Type sends at most eight bytes in one text event, so these four digits arrive together in a
    // single one.
    Type(MenuPart(MenuScene::kCodeField), "4815");
    Frames(1);
    Save("code");
    // The code window lies over the table's configuration, hence two Escapes: the first for the
    // code, the second for what is under it.
    Escape();
    Escape();

    Click(MenuPart(MenuScene::kVsComputerButton));
    Save("configuration-offline");
    Escape();
    Click(MenuPart(MenuScene::kSettingsButton));
    Save("settings");
    Escape();
    Click(MenuPart(MenuScene::kAvatarButton));
    Save("profile");
    Escape();
    Click(MenuPart(MenuScene::kEditNameButton));
    Save("change-name");
    Escape();
    // Two friends on a backend of their own, one of them online, and one of the social friendships.
    tiravel::testing::InMemoryBackendStore store;
    tiravel::testing::InMemoryBackend me(store, engine.dispatcher());
    // Filled in login order: 0 is the player, 1 Alexandra, 2 Bob, 3 Chloe. The lines below rely on
    // these positions.
    std::vector<std::string> ids;
    for (const char* name : {"me", "Alexandra Smith", "Bob", "Chloe Martin"}) {
        tiravel::testing::InMemoryBackend other(store, engine.dispatcher());
        // The frame after this call lets the answer arrive. Without it, ids.back() below would
        // read the previous account's id, or an empty vector on the first pass.
        other.LoginWithCustomId(
            "7A3F1", name, true, [&](const LoginResult& r) { ids.push_back(r.playerId); }, nullptr);
        Frames(1);
        other.UpdateDisplayName(
            ids.back(), [] {}, nullptr);
        // The size of ids has already grown by this account's login, so the four get avatar
        // indexes 4, 5, 6 and 7.
        other.UpdateUserData(
            {{"PlayerName", name}, {"AvatarIndex", std::to_string(ids.size() + 3)}},
            UserDataVisibility::Public, [] {}, nullptr);
        // `other` ends with this pass, so its outstanding calls get a frame to be answered first.
        // The account itself stays in the store, where it is looked up below.
        Frames(1);
    }
    // Chloe is tied to the player only through the social ids, while Alexandra and Bob are added
    // as friends below. The list therefore has both kinds to show.
    store.FindAccount(ids[0])->socialUserId = "1001";
    store.FindAccount(ids[3])->socialUserId = "1003";
    store.AddSocialFriendship("1001", "1003");
    // The account was made in the first pass of the loop, so this login passes false where the
    // loop passed true.
    me.LoginWithCustomId(
        "7A3F1", "me", false, [](const LoginResult&) {}, nullptr);
    Frames(1);
    me.AddFriend(
        ids[1], [] {}, nullptr);
    me.AddFriend(
        ids[2], [] {}, nullptr);
    Frames(1);
    GameManager::Instance().friendsStatuses = {{ids[1], "2"}, {ids[2], "0"}};
    // The engine outlives this function but `me` does not, so the previous backend is kept and
    // must be put back before the function returns.
    IGameBackend* guest = engine.services().backend;
    // The swap has to come before the click, because opening the friends window is what asks the
    // backend for the list.
    engine.services().backend = &me;
    Click(MenuPart(MenuScene::kFriendsButton));
    Frames(4);
    Save("friends");
    // Put back only after the picture is saved, so the window has its own backend for as long as
    // it is filling.
    engine.services().backend = guest;
    Escape();
    EXPECT_FALSE(Shown(MenuScene::kFriends));
    // With no window left to close, Escape on the main menu opens the question whether to leave.
    Escape();
    EXPECT_TRUE(Shown(MenuScene::kExitWindow));
    Save("exit");
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, MenuScreens, ::testing::ValuesIn(testing::kPhoneSizes),
                         testing::SizeTestName);

// The same screens for a player who chose French before: menu-fr-<screen>-<width>x<height>.png.
class FrenchMenuScreens : public MenuScreens {
  protected:
    // The language has to be stored before MenuScreens::SetUp, which starts the game and builds
    // the first screens with the texts of the chosen language.
    void SetUp() override {
        prefix = "menu-fr-";
        engine.settings().SetInt(SettingsKeys::Language, 1);
        MenuScreens::SetUp();
    }
};

TEST_P(FrenchMenuScreens, EveryScreenOpensInFrench) {
    // Checked before the walk, which looks at no text and would also pass in English.
    EXPECT_EQ(MenuPart(MenuScene::kPlayerName).GetComponent<Text>()->text, "Vous") << "the offline guest";
    VisitEveryScreen();
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, FrenchMenuScreens, ::testing::ValuesIn(testing::kPhoneSizes),
                         testing::SizeTestName);

// Friends at one device: the seat chooser opens from the start screen, and each human seat rolls and
// moves on its own turn while the board stays turned to the first player.
TEST_F(WindowTest, PassAndPlayStartsFromTheSeatChooserAndEveryHumanPlaysHisOwnTurn) {
    Click(MenuPart(MenuScene::kVsComputerButton));
    Settle();
    Click(MenuPart(MenuScene::kMasterToggle));
    ASSERT_TRUE(SaveScreenshot("vs-computer-with-pass-and-play.png"));
    Click(MenuPart(MenuScene::kPassAndPlayButton));
    GameObject& chooser = MenuPart(PassAndPlayChooser::kWindow);
    ASSERT_TRUE(chooser.activeSelf());
    Click(*chooser.Find("Panel/Seats4"));
    // The paths count seats from 1 and the component from 0: Seat3 here is isComputer(2) and
    // playerObjects[2] below. The click turns that seat from computer to human.
    Click(*chooser.Find("Panel/Seat3/Kind"));
    chooser.Find("Panel/Seat1/Name")->GetComponent<InputField>()->SetText("Ann");
    chooser.Find("Panel/Seat3/Name")->GetComponent<InputField>()->SetText("Ben");
    Frames(2);
    ASSERT_TRUE(SaveScreenshot("pass-and-play-chooser.png"));
    auto& seats = *chooser.GetComponent<PassAndPlayChooser>();
    EXPECT_EQ(seats.seatCount(), 4);
    EXPECT_FALSE(seats.isComputer(2));
    EXPECT_TRUE(seats.isComputer(1));

    Click(*chooser.Find("Panel/StartButton"));
    ASSERT_TRUE(RunWhile([&] { return Flow() == nullptr; }, 5)) << "the board scene did not open";
    ASSERT_TRUE(RunWhile([&] { return !Flow()->AllPlayersReady; }, 5));
    GameGUIController& flow = *Flow();
    ASSERT_EQ(flow.playerObjects[2]->name, "Ben");
    Autoplay autoplay(0.4);
    // Holds on the third seat's turn with at least two of its pawns highlighted. A single
    // highlighted pawn would be no choice.
    const auto bensChoice = [&] {
        if (flow.currentPlayerIndex != 2) {
            return false;
        }
        int highlighted = 0;
        for (const auto& pawn : flow.playerObjects[2]->pawns) {
            GameObject* ring = pawn->Find("Highlight");
            highlighted += ring != nullptr && ring->activeInHierarchy() ? 1 : 0;
        }
        return highlighted >= 2;
    };
    ASSERT_TRUE(RunWhile([&] { return !bensChoice(); }, 1800, &autoplay)) << "Ben never had to choose";
    // It is Ben's turn, so the first player's dice must refuse a press although that seat is human
    // too.
    EXPECT_FALSE(flow.playerObjects[0]->dice->GetComponent<GameDiceController>()->button->CanPress());
    ASSERT_TRUE(SaveScreenshot("pass-and-play-turn.png"));
}

// Played offline, the menu's entries that need the game server say so instead of doing nothing.
TEST_F(WindowTest, OfflineTheServersEntriesSayWhyTheyDoNothing) {
    const struct {
        std::string_view entry;
        std::string says;
    } entries[] = {
        {MenuScene::kLinkButton, "Accounts are linked on the game server: sign in to link yours."},
        {MenuScene::kFreeCoinsButton, "Free videos play on the game server: sign in to watch one."},
    };
    for (const auto& [entry, says] : entries) {
        Click(MenuPart(entry));
        Settle();
        // One of the entries opens an offer first, and its notice comes only after the offer is
        // accepted. The others skip this step.
        if (CanvasShows(MenuScene::kCanvas, MenuScene::kVideoOffer)) {
            Click(MenuPart(MenuScene::kVideoOfferWatch));
        }
        Frames(2);
        ASSERT_TRUE(CanvasShows(MenuScene::kCanvas, MenuScene::kNotice)) << entry;
        // The text is compared as well as the visibility, since a notice from the previous entry
        // could still be showing.
        EXPECT_EQ(MenuPart(MenuScene::kNotice).GetComponent<Text>()->text, says);
    }
}

// A match with the computer takes its stake: the player sees it before pressing PLAY, and on the board.
TEST_F(WindowTest, VsComputerShowsTheStakeWhereTheMatchIsChosenAndOnTheBoard) {
    Click(MenuPart(MenuScene::kVsComputerButton));
    Settle();
    ASSERT_TRUE(CanvasShows(MenuScene::kCanvas, MenuScene::kOfflineStake));
    EXPECT_EQ(MenuPart(MenuScene::kOfflineStake).GetComponent<Text>()->text, "500");
    Click(MenuPart(MenuScene::kOfflineTwo));
    Click(MenuPart(MenuScene::kOfflinePlay));
    // One wait covers both steps: while the board scene has no flow the first half is true and the
    // second is not evaluated.
    ASSERT_TRUE(RunWhile([&] { return Flow() == nullptr || !Flow()->AllPlayersReady; }, 5));
    // The chip is looked up beside the first prize, under the same parent, so this also pins its
    // place on the board.
    GameObject* chip = Flow()->firstPrizeObject->parent()->Find(GameScene::kStakeChip);
    ASSERT_TRUE(chip != nullptr && chip->activeInHierarchy());
    EXPECT_EQ(chip->Find("Amount")->GetComponent<Text>()->text, "500");
    ASSERT_TRUE(SaveScreenshot("board-stake.png"));
}

// The window keeps the trace of the match it played; the results window replays it, and the replay can be
// paused mid-match with its controls.
// The game is given its traces folder as the program gives it, before its first screen.
class RecordingWindowTest : public WindowTest {
  protected:
    // googletest runs the constructor before SetUp, and OpenWindow hands the folder to the game
    // when it creates it. The old folder is removed so that a trace found later comes from this
    // run.
    RecordingWindowTest() {
        tracesFolder = testing::ScreenshotFolder() / "traces";
        std::filesystem::remove_all(*tracesFolder);
    }
};

TEST_F(RecordingWindowTest, AFinishedMatchIsWatchedAgainFromItsKeptTraceAndPausesWithItsControls) {
    StartOfflineMatch(2, MenuScene::kQuickToggle);
    Autoplay autoplay(0.2);
    GameGUIController* flow = Flow();
    ASSERT_TRUE(RunWhile([&] { return !flow->FinishWindowActive; }, 3600, &autoplay));
    Frames(3);
    GameObject* watch = flow->GameFinishWindow->Find(GameScene::kWatchAgainButton);
    ASSERT_TRUE(watch != nullptr && watch->activeInHierarchy()) << "the trace was kept";
    ASSERT_TRUE(std::filesystem::exists(GameManager::Instance().lastMatchTrace));
    EXPECT_EQ(std::filesystem::path(GameManager::Instance().lastMatchTrace).parent_path(), *tracesFolder);
    ASSERT_TRUE(SaveScreenshot("results-watch-again.png"));

    Click(*watch);
    // The click changes the scene, so `flow` and `watch` are not used from here on.
    ASSERT_TRUE(RunWhile([&] { return ReplayScene::Director(engine) == nullptr; }, 5)) << "no replay screen";
    ReplayDirector& replay = *ReplayScene::Director(engine);
    GameObject& canvas = *engine.Find(ReplayScene::kCanvas);
    Click(*canvas.Find("Controls/Speed4"));
    // Stopping halfway leaves later turns for the next button. The division is whole: with 41
    // turns the wait ends at turn 20.
    ASSERT_TRUE(RunWhile([&] { return replay.turn() < replay.turnCount() / 2; }, 600))
        << "the replay stalled";
    Click(*canvas.Find(ReplayScene::kPauseButton));
    EXPECT_TRUE(replay.paused());
    const int turn = replay.turn();
    // 40 frames are two game seconds, run at the faster speed chosen above, so a replay that
    // ignored the pause would have time to move on.
    Frames(40);
    EXPECT_EQ(replay.turn(), turn) << "a paused replay stands still";
    Click(*canvas.Find(ReplayScene::kNextButton));
    // The step is exact and happens while paused: the button moves one turn and does not set the
    // replay running.
    EXPECT_EQ(replay.turn(), turn + 1);
    // The message is built only when the check fails, so the fault's reason is read only when
    // there is a fault.
    EXPECT_FALSE(replay.fault()) << replay.fault()->reason;
    Frames(2);
    ASSERT_TRUE(SaveScreenshot("replay-paused.png"));
}

// Every pawn of a two-seat Quick match stuck behind the home lock, and the next turn begun.
void EndInStalemate(GameGUIController& flow) {
    LudoGameController& board = *LudoGameController::Of(*flow.playerObjects.front());
    // A copy: the loops below change it freely, and the board takes it over as a whole in
    // ShowPosition.
    rules::MatchState locked = board.Match();
    for (int seat = 0; seat < locked.seatCount; ++seat) {
        for (int pawn = 0; pawn < rules::kPawnsPerSeat; ++pawn) {
            // The home lock holds every pawn here.
            rules::testing::Put(locked, seat, pawn, rules::kHomePosition - rules::kHomeStretch);
        }
    }
    // The position must be shown before the turn begins, because it is the start of a turn that
    // finds no seat able to move. The same seat is set again, so the turn order stays as it was.
    board.ShowPosition(locked);
    flow.setCurrentPlayerIndex(flow.currentPlayerIndex);
    flow.SetTurn();
}

// A match nobody can move on again: the results window says so and lists the seats without a place.
TEST_F(WindowTest, AStalemateOpensTheResultsWithItsNotice) {
    StartOfflineMatch(2, MenuScene::kQuickToggle);
    GameGUIController& flow = *Flow();
    EndInStalemate(flow);
    // One game second lets the results window open before the flag and the picture are checked.
    Frames(static_cast<int>(1.0 / kFrame));
    ASSERT_TRUE(flow.stalemate);
    ASSERT_TRUE(flow.GameFinishWindow->activeInHierarchy());
    ASSERT_TRUE(SaveScreenshot("results-stalemate.png"));
}

// Both notices the results window may give, at the two phone sizes: the stalemate, and a refereed
// match's dice that failed their check.
class ResultsNotices : public WindowTest, public ::testing::WithParamInterface<testing::WindowSize> {
  protected:
    void SetUp() override { Open(GetParam().x, GetParam().y); }
};

TEST_P(ResultsNotices, AFailedDiceCheckIsShownUnderTheStalemate) {
    StartOfflineMatch(2, MenuScene::kQuickToggle);
    GameGUIController& flow = *Flow();
    // The stalemate's notice has to be there first: the test is about the second notice joining it
    // without replacing it.
    EndInStalemate(flow);
    Frames(static_cast<int>(1.0 / kFrame));
    auto& results = *flow.GameFinishWindow->GetComponent<GameFinishWindowController>();
    results.ShowDiceCheckFailed();
    EXPECT_EQ(results.notice->GetComponent<Text>()->text,
              std::string(GameFinishWindowController::kStalemateText) + "\n" +
                  GameFinishWindowController::kDiceCheckFailedText);
    Screenshot("results-dice-check-failed");
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, ResultsNotices, ::testing::ValuesIn(testing::kPhoneSizes),
                         testing::SizeTestName);

}  // namespace
}  // namespace tiravel::sdl
