/*
 * Drives the match screen as a player would, by pressing its buttons and sending events from other
 * clients, and checks what the screen shows, what the peers receive and what reaches the wallet. A
 * test first arranges what the match starts from (player record, room, count of ready players),
 * then StartMatch loads the scene, and stepping the virtual clock delivers answers and runs
 * timers. The order matters, because the scene starts with the state it finds. Peers in a room are
 * bare clients with no game behind them, so the tests send their events or set the ready count by
 * hand.
 */
#include <gtest/gtest.h>

#include "core/MatchEvents.h"
#include "match/ChatWindowController.h"
#include "match/GameFinishWindowController.h"
#include "match/LeaveMatchDialog.h"
#include "match/PlayerInfoController.h"
#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "tests/match/MatchFixture.h"
#include "tests/support/RecordingPlatformServices.h"

namespace tiravel {
namespace {

using testing::MatchFixture;

class ChatWindow : public MatchFixture {
  protected:
    // Opens the chat window of a match whose local player owns the given packs.
    ChatWindowController& Open(const std::string& emojiPacks, const std::string& phrasePacks) {
        // Replaces the record the fixture's constructor stored. This happens before the scene
        // loads, so the match starts with just these packs.
        GameManager::Instance().myPlayerData = MyPlayerData::FromValues(
            {{"Coins", "2000"}, {"Emoji", emojiPacks}, {"Chats", phrasePacks}, {"GamesPlayed", "0"}});
        StartMatch("K1", {"K2_BOT"});
        Flow().ShowHideChatWindow();
        driver.StepOnce();
        return *Flow().ChatWindow->GetComponent<ChatWindowController>();
    }

