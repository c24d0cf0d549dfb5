/*
 * Runs the match screen in a real window and judges it from outside, by clicks, key presses,
 * object states and captured pixels. The fixtures start an offline match or open a window of a
 * given size; the tests then find objects by path under GameCanvas and let frames pass before they
 * look. Pixel tests capture a frame, switch an object off, capture again and count sample points
 * that changed, with LayoutBox naming the region in layout units. The picture tests save
 * screenshots at the phone sizes, in the default language and in French, and use Autoplay to reach
 * the later stages of a match.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/Autoplay.h"
#include "core/StaticStrings.h"
#include "ludo/GamePowerPlay.h"
#include "match/LeaveMatchDialog.h"
#include "match/PlayerInfoController.h"
#include "platform/ArtNames.h"
#include "platform/Image.h"
#include "platform/ScrollList.h"
#include "platform/Text.h"
#include "tests/platform/sdl/WindowFixture.h"

namespace tiravel::sdl {
namespace {

using testing::Distance;

// A rectangle of the reference layout, from an object's centre, size and scale.
struct LayoutBox {
    // The top left corner; max is the bottom right, as y grows downwards.
    Vec2 min;
    Vec2 max;

    // Takes the world position as the centre and spreads half the scaled size to both sides. A 200
    // x 100 object at (540, 960) with scale 1 gives (440, 910) to (640, 1010).
    static LayoutBox Of(const GameObject& object) {
        const Vec2 half = object.transform().sizeDelta * object.WorldScale() * 0.5f;
        const Vec2 centre = object.WorldPosition();
        return {centre - half, centre + half};
    }
    // Takes the larger of the minimums and the smaller of the maximums. Boxes that do not meet
    // come out inverted, for example 0..10 and 20..30 give 20..10, which empty() reports.
    LayoutBox Intersect(const LayoutBox& other) const {
        return {{std::max(min.x, other.min.x), std::max(min.y, other.min.y)},
                {std::min(max.x, other.max.x), std::min(max.y, other.max.y)}};
    }
    LayoutBox Inset(float margin) const { return {min + Vec2{margin, margin}, max - Vec2{margin, margin}}; }
    // Boxes that merely touch along an edge count as empty, because they share no area to sample.
    bool empty() const { return min.x >= max.x || min.y >= max.y; }
    bool Inside(const LayoutBox& outer) const {
        return min.x >= outer.min.x && min.y >= outer.min.y && max.x <= outer.max.x && max.y <= outer.max.y;
    }
};

// Layout positions run from the top left corner of the 1080 x 1920 reference screen.
const LayoutBox kWholeLayout{{0, 0}, {1080, 1920}};

// The match screen in its window: four seats offline, the local player at the bottom.
class MatchScreen : public testing::WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // A skip or a fatal failure in the base set-up returns from that function alone, so it has
        // to be asked for here before a match is started on a window that may not exist.
        if (!IsSkipped() && !HasFatalFailure()) {
            StartOfflineMatch(4, MenuScene::kClassicToggle);
        }
    }

    GameObject& Part(std::string_view path) {
        GameObject* part = engine.Find("GameCanvas")->Find(path);
        EXPECT_NE(part, nullptr) << path;
        return *part;
    }
    GameObject& SuperDiceButton() { return Part("SuperDicePanel/SuperDiceButton"); }
    GameObject& SuperDiceWindow() { return Part("SuperDicePanel/SuperDiceWindow"); }
    GameObject& InfoWindow() { return Part("PlayerInfoWindow/Window"); }
    GameObject& LeaveDialog() { return Part("LeaveDialog"); }

    // Pixels inside `box` (every fourth window pixel each way) that differ between two frames.
    int Differences(const PixelImage& a, const PixelImage& b, const LayoutBox& box) {
        int differing = 0;
        // Four window pixels in layout units: at a viewport scale of 0.5 the step is 8. Sampling
        // starts half a step in, so no point falls on the box's own edge, and an empty box yields
        // 0.
        const float step = 4 / window->viewport().scale;
        for (float x = box.min.x + step / 2; x < box.max.x; x += step) {
            for (float y = box.min.y + step / 2; y < box.max.y; y += step) {
                // Small colour distances, up to 30, are taken as equal.
                differing += Distance(SeenAt(a, {x, y}), SeenAt(b, {x, y})) > 30 ? 1 : 0;
            }
        }
        return differing;
    }
};

TEST_F(MatchScreen, TheBackKeyClosesThePanelsFromTheTopAndThenAsksToLeave) {
    GameGUIController& flow = *Flow();
    // The three panels are opened in the order chat, super dice, information window, and the back
    // key is expected to close them in the reverse order, one for each press.
    Click(*flow.ChatButton);
    Click(SuperDiceButton());
    Click(*flow.PlayersAvatarsButton[1]);  // the information window of the seat on the left
    Settle();
    ASSERT_TRUE(flow.ChatWindow->activeSelf());
    ASSERT_TRUE(SuperDiceWindow().activeSelf());
    ASSERT_TRUE(InfoWindow().activeSelf());

    PressKey(SDLK_ESCAPE);
    Settle();
    EXPECT_FALSE(InfoWindow().activeSelf()) << "the information window lies on top and closes first";
    EXPECT_TRUE(SuperDiceWindow().activeSelf());
    PressKey(SDLK_ESCAPE);
    EXPECT_FALSE(SuperDiceWindow().activeSelf());
    EXPECT_TRUE(flow.ChatWindow->activeSelf());
    PressKey(SDLK_ESCAPE);
    EXPECT_FALSE(flow.ChatWindow->activeSelf());
    // Closing by key must also leave the chat button with its caption for a closed chat, not just
    // hide the window.
    EXPECT_EQ(flow.ChatButton->GetComponentInChildren<Text>()->text, "CHAT");
    EXPECT_FALSE(LeaveDialog().activeSelf());

    PressKey(SDLK_ESCAPE);
    Settle();
    ASSERT_TRUE(LeaveDialog().activeSelf()) << "with nothing open the back key asks whether to leave";
    EXPECT_EQ(LeaveDialog().Find("Question")->GetComponent<Text>()->text,
              "Leave the match? Your stake of 500 coins is lost.");
    PressKey(SDLK_ESCAPE);
    EXPECT_FALSE(LeaveDialog().activeSelf()) << "the back key on the question is \"No\"";
    // A wrongly started scene change would need some frames to show, so the scene name is read
    // after a few.
    Frames(5);
    EXPECT_EQ(engine.scenes().activeSceneName(), GameScene::kName);
}

TEST_F(MatchScreen, LeaveAsksAndNoKeepsTheMatchWhileYesLeavesIt) {
    Click(Part("TopBar/LeaveButton"));
    Settle();
    ASSERT_TRUE(LeaveDialog().activeSelf()) << "one stray click does not cost the stake";
    ASSERT_TRUE(SaveScreenshot("match-leave-question.png"));
    Click(*LeaveDialog().Find("NoButton"));
    Frames(5);
    EXPECT_FALSE(LeaveDialog().activeSelf());
    EXPECT_EQ(engine.scenes().activeSceneName(), GameScene::kName) << "\"No\" keeps the match";
    EXPECT_TRUE(Flow()->AllPlayersReady);

    Click(Part("TopBar/LeaveButton"));
    Settle();
    Click(*LeaveDialog().Find("YesButton"));
    // RunWhile goes on as long as its condition holds, so the condition is the negation of what is
    // awaited.
    ASSERT_TRUE(RunWhile([&] { return engine.scenes().activeSceneName() != MenuScene::kName; }, 5))
        << "\"Yes\" leaves the match";
}

TEST_F(MatchScreen, TheSuperDicePanelIsDrawnAboveTheLocalCardAndFullyInSight) {
    Click(SuperDiceButton());
    Settle();
    GameObject& panel = SuperDiceWindow();
    ASSERT_TRUE(panel.activeSelf());
    GameObject& localCard = *Flow()->Players[0]->Find("Main");
    const LayoutBox overlap = LayoutBox::Of(panel).Intersect(LayoutBox::Of(localCard));
    // Without an overlap the pixel comparison below would sample nothing and pass without proving
    // anything.
    ASSERT_FALSE(overlap.empty()) << "the panel opens over the local player's card";
    EXPECT_TRUE(LayoutBox::Of(panel).Inside(kWholeLayout)) << "the whole panel is on the screen";

    // Frames with and without the card: where the panel lies (but for its rounded, blended edge) they must
    // not differ.
    const LayoutBox under = overlap.Inset(4 / window->viewport().scale);
    // The card is switched back on before returning, so the measurement can be repeated with the
    // panel hidden.
    const auto cardMakesADifference = [&] {
        const PixelImage withCard = window->CaptureFrame();
        localCard.SetActive(false);
        const PixelImage withoutCard = window->CaptureFrame();
        localCard.SetActive(true);
        return Differences(withCard, withoutCard, under);
    };
    EXPECT_EQ(cardMakesADifference(), 0) << "nothing of the card shows through the panel";
    // The counter-check: the same measurement must now notice the card. It shows that the zero
    // above came from the panel covering the card and not from a region where the card draws
    // nothing.
    panel.SetActive(false);
    EXPECT_GT(cardMakesADifference(), 0) << "the card is there, under the panel";
}

TEST_F(MatchScreen, AScrolledListDrawsAndTakesPressesOnlyInsideItsOwnRectangle) {
    GameGUIController& flow = *Flow();
    // A bought pack makes four rows of emoji, two of them in sight.
    (*GameManager::Instance().myPlayerData.data)["Emoji"].value = ";'0'";
    Click(*flow.ChatButton);
    GameObject& grid = *flow.ChatWindow->Find("Emoji");
    GameObject& content = *grid.Find("Content");
    ASSERT_GT(content.childCount(), 6u);
    // The first row of emoji scrolled half out of the grid, up to where the phrases are.
    grid.GetComponent<ScrollList>()->ScrollBy(60);
    Frames(2);
    GameObject& hidden = content.GetChild(0);
    const LayoutBox gridBox = LayoutBox::Of(grid);
    const LayoutBox emojiBox = LayoutBox::Of(hidden);
    ASSERT_LT(emojiBox.min.y, gridBox.min.y) << "the first emoji reaches out of the grid";
    // The strip of the first emoji that lies above the grid: its full width, from its own top to
    // the grid's top. An emoji from y 500 to 620 and a grid starting at 560 give the strip 500 to
    // 560.
    const LayoutBox outside{{emojiBox.min.x, emojiBox.min.y}, {emojiBox.max.x, gridBox.min.y}};

    const PixelImage scrolled = window->CaptureFrame();
    // The whole content is hidden, not just the first emoji, so anything the list draws into the
    // strip shows up as a difference.
    content.SetActive(false);
    const PixelImage withoutEmoji = window->CaptureFrame();
    content.SetActive(true);
    EXPECT_EQ(Differences(scrolled, withoutEmoji, outside), 0) << "nothing of it is drawn outside the grid";
    EXPECT_GT(Differences(scrolled, withoutEmoji, emojiBox.Intersect(gridBox)), 0)
        << "the part inside the grid is drawn";

    // The press goes to the middle of the strip, where the emoji would be hit if the grid did not
    // clip input as it clips drawing.
    ClickAt({hidden.WorldPosition().x, (outside.min.y + outside.max.y) / 2});
    GameObject& myPicture = *flow.PlayersChatBubblesImage[0];
    // Both conditions together mean "sent": a hidden bubble may hold any sprite, and a visible one
    // may show something else.
    EXPECT_FALSE(myPicture.activeInHierarchy() &&
                 myPicture.GetComponent<Image>()->sprite == hidden.GetComponent<Image>()->sprite)
        << "a press outside the grid does not send the emoji hidden there";
}

// The first frame after PLAY shows the board once it is set up, never the unplaced seats before.
class MatchScreenStart : public testing::WindowFixture {};

TEST_F(MatchScreenStart, NothingIsDrawnBeforeTheMatchScreenIsSetUp) {
    // The menu is walked by hand so that the test can stop on the first frame in which the match
    // flow exists, before the seats are created.
    Click(MenuPart(MenuScene::kVsComputerButton));
    Settle();
    Click(MenuPart(MenuScene::kOfflineFour));
    Click(MenuPart(MenuScene::kOfflinePlay));
    ASSERT_TRUE(RunWhile([&] { return Flow() == nullptr; }, 5));
    ASSERT_EQ(Flow()->playerObjects.size(), 0u) << "this frame comes before the set-up";
    const PixelImage first = window->CaptureFrame();
    int drawn = 0;
    // A grid of points 25 units apart, 43 across and 77 down, is compared with the background
    // colour.
    for (float x = 10; x < 1080; x += 25) {
        for (float y = 10; y < 1920; y += 25) {
            drawn += Distance(SeenAt(first, {x, y}), art::kBackground) > 20 ? 1 : 0;
        }
    }
    EXPECT_EQ(drawn, 0) << "only the background before the set-up";
    Frames(1);
    EXPECT_EQ(Flow()->playerObjects.size(), 4u);
    const PixelImage next = window->CaptureFrame();
    EXPECT_GT(Distance(SeenAt(next, {540, 960}), art::kBackground), 20) << "then the board";
}

// What a player sees, saved for a look at the two phone sizes: the bottom bar, the super-dice panel open,
// the chat window's emoji grid.
class MatchScreenPictures : public testing::WindowFixture,
                            public ::testing::WithParamInterface<testing::WindowSize> {
  protected:
    // Opens the window at the parameter's size in place of the base set-up, and leaves starting
    // the match to the test, so that a derived fixture can choose another table.
    void SetUp() override { Open(GetParam().x, GetParam().y); }
};

TEST_P(MatchScreenPictures, AreSavedAtPhoneSizes) {
    StartOfflineMatch(4, MenuScene::kClassicToggle);
    const std::string size = testing::SizeName(GetParam());
    Frames(5);
    ASSERT_TRUE(SaveScreenshot("match-" + size + ".png"));
    GameObject& superDice = *engine.Find("GameCanvas")->Find("SuperDicePanel/SuperDiceButton");
    Click(superDice);
    Frames(10);
    ASSERT_TRUE(SaveScreenshot("match-" + size + "-super-dice.png"));
    Click(superDice);
    Click(*Flow()->ChatButton);
    Frames(3);
    ASSERT_TRUE(SaveScreenshot("match-" + size + "-chat.png"));
    Click(*Flow()->ChatButton);

    // The local player to choose between pawns, their rings pulsing.
    Autoplay autoplay(0.5);
    // True once a pawn of the local seat shows its ring. Empty handles are skipped, and a ring
    // under an inactive parent does not count.
    const auto highlighted = [&] {
        for (const Handle<GameObject>& pawn : Flow()->PlayersPawns[0].objectsArray) {
            if (pawn && pawn->Find("Highlight")->activeInHierarchy()) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(RunWhile([&] { return !highlighted(); }, 600, &autoplay));
    // These frames run without the autoplayer, so it cannot choose a pawn before the picture is
    // taken.
    Frames(4);
    ASSERT_TRUE(SaveScreenshot("match-" + size + "-highlight.png"));
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, MatchScreenPictures, ::testing::ValuesIn(testing::kPhoneSizes),
                         testing::SizeTestName);

// The board of a player who chose French, and its results: match-fr-<size>.png, match-fr-<size>-results.png.
class FrenchMatchScreenPictures : public MatchScreenPictures {
  protected:
    void SetUp() override {
        // The language is set before the window opens and the match is built, so their texts are
        // made in French from the start.
        engine.settings().SetInt(SettingsKeys::Language, 1);
        MatchScreenPictures::SetUp();
    }
};

TEST_P(FrenchMatchScreenPictures, AreSavedAtPhoneSizes) {
    StartOfflineMatch(2, MenuScene::kQuickToggle);
    const std::string size = testing::SizeName(GetParam());
    Frames(5);
    EXPECT_EQ(Flow()->firstPrizeObject->Find("Caption")->GetComponent<Text>()->text, "1ER PRIX");
    ASSERT_TRUE(SaveScreenshot("match-fr-" + size + ".png"));
    PressKey(SDLK_ESCAPE);
    Settle();
    GameObject* leave = engine.Find("GameCanvas")->Find("LeaveDialog");
    ASSERT_TRUE(leave != nullptr && leave->activeSelf());
    EXPECT_EQ(leave->Find("Question")->GetComponent<Text>()->text,
              "Quitter la partie ? Votre mise de 500 pièces est perdue.");
    ASSERT_TRUE(SaveScreenshot("match-fr-" + size + "-leave.png"));
    // The question is closed again before the autoplayer takes over, so that the match can be
    // played to its results.
    PressKey(SDLK_ESCAPE);
    Settle();
    Autoplay autoplay(0.2);
    ASSERT_TRUE(RunWhile([&] { return !Flow()->FinishWindowActive; }, 3600, &autoplay));
    Frames(5);
    ASSERT_TRUE(SaveScreenshot("match-fr-" + size + "-results.png"));
}

// A derived fixture's tests need their own instantiation; the one for MatchScreenPictures does not
// cover them.
INSTANTIATE_TEST_SUITE_P(PhoneSizes, FrenchMatchScreenPictures, ::testing::ValuesIn(testing::kPhoneSizes),
                         testing::SizeTestName);

}  // namespace
}  // namespace tiravel::sdl
