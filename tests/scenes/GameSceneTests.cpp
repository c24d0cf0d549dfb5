/*
 * Clicks through the board scene and checks which windows and bubbles show and what they say. The
 * fixture starts a match of the own player K1 against one computer and lets half a second pass
 * before the test body runs. Taps go through the driver's click at an object's position, whereas
 * the friend request is accepted by calling its listener directly. Closing by button and accepting
 * are given extra time before the check.
 */
#include <gtest/gtest.h>

#include "core/MatchEvents.h"
#include "match/ChatWindowController.h"
#include "match/PlayerInfoController.h"
#include "online/InvitationListener2.h"
#include "platform/Button.h"
#include "platform/Text.h"
#include "scenes/GameScene.h"
#include "tests/match/MatchFixture.h"

namespace tiravel {
namespace {

// The board scene's buttons, tapped as a player taps them: a click at the button's place on the screen,
// after the scene has been built and its builder is long gone.
class GameSceneTaps : public testing::MatchFixture {
  protected:
    void SetUp() override {
        StartMatch("K1", {"K2_BOT"});
        driver.Advance(0.5);
    }

    void Tap(const GameObject& object) {
        // The step after the click lets callers check the outcome right away, without stepping the
        // driver themselves.
        driver.Click(object.WorldPosition());
        driver.StepOnce();
    }

    GameObject& InfoWindow() { return *Flow().PlayerInfoWindow->Find("Window"); }
};

TEST_F(GameSceneTaps, TappingTheOwnAvatarOpensTheOwnStatistics) {
    ASSERT_FALSE(InfoWindow().activeSelf());
    Tap(*Flow().PlayersAvatarsButton[0]);
    EXPECT_TRUE(InfoWindow().activeSelf());
    EXPECT_EQ(InfoWindow().Find("Name")->GetComponent<Text>()->text, "Me");
    EXPECT_FALSE(InfoWindow().Find("AddFriendButton")->activeSelf()) << "no friend request to oneself";

    Tap(*InfoWindow().Find("CloseButton"));
    // Opening is checked after one step, but the closed window is checked only after a second has
    // passed.
    driver.Advance(1.0);
    EXPECT_FALSE(InfoWindow().activeSelf());
}

TEST_F(GameSceneTaps, TheChatButtonOpensAndClosesTheChatAndAPhraseGoesToTheOwnBubble) {
    Tap(*Flow().ChatButton);
    ASSERT_TRUE(Flow().ChatWindow->activeSelf());
    Tap(*Flow().ChatButton);
    EXPECT_FALSE(Flow().ChatWindow->activeSelf());

    // Picking a phrase closes the chat, so it has to be opened anew here and again before the
    // emoji is tapped.
    Tap(*Flow().ChatButton);
    const auto& chat = *Flow().ChatWindow->GetComponent<ChatWindowController>();
    Tap(chat.gridView->GetChild(0));
    EXPECT_FALSE(Flow().ChatWindow->activeSelf());
    EXPECT_TRUE(Seat(0).ChatBubble->activeSelf());
    EXPECT_EQ(Seat(0).ChatBubbleText->GetComponent<Text>()->text, StaticStrings::chatMessages.front());

    Tap(*Flow().ChatButton);
    Tap(chat.horizontalEmojiView->GetChild(0));
    EXPECT_TRUE(Seat(0).ChatbubbleImage->activeSelf());
}

TEST_F(GameSceneTaps, TappingAnotherSeatsAvatarOpensThatSeatsStatistics) {
    // The seat is looked up by player id, so the test does not depend on where the computer was
    // placed.
    const int bot = SeatOf("K2_BOT");
    Tap(*Panel(bot).Avatar);
    EXPECT_TRUE(InfoWindow().activeSelf());
    EXPECT_EQ(InfoWindow().Find("Name")->GetComponent<Text>()->text, "Name of K2_BOT");
}

// Accepting an opponent's friend request says so; "Friend request sent!" is for the one who sent it.
TEST_F(GameSceneTaps, AcceptingAFriendRequestSaysYouAreNowFriends) {
    GameObject& canvas = *Flow().invitiationDialog->parent();
    Flow().invitiationDialog->GetComponent<InvitationListener2>()->accept();
    driver.Advance(0.5);
    GameObject* accepted = canvas.Find(GameScene::kAcceptedFriendWindow);
    // Must be an assert, since the lines below dereference the pointer.
    ASSERT_NE(accepted, nullptr);
    EXPECT_TRUE(accepted->activeSelf());
    EXPECT_EQ(accepted->Find("Text")->GetComponent<Text>()->text, "You are now friends!");
    EXPECT_FALSE(Flow().addedFriendWindow->activeSelf());
}

}  // namespace
}  // namespace tiravel