    static std::vector<std::string> Phrases(const ChatWindowController& chat) {
        std::vector<std::string> phrases;
        // Each child of the grid is a phrase's button, and the label is that button's first child.
        // The tests press the button itself, so both levels matter here.
        for (std::size_t i = 0; i < chat.gridView->childCount(); ++i) {
            phrases.push_back(chat.gridView->GetChild(i).GetChild(0).GetComponent<Text>()->text);
        }
        return phrases;
    }
};

TEST_F(ChatWindow, WithoutPurchasesOffersTheFreePhrasesAndTheFreeEmoji) {
    ChatWindowController& chat = Open("", "");
    EXPECT_EQ(Phrases(chat).size(), StaticStrings::chatMessages.size());
    // One pack is 12 emoji, and the free pack is there even when the record lists none.
    EXPECT_EQ(chat.horizontalEmojiView->childCount(), 12u);
    EXPECT_EQ(Flow().ChatButton->GetComponentInChildren<Text>()->text, "X");
}

TEST_F(ChatWindow, OffersTheBoughtPacksAfterTheFreeOnes) {
    // The first paid emoji pack is pack 1 of the pictures; phrase pack 2 is "Cheers".
    ChatWindowController& chat = Open(";'0'", ";'2'");
    const auto phrases = Phrases(chat);
    // The bought pack adds 6 phrases behind the free ones, so its first phrase stands at index
    // chatMessages.size().
    ASSERT_EQ(phrases.size(), StaticStrings::chatMessages.size() + 6);
    EXPECT_EQ(phrases[StaticStrings::chatMessages.size()], "Keep it going");
    ASSERT_EQ(chat.horizontalEmojiView->childCount(), 24u);
    // Bought id 0 means picture pack 1, which is pictures 12 to 23, so cell 23 must show picture
    // 23. The count of 24 alone would not notice a wrong pack.
    EXPECT_EQ(chat.horizontalEmojiView->GetChild(23).GetComponent<Image>()->sprite, chat.emojiSprites[23]);
}

TEST_F(ChatWindow, APressShowsTheChoiceInTheOwnBubbleAndClosesTheWindow) {
    ChatWindowController& chat = Open("", "");
    chat.horizontalEmojiView->GetChild(5).GetComponent<Button>()->Press();
    EXPECT_FALSE(Flow().ChatWindow->activeSelf());
    EXPECT_EQ(Flow().ChatButton->GetComponentInChildren<Text>()->text, "CHAT");
    const PlayerObject& me = Seat(0);
    EXPECT_TRUE(me.ChatBubble->activeSelf());
    // The bubble shows either a picture or a text. Both halves are checked, here and after the
    // phrase below, because the same bubble is reused and the earlier content has to give way.
    EXPECT_TRUE(me.ChatbubbleImage->activeSelf());
    EXPECT_FALSE(me.ChatBubbleText->activeSelf());
    EXPECT_EQ(me.ChatbubbleImage->GetComponent<Image>()->sprite, chat.emojiSprites[5]);

    // The press above closed the window, so this toggle opens it again for the second choice.
    Flow().ShowHideChatWindow();
    chat.gridView->GetChild(1).GetComponent<Button>()->Press();
    EXPECT_TRUE(me.ChatBubbleText->activeSelf());
    EXPECT_FALSE(me.ChatbubbleImage->activeSelf());
    EXPECT_EQ(me.ChatBubbleText->GetComponent<Text>()->text, "Play Fast");
    driver.Advance(5.0);
    EXPECT_FALSE(me.ChatBubble->activeSelf()) << "the bubble hides again by itself";
}

TEST_F(MatchFixture, ASeatsWindowFillsInWhenItsRecordArrives) {
    // The returned player id also serves as the peer's id in the room, so the window can find this
    // record by the seat's id.
    const std::string ann =
        CreateAccount("ann's phone", {{"GamesPlayed", "8"}, {"TwoPlayerWins", "1"}, {"Coins", "75"}});
    OpenRoom("K1", {ann});
    // The peer never sends a ready event, so both players are counted as ready before the scene
    // starts its ready wait.
    GameManager::Instance().readyPlayersCount = 2;
    StartMatch("K1", {ann});
    auto& info = *Flow().PlayerInfoWindow->GetComponent<PlayerInfoController>();

    Flow().ButtonClick(ann);
    ASSERT_TRUE(info.IsShowing());
    EXPECT_EQ(info.WinRateValue->GetComponent<Text>()->text, "-") << "the record has not arrived yet";
    driver.Advance(0.5);
    // 1 win in 8 games is 12.5 percent, which the window shows as 12%.
    EXPECT_EQ(info.WinRateValue->GetComponent<Text>()->text, "12%");
    EXPECT_EQ(info.CurrentMoneyValue->GetComponent<Text>()->text, "75");
}

TEST_F(MatchFixture, FourHumansTheLastOneLeftTakesTheLastPlaceAndEndsTheMatch) {
    // The local player is K4, so peers 0, 1 and 2 are the clients of K1, K2 and K3.
    OpenRoom("K4", {"K1", "K2", "K3"});
    GameManager::Instance().readyPlayersCount = 4;
    StartMatch("K4", {"K1", "K2", "K3"});
    driver.Advance(0.15);
    // Each finishes in his own turn and passes it on.
    const auto finishes = [&](std::size_t peer, const std::string& id) {
        // The finish goes out before the turn end, while the sender's seat still has the turn.
        SendFrom(peer, MatchEventCode::FinishedGame, FinishedGameEvent{id}.Encode());
        SendFrom(peer, MatchEventCode::NextPlayerTurn, NextPlayerTurnEvent{SeatOf(id)}.Encode());
    };
    ASSERT_EQ(Flow().currentPlayerIndex, SeatOf("K1"));
    finishes(0, "K1");
    finishes(1, "K2");
    EXPECT_FALSE(Flow().FinishWindowActive) << "two still play";
    finishes(2, "K3");

    ASSERT_TRUE(Flow().FinishWindowActive);
    ASSERT_EQ(Flow().playersFinished.size(), 4u);
    EXPECT_EQ(Flow().playersFinished.back()->id, "K4");
    // One report with the complete order. A second settle call would add another entry and fail
    // the comparison.
    EXPECT_EQ(Reports(), (std::vector<std::vector<std::string>>{{"K1", "K2", "K3", "K4"}}));
    const auto& sent = ReceivedBy(0);
    // The code is compared first because std::get throws when the content holds another type, and
    // the peer has received other events too.
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const auto& event) {
        return event.first == Code(MatchEventCode::FinishedGame) &&
               std::get<std::string>(event.second) == "K4";
    })) << "the others learn of the last finish";
}

