#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/Autoplay.h"
#include "core/StaticStrings.h"
#include "ludo/GameDiceController.h"
#include "ludo/LudoPawnController.h"
#include "match/PlayerAvatarController.h"
#include "match/ReconnectWindowController.h"
#include "online/AccountScreens.h"
#include "platform/Text.h"
#include "social/FacebookFriendsMenu.h"
#include "tests/match/MatchDevice.h"
#include "tests/platform/sdl/WindowFixture.h"

namespace tiravel::sdl {
namespace {

using tiravel::testing::AnswerForOneRoomMatch;
using tiravel::testing::InMemoryBackend;
using tiravel::testing::InMemoryBackendStore;
using tiravel::testing::InMemoryRealtimeClient;
using tiravel::testing::InMemoryRealtimeHub;
using tiravel::testing::MatchDevice;

// Two friends play a match in the in-memory room service, each on a device of his own with the program's
// autoplay; the game's window, signed in on the way to the computer, watches it from the friends window.
class WatchWindow : public testing::GameWindowTest<::testing::TestWithParam<testing::WindowSize>> {
  protected:
    WatchWindow() : GameWindowTest(17) {}

    void SetUp() override {
        if (!HasDisplay()) {
            GTEST_SKIP() << "no X display";
        }
        GameManager::ResetInstanceForTests();
        OpenWindow("Tiravel (watch test)", GetParam());
        ASSERT_FALSE(HasFatalFailure());
        ClickAt(CanvasPart(LoginSplash::kCanvas, LoginSplash::kOfflineButton).WorldPosition());
        Frames(3);
        ASSERT_TRUE(InMenu());
        windowPlayer_ = BackendManager::BackendId;
        AnswerForOneRoomMatch(store_);
        a_ = std::make_unique<MatchDevice>(hub_, store_, "A", 0.02);
        b_ = std::make_unique<MatchDevice>(hub_, store_, "B", 0.02);
    }

    void TearDown() override {
        // The board lets go of the room before the room's clients go.
        CloseWindow();
        engine.services().realtime = nullptr;
        engine.services().backend = nullptr;
        client_.reset();
        tokens_.reset();
        a_.reset();
        b_.reset();
        GameManager::ResetInstanceForTests();
        BackendManager::BackendId.clear();
    }

    // The friends' match, started and played until both have pawns out on the track.
    void StartFriendsMatch() {
        RoomOptions table;
        table.maxPlayers = 2;
        a_->CreateRoom(table);
        a_->Frame();
        // What the room plays and its start, as a refereed match's record has them.
        hub_.RecordStart("room",
                         {{"m", std::string("ClassicTwoPlayer500")}, {"sd", std::string("A;B")}, {"fp", 0}});
        b_->JoinRoom();
        for (int frame = 0; frame < 3; ++frame) {
            a_->Frame();
            b_->Frame();
        }
        a_->StartMatch({{"B"}, MyGameMode::Classic, 0, {}});
        b_->StartMatch({{"A"}, MyGameMode::Classic, 0, {}});
        const auto bothOut = [this] {
            bool out = true;
            a_->With([&](GameGUIController& flow) {
                for (const auto& seat : flow.playerObjects) {
                    out = out && std::ranges::any_of(seat->pawns, [](const auto& pawn) {
                              return pawn->template GetComponent<LudoPawnController>()->currentPosition > 0;
                          });
                }
            });
            return out;
        };
        for (int frame = 0; frame < 20000 && !bothOut(); ++frame) {
            PlayFriends();
        }
        ASSERT_TRUE(bothOut());
    }

    void PlayFriends() {
        a_->Frame([this](Engine& device) { autoplayA_.Tick(device); });
        b_->Frame([this](Engine& device) { autoplayB_.Tick(device); });
    }

    // Window frames, the friends playing on meanwhile, until `done` holds; false after `frames`.
    bool WatchUntil(const std::function<bool()>& done, int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            if (done()) {
                return true;
            }
            // One process, one player: the friends' devices of this test each put theirs in place.
            BackendManager::BackendId = windowPlayer_;
            Frames(1);
            PlayFriends();
        }
        return done();
    }