TEST_F(MatchFixture, LeavingShowsAnInterstitialAndLeavesTheRoom) {
    testing::RecordingAdverts adverts;
    engine.services().adverts = &adverts;
    OpenRoom("K1", {"K2"});
    GameManager::Instance().readyPlayersCount = 2;
    StartMatch("K1", {"K2"});
    Flow().LeaveGame(false);
    driver.StepOnce();
    EXPECT_EQ(adverts.interstitialsShown, 1);
    EXPECT_FALSE(LocalClient()->InRoom());
    EXPECT_FLOAT_EQ(LocalClient()->backgroundTimeout(), StaticStrings::realtimeDisconnectTimeoutLong);
    // The engine outlives this local object, and the fixture's destructor still loads the menu
    // scene, so the pointer must be cleared before the test returns.
    engine.services().adverts = nullptr;
}

TEST_F(MatchFixture, AComputerSeatsTurnPassesOnEveryClientWithoutATurnEvent) {
    OpenRoom("K1", {"K2"});
    GameManager::Instance().readyPlayersCount = 2;  // K2's ready event; the computer seat counts itself
    // Seats are 0 for K1, 1 for K2 and 2 for the computer, which has the first turn.
    StartMatch("K1", {"K2", "K3_BOT"}, MyGameMode::Classic, 2);
    driver.Advance(0.15);
    ASSERT_EQ(Flow().currentPlayerIndex, 2);
    // How long the computer's turn takes is not fixed, so the loop stops at the first second in
    // which the turn has left seat 2. After 60 seconds it gives up, and the check below fails.
    for (int second = 0; second < 60 && Flow().currentPlayerIndex == 2; ++second) {
        driver.Advance(1.0);
    }
    // Seat 2 is the last of three, so the turn wraps round to seat 0.
    EXPECT_EQ(Flow().currentPlayerIndex, 0);
    const auto& sent = ReceivedBy(0);
    EXPECT_TRUE(std::none_of(sent.begin(), sent.end(), [](const auto& event) {
        return event.first == Code(MatchEventCode::NextPlayerTurn);
    }));
}

TEST_F(MatchFixture, APrivateMatchStartsOnceTwoSeatsAreReady) {
    OpenRoom("K1", {"K2", "K3"});
    // Three players are required here, yet a private match goes ahead with two: the local player
    // and the one added by hand below.
    StartMatch("K1", {"K2", "K3"}, MyGameMode::Classic, 0, true, MyGameType::Private);
    driver.Advance(0.3);
    EXPECT_FALSE(Flow().AllPlayersReady) << "only the local player is ready";
    ++GameManager::Instance().readyPlayersCount;  // one ready event
    driver.Advance(0.15);
    EXPECT_TRUE(Flow().AllPlayersReady);
}

class Sharing : public MatchFixture {
  protected:
    // The recorders are in place before the match starts and stay registered until TearDown.
    void SetUp() override {
        engine.services().social = &social;
        engine.services().shareSheet = &sheet;
        StartMatch("K1", {"K2_BOT"});
    }
    // The recorders are members of this class and are destroyed before the base fixture's
    // destructor loads the menu scene. TearDown runs before both, so the engine is not left with
    // pointers to dead objects.
    void TearDown() override {
        engine.services().social = nullptr;
        engine.services().shareSheet = nullptr;
    }
    testing::RecordingSocialClient social;
    testing::RecordingShareSheet sheet;
};

TEST_F(Sharing, AScreenshotGoesOutWithTheScoreTextAndTheStorePage) {
    Flow().ShareScreenShot();
    ASSERT_EQ(sheet.texts.size(), 1u);
    EXPECT_EQ(sheet.texts[0], StaticStrings::ShareScreenShotText + " " + StaticStrings::StorePageAddress());
    EXPECT_NE(StaticStrings::StorePageAddress().find("id=com.quorvane.tiravel"), std::string::npos);
}

TEST_F(Sharing, ASharedScreenshotSaysSoInAShortToast) {
    GameObject& toast = *Flow().GameFinishWindow->Find("SharedToast");
    Flow().ShowGameFinishWindow();
    EXPECT_FALSE(toast.activeSelf());
    Flow().ShareScreenShot();
    driver.StepOnce();
    // activeInHierarchy also needs the results window around the toast to be showing, which
    // activeSelf would not tell.
    EXPECT_TRUE(toast.activeInHierarchy());
    EXPECT_EQ(toast.GetComponentInChildren<Text>()->text, "Picture saved, text copied");
    driver.Advance(3.0);
    EXPECT_FALSE(toast.activeSelf()) << "and goes away by itself";
}

TEST_F(Sharing, TheResultsWindowOffersTheSocialShareOnlyToASocialSignIn) {
    auto& results = *Flow().GameFinishWindow->GetComponent<GameFinishWindowController>();
    // The sign-in type changes after the scene has started, so the button must follow the setting
    // as it stands at each showWindow call.
    for (const auto& [loggedType, shown] :
         std::vector<std::pair<std::string, bool>>{{"", false}, {"Guest", false}, {"Facebook", true}}) {
        engine.settings().SetString("LoggedType", loggedType);
        results.showWindow({}, {}, 200, 0);
        EXPECT_EQ(results.socialShareButton->activeSelf(), shown) << loggedType;
    }
}

TEST_F(MatchFixture, LeavingAsksWithTheTablesOwnStakeOrWithoutAStakeSentence) {
    EXPECT_EQ(LeaveMatchDialog::Question(500), "Leave the match? Your stake of 500 coins is lost.");
    EXPECT_EQ(LeaveMatchDialog::Question(2500), "Leave the match? Your stake of 2500 coins is lost.");
    // A stake of 0 drops the whole second sentence instead of naming 0 coins.
    EXPECT_EQ(LeaveMatchDialog::Question(0), "Leave the match?");
}

TEST_F(MatchFixture, APlayerWhoHasFinishedIsNotAskedBeforeLeaving) {
    StartMatch("K1", {"K2_BOT", "K3_BOT"});
    auto& dialog = *engine.Find("GameCanvas")->Find("LeaveDialog")->GetComponent<LeaveMatchDialog>();
    // The dialog opens normally first, so its staying closed further down is down to iFinished.
    dialog.Ask();
    EXPECT_TRUE(dialog.isOpen());
    dialog.No();
    Flow().iFinished = true;  // the stake is already settled: leaving loses nothing
    dialog.Ask();
    EXPECT_FALSE(dialog.isOpen());
    EXPECT_TRUE(Flow().FinishWindowActive) << "leave shows the results, as it always did after finishing";
}

TEST_F(Sharing, OnlyAFacebookPlayerSharesTheLinkAndOnlyARealPostPaysOncePerMatch) {
    Flow().FacebookShare();
    EXPECT_TRUE(social.shared.empty()) << "a guest has no Facebook";

    // Each use steps the clock once before it reads the wallet calls, so a claim still under way
    // has arrived when it is counted.
    const auto shareClaims = [&] { return WalletCalls("shareReward"); };
    engine.settings().SetString("LoggedType", "Facebook");
    // The first field says whether the share was cancelled and the last is the post id. This
    // answer is not cancelled but has no id, so it earns nothing.
    social.answer = {false, "", ""};
    Flow().FacebookShare();
    ASSERT_EQ(social.shared.size(), 1u);
    EXPECT_EQ(social.shared[0].title, StaticStrings::facebookShareLinkTitle);
    EXPECT_TRUE(shareClaims().empty()) << "no post id, no post, no reward";

    social.answer = {true, "", ""};
    Flow().FacebookShare();
    EXPECT_TRUE(shareClaims().empty()) << "cancelled";

    social.answer = {false, "", "post-17"};
    Flow().FacebookShare();
    ASSERT_EQ(shareClaims().size(), 1u);
    EXPECT_EQ(shareClaims()[0].reference, "post-17");
    // This is the id the fixture's wallet gave in answer to the stake at the start of the match.
    EXPECT_EQ(shareClaims()[0].matchId, "match-1") << "the reward is claimed for this match's stake";
    // A new post id shows that the limit belongs to the match and not to the post.
    social.answer = {false, "", "post-18"};
    Flow().FacebookShare();
    EXPECT_EQ(shareClaims().size(), 1u) << "once per match";
}

}  // namespace
}  // namespace tiravel