    InMemoryRealtimeHub hub_;
    InMemoryBackendStore store_;
    std::unique_ptr<MatchDevice> a_;
    std::unique_ptr<MatchDevice> b_;
    Autoplay autoplayA_;
    Autoplay autoplayB_;
    std::string windowPlayer_;
    // The window's own connection to the room service, and a backend that gives realtime tokens as the
    // server's does; both outlive the board that holds on to them.
    std::optional<InMemoryRealtimeClient> client_;
    std::optional<InMemoryBackend> tokens_;
};

TEST_P(WatchWindow, WatchInTheFriendsListOpensTheFriendsBoardReadOnlyAndLeavingReturnsToTheMenu) {
    StartFriendsMatch();
    InMemoryRealtimeClient& watcher = client_.emplace(hub_, engine.dispatcher());
    engine.services().realtime = &watcher;
    watcher.ConnectUsingSettings({"W", {}}, "", "1.4");
    BackendManager& backend = *GameManager::Instance().backendManager;
    watcher.AddCallbackTarget(backend);

    // The friends list as the backend gives it: A is in a running match, C is not.
    auto& friends = *MenuPart(MenuScene::kFriends).GetComponent<FacebookFriendsMenu>();
    friends.SetWatchableFriends({"A"});
    friends.addBackendFriends({"A", "C"}, {"Ann", "Carl"}, {});
    friends.showFriends({}, {}, {});
    Frames(10);
    const auto& rows = friends.friendsObjects;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0]->Find("WatchFriendButton")->activeSelf());
    EXPECT_FALSE(rows[0]->Find("InviteFriendButton")->activeSelf());
    EXPECT_FALSE(rows[1]->Find("WatchFriendButton")->activeSelf());
    EXPECT_TRUE(rows[1]->Find("InviteFriendButton")->activeSelf());
    Screenshot("watch-friends-list");

    BackendManager::BackendId = windowPlayer_;
    Click(*rows[0]->Find("WatchFriendButton"));
    ASSERT_TRUE(WatchUntil([&] { return Flow() != nullptr && Flow()->AllPlayersReady; }, 400))
        << "the board opened for the friend's match";
    GameGUIController& flow = *Flow();
    EXPECT_TRUE(GameManager::Instance().watchingMatch);
    ASSERT_EQ(flow.playerObjects.size(), 2u);
    // The record's moves are on the board: both seats have pawns out.
    for (const auto& seat : flow.playerObjects) {
        EXPECT_TRUE(std::ranges::any_of(seat->pawns, [](const auto& pawn) {
            return pawn->template GetComponent<LudoPawnController>()->currentPosition > 0;
        })) << seat->id;
        EXPECT_FALSE(seat->dice->GetComponent<GameDiceController>()->isMyDice) << seat->id;
    }
    EXPECT_FALSE(CanvasShows("GameCanvas", "BottomBar/ChatButton"));
    EXPECT_FALSE(CanvasShows("GameCanvas", "SuperDicePanel"));
    EXPECT_TRUE(CanvasShows("GameCanvas", "BottomBar/Watching"));
    Screenshot("watch-board");

    // The live turns follow: the turn passes on while the window watches.
    const int turnAtEntry = flow.currentPlayerIndex;
    ASSERT_TRUE(WatchUntil([&] { return Flow()->currentPlayerIndex != turnAtEntry; }, 2000));
    // A friend's connection drops: his seat waits for him, and says so.
    flow.ShowSeatAway("B", true);
    PlayerAvatarController& panel = *flow.AvatarOf(*flow.playerObjects[1]);
    EXPECT_TRUE(panel.awayObject->activeSelf());
    Screenshot("watch-board-away");
    flow.ShowSeatAway("B", false);
    EXPECT_FALSE(panel.awayObject->activeSelf());

    // Leaving asks nothing (nothing is at stake) and ends the watching.
    BackendManager::BackendId = windowPlayer_;
    Click(CanvasPart("GameCanvas", "TopBar/LeaveButton"));
    ASSERT_TRUE(WatchUntil([&] { return InMenu(); }, 100));
    EXPECT_FALSE(watcher.InRoom());
    EXPECT_FALSE(GameManager::Instance().watchingMatch);
}

// The menu while the player holds a seat in a running match: "Return to your match" over the title.
TEST_P(WatchWindow, TheMenuOffersToReturnToARunningMatch) {
    GameManager::Instance().menuScreen->OfferReturnToMatch(true);
    Frames(3);
    GameObject& offer = MenuPart(MenuScene::kReturnToMatchButton);
    ASSERT_TRUE(offer.activeInHierarchy());
    EXPECT_EQ(offer.Find("Label")->GetComponent<Text>()->text, "RETURN TO YOUR MATCH");
    EXPECT_FALSE(CanvasShows(MenuScene::kCanvas, "GameTitle/Pawns"));
    Screenshot("menu-return-to-match");
    GameManager::Instance().menuScreen->OfferReturnToMatch(false);
    Frames(1);
    EXPECT_FALSE(offer.activeInHierarchy());
}

// The window's player at A's table: his connection drops mid-match, the board says it is reconnecting with
// the seconds the match waits, and the game takes his seat again by itself, the board as the record has it.
TEST_P(WatchWindow, ALostConnectionShowsReconnectingAndTheGameGoesBackToItsSeatOnTheSameBoard) {
    // The window's player needs a backend that gives realtime tokens, as the server's does.
    InMemoryBackend& tokens = tokens_.emplace(store_, engine.dispatcher());
    tokens.LoginWithCustomId(StaticStrings::BackendTitleID, windowPlayer_, true, [](const LoginResult&) {},
                             {});
    engine.services().backend = &tokens;
    InMemoryRealtimeClient& seat = client_.emplace(hub_, engine.dispatcher());
    engine.services().realtime = &seat;
    BackendManager& backend = *GameManager::Instance().backendManager;
    seat.AddCallbackTarget(backend);
    seat.ConnectUsingSettings({windowPlayer_, {}}, "", "1.4");
    // The other member's ready event, counted as the matchmaking counts it.
    const EventSubscription readiness(seat, [](std::uint8_t code, const EventContent&, int) {
        if (code == Code(MatchEventCode::ReadyToPlay)) {
            ++GameManager::Instance().readyPlayersCount;
        }
    });
    RoomOptions table;
    table.maxPlayers = 2;
    a_->CreateRoom(table);
    a_->Frame();
    hub_.RecordStart(
        "room",
        {{"m", std::string("ClassicTwoPlayer500")}, {"sd", std::string("A;") + windowPlayer_}, {"fp", 0}});
    seat.JoinRoom("room");
    Frames(3);
    a_->StartMatch({{windowPlayer_}, MyGameMode::Classic, 0, {}});
    GameManager& game = GameManager::Instance();
    game.offlineMode = false;  // the window signed in on the way to the computer
    game.isLocalMultiplayer = false;
    game.payoutCoins = 500;
    game.mode = MyGameMode::Classic;
    game.type = MyGameType::TwoPlayer;
    game.requiredPlayers = 2;
    game.opponentsIDs[0] = "A";
    game.opponentsNames[0] = "Ann";
    backend.LoadGameScene();
    Autoplay player;
    const auto play = [&] {
        BackendManager::BackendId = windowPlayer_;
        Frames(1);
        player.Tick(engine);
        a_->Frame([this](Engine& device) { autoplayA_.Tick(device); });
    };
    const auto positions = [](const GameGUIController& flow) {
        std::vector<int> all;
        for (const auto& each : flow.playerObjects) {
            for (const auto& pawn : each->pawns) {
                all.push_back(pawn->GetComponent<LudoPawnController>()->currentPosition);
            }
        }
        return all;
    };
    const auto pawnsOut = [&] {
        return Flow() != nullptr && Flow()->AllPlayersReady && Flow()->playerObjects.size() == 2 &&
               std::ranges::count(positions(*Flow()), -1) <= 5;
    };
    for (int frame = 0; frame < 3000 && !pawnsOut(); ++frame) {
        play();
    }
    ASSERT_TRUE(pawnsOut()) << "the match runs, with pawns out";

    seat.LoseConnection();
    const auto windowShown = [&] { return CanvasShows(ReconnectWindowController::kObjectName, "Window"); };
    for (int frame = 0; frame < 5 && !windowShown(); ++frame) {
        play();
    }
    ASSERT_TRUE(windowShown());
    EXPECT_EQ(
        CanvasPart(ReconnectWindowController::kObjectName, "Window/Panel/Title").GetComponent<Text>()->text,
        "Reconnecting...");
    Screenshot("rejoin-reconnecting");

    // Back in its seat once the next try reaches the service; A's board meanwhile waits for this seat.
    ASSERT_TRUE(WatchUntil(
        [&] { return seat.InRoom() && !windowShown() && Flow() != nullptr && Flow()->AllPlayersReady; }, 600))
        << "the game took its seat again";
    std::vector<int> atA;
    a_->With([&](GameGUIController& flow) { atA = positions(flow); });
    EXPECT_EQ(positions(*Flow()), atA) << "the board as the record has it";
    EXPECT_FALSE(GameManager::Instance().watchingMatch);
    Screenshot("rejoin-back-in-the-match");
    // And the match goes on from here: the turn passes between the two boards.
    const int turn = Flow()->currentPlayerIndex;
    for (int frame = 0; frame < 3000 && Flow() != nullptr && Flow()->currentPlayerIndex == turn; ++frame) {
        play();
    }
    ASSERT_NE(Flow(), nullptr);
    EXPECT_NE(Flow()->currentPlayerIndex, turn);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WatchWindow, ::testing::ValuesIn(testing::kPhoneSizes),
                         testing::SizeTestName);

}  // namespace
}  // namespace tiravel::sdl
