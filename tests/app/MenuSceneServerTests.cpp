// The menu scene headless with the real clients, against a tiravel-server process, and a second player
// on the same server: the private-code dialog joining the room that player opened, the profile that player
// reads, and the friends window following that player's presence through the chat service.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "app/OnlineServices.h"
#include "core/GameManager.h"
#include "core/StaticStrings.h"
#include "online/BackendManager.h"
#include "online/ControlAvatars.h"
#include "platform/Engine.h"
#include "platform/HeadlessDriver.h"
#include "platform/Log.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/Widgets.h"
#include "platform/net/NetServices.h"
#include "platform/sdl/SdlPictureDecoder.h"
#include "scenes/ChallengeDialog.h"
#include "scenes/GameScene.h"
#include "scenes/LoginSplash.h"
#include "scenes/MatchmakingScreen.h"
#include "scenes/MenuScene.h"
#include "social/FacebookFriendsMenu.h"
#include "tests/app/ServerSceneFixture.h"
#include "tests/platform/net/NetTestSupport.h"

namespace tiravel {
namespace {

using namespace std::chrono_literals;

constexpr const char* kGameVersion = "1.4";

// What the second player's room client heard.
struct RoomHeard : IRealtimeCallbacks {
    bool inMaster = false;
    bool inRoom = false;
    std::vector<std::string> entered;

    void OnConnectedToMaster() override { inMaster = true; }
    void OnJoinedRoom() override { inRoom = true; }
    void OnPlayerEnteredRoom(const RealtimePlayer& player) override { entered.push_back(player.userId); }
};

// What the second player's chat client heard.
struct ChatHeard : IChatListener {
    bool connected = false;
    std::vector<std::string> messages;

    void OnConnected() override { connected = true; }
    void OnDisconnected() override { connected = false; }
    void OnSubscribed(const std::vector<std::string>&, const std::vector<bool>&) override {}
    void OnStatusUpdate(const std::string&, int, bool, const std::string&) override {}
    void OnPrivateMessage(const std::string&, const std::string& message, const std::string&) override {
        messages.push_back(message);
    }
};

// A second player's device: its own clients of the same server, answering on the test's main thread.
// It signs in as the game does: the backend display name is the player id, the visible name in the record.
class OtherPlayer {
  public:
    OtherPlayer(MainThreadDispatcher& mainThread, std::uint16_t port, const IPictureDecoder& pictures)
        : clients_(mainThread, net::testing::LoopbackSettings(port), pictures) {
        clients_.Realtime().AddCallbackTarget(room);
    }
    ~OtherPlayer() {
        clients_.Realtime().RemoveCallbackTarget(room);
        chat_.reset();
    }

    // Issues the sign-in; done once `token` is set.
    void SignIn(const std::string& guest, const std::string& name) {
        IGameBackend& backend = clients_.Backend();
        backend.LoginWithCustomId(
            StaticStrings::BackendTitleID, guest, true,
            [this, &backend, name](const LoginResult& login) {
                playerId = login.playerId;
                backend.UpdateDisplayName(
                    playerId, [] {}, nullptr);
                backend.UpdateUserData(
                    {{std::string(MyPlayerData::PlayerName), name},
                     {"LoggedType", "Guest"},
                     {std::string(MyPlayerData::AvatarIndexKey), "2"}},
                    UserDataVisibility::Public, [] {}, nullptr);
                backend.GetRealtimeToken(
                    StaticStrings::RealtimeAppID, [this](const std::string& issued) { token = issued; },
                    nullptr);
            },
            nullptr);
    }
    void ConnectRealtime() {
        clients_.Realtime().ConnectUsingSettings({playerId, {{"username", playerId}, {"Token", token}}},
                                                 StaticStrings::RealtimeAppID, kGameVersion);
    }
    void GoOnline() {
        chat_ = clients_.MakeChatClient(chat);
        chat_->Connect(StaticStrings::ChatAppID, kGameVersion, {playerId, playerId, token});
    }
    void GoOffline() {
        chat_->Disconnect();
        chat.connected = false;
    }
    // What the frame loop does for the chat client.
    void Service() {
        if (chat_) {
            chat_->Service();
        }
    }
    IChatClient& Chat() { return *chat_; }
    IGameBackend& Backend() { return clients_.Backend(); }
    IRealtimeClient& Realtime() { return clients_.Realtime(); }

    RoomHeard room;
    ChatHeard chat;
    std::string playerId;
    std::string token;

  private:
    net::NetServices clients_;
    std::unique_ptr<IChatClient> chat_;
};

class MenuSceneServer : public testing::ServerSceneTest {
  protected:
    MenuSceneServer() : ServerSceneTest(11) {}

    void SetUp() override {
        ServerSceneTest::SetUp();
        other = std::make_unique<OtherPlayer>(otherThread, server.Port(), pictures);
    }
    void TearDown() override {
        other.reset();
        ServerSceneTest::TearDown();
    }
    void BetweenSteps() override {
        otherThread.Drain();
        other->Service();
    }

    // This device signs in as a guest through the sign-in scene and waits in the menu, in the lobby and
    // on the chat service; the other player signs in meanwhile.
    void SignInBoth() {
        engine.scenes().LoadScene(LoginSplash::kName);
        driver.StepOnce();
        other->SignIn("other-device", "Bea");
        driver.Click(engine.Find(LoginSplash::kCanvas)->Find(LoginSplash::kGuestButton)->WorldPosition());
        ASSERT_TRUE(RunUntil([&] {
            return engine.scenes().activeSceneName() == MenuScene::kName &&
                   engine.services().realtime->InLobby() && !other->token.empty();
        }));
        ASSERT_TRUE(RunUntil([&] { return GameManager::Instance().chatClient != nullptr; }));
    }

    // Runs the other player's device only: what reaches this device meanwhile waits for its next frame.
    bool RunOtherUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(2ms);
            otherThread.Drain();
        }
        return true;
    }
    // Lets the screen's show and hide animations end.
    void Settle() {
        RunUntil([] { return false; }, 400ms);
    }

    GameObject& Part(std::string_view path) {
        GameObject* canvas = engine.Find(MenuScene::kCanvas);
        GameObject* part = canvas ? canvas->Find(path) : nullptr;
        EXPECT_NE(part, nullptr) << path;
        return *part;
    }
    bool Shown(std::string_view path) { return Part(path).activeInHierarchy(); }
    void Press(GameObject& object) {
        driver.Click(object.WorldPosition());
        Settle();
    }
    void Press(std::string_view path) { Press(Part(path)); }
    void TypeCode(const std::string& code) {
        Press(MenuScene::kCodeField);
        Part(MenuScene::kCodeField).GetComponent<InputField>()->SetText("");
        driver.Type(code);
        driver.StepOnce();
    }
    std::string FailedMessage() { return Part(MenuScene::kCodeFailed).GetComponent<Text>()->text; }

    // The other player opens a hidden private room as the game does: its code, stake and mode.
    void OpenPrivateRoom(const std::string& code, int stake, const char* mode, int seats) {
        if (!other->room.inMaster) {
            other->ConnectRealtime();
            ASSERT_TRUE(RunUntil([&] { return other->room.inMaster; }));
        }
        RoomOptions options;
        options.maxPlayers = seats;
        options.isVisible = false;
        options.customProperties = {{"pc", std::int32_t{stake}}, {"pm", std::string(mode)}};
        other->Realtime().CreateRoom(code, options);
        ASSERT_TRUE(RunUntil([&] { return other->room.inRoom; }));
    }

    // The other player's device answers on a main thread of its own.
    MainThreadDispatcher otherThread;
    std::unique_ptr<OtherPlayer> other;
};

TEST_F(MenuSceneServer, TheCodeDialogJoinsTheHiddenRoomAnotherPlayerOpenedAndTakesItsStakeAndMode) {
    SignInBoth();
    OpenPrivateRoom("48151623", 2000, "Master", 2);

    Press(MenuScene::kPrivateTableButton);
    Press(MenuScene::kEnterCode);
    TypeCode("11112222");
    Press(MenuScene::kCodeJoin);
    ASSERT_TRUE(RunUntil([&] { return Shown(MenuScene::kCodeFailed); }));
    EXPECT_EQ(FailedMessage(), "No table has this code. Check the digits with your friend.");

    TypeCode("48151623");
    Press(MenuScene::kCodeJoin);
    ASSERT_TRUE(RunUntil([&] { return other->room.entered.size() == 1; }));
    EXPECT_EQ(other->room.entered[0], BackendManager::BackendId);
    const GameManager& game = GameManager::Instance();
    EXPECT_EQ(engine.services().realtime->RoomName(), "48151623");
    EXPECT_EQ(game.type, MyGameType::Private);
    EXPECT_EQ(game.payoutCoins, 2000);
    EXPECT_EQ(game.mode, MyGameMode::Master) << "the room's mode, though the screen opened on Classic";
    EXPECT_FALSE(Shown(MenuScene::kCodeDialog));
}

TEST_F(MenuSceneServer, TheCodeDialogSaysWhyARoomIsRefusedAndLeavesItOnce) {
    SignInBoth();
    OpenPrivateRoom("27182818", 500, "Classic", 1);
    Press(MenuScene::kPrivateTableButton);
    Press(MenuScene::kEnterCode);
    TypeCode("27182818");
    Press(MenuScene::kCodeJoin);
    ASSERT_TRUE(RunUntil([&] { return Shown(MenuScene::kCodeFailed); }));
    EXPECT_EQ(FailedMessage(), "This table is full.");
    EXPECT_FALSE(engine.services().realtime->InRoom());

    other->Realtime().LeaveRoom();
    other->room.inRoom = false;
    ASSERT_TRUE(RunUntil([&] { return !other->Realtime().InRoom(); }));
    OpenPrivateRoom("31415926", 10000, "Quick", 2);
    LogCapture log;
    TypeCode("31415926");
    Press(MenuScene::kCodeJoin);
    ASSERT_TRUE(
        RunUntil([&] { return Shown(MenuScene::kCodeFailed) && !engine.services().realtime->InRoom(); }));
    EXPECT_EQ(FailedMessage(), "You need more coins for this table's stake.");
    EXPECT_EQ(log.Count("Private room 31415926 left again: Not enough coins"), 1u)
        << "the matchmaking reads the room first and leaves it";
    EXPECT_EQ(log.Count("Private room 31415926 left again"), 1u) << "and the dialog does not leave it again";
    EXPECT_FALSE(GameManager::Instance().JoinedByID);
    EXPECT_EQ(GameManager::Instance().mode, MyGameMode::Classic) << "a refused room's mode is not taken";
}

// A code that finds no table, then the real one: the room's owner takes the first seat on the screen the
// joiner sees, the joiner can cancel, and a public table afterwards is a public table again, of its own mode.
TEST_F(MenuSceneServer, ACodeJoinAfterAFailedOneSeatsTheOwnerOffersCancelAndLeavesNoPrivateStateBehind) {
    SignInBoth();
    OpenPrivateRoom("20202020", 500, "Master", 4);
    Press(MenuScene::kPrivateTableButton);
    Press(MenuScene::kEnterCode);
    TypeCode("00000002");
    Press(MenuScene::kCodeJoin);
    ASSERT_TRUE(RunUntil([&] { return Shown(MenuScene::kCodeFailed); }));

    TypeCode("20202020");
    Press(MenuScene::kCodeJoin);
    const auto screen = [](std::string_view path) {
        return std::string(MatchmakingScreen::kRoot) + "/" + std::string(path);
    };
    const std::string ownerSeat = screen(MatchmakingScreen::Place(0));
    ASSERT_TRUE(RunUntil([&] { return Shown(ownerSeat + "/Avatar"); })) << "the owner is seated";
    Settle();
    EXPECT_EQ(Part(ownerSeat + "/Plate/Name").GetComponent<Text>()->text, "Bea");
    EXPECT_FALSE(Shown(ownerSeat + "/Searching"));
    EXPECT_TRUE(Shown(screen(MatchmakingScreen::kLeaveButton))) << "a joiner can cancel";
    EXPECT_EQ(GameManager::Instance().mode, MyGameMode::Master);
    EXPECT_EQ(GameManager::Instance().backendManager->lastRoomFailure, "");

    Press(screen(MatchmakingScreen::kLeaveButton));
    IRealtimeClient& realtime = *engine.services().realtime;
    ASSERT_TRUE(RunUntil([&] { return !realtime.InRoom() && realtime.InLobby(); }));
    Settle();
    Press(MenuScene::kConfigurationClose);
    Press(MenuScene::kPlayOnlineButton);
    Press(MenuScene::kBeginnerTable);
    ASSERT_TRUE(RunUntil([&] { return realtime.InRoom(); }));
    const RoomProperties properties = realtime.RoomCustomProperties();
    ASSERT_TRUE(properties.contains("m"));
    EXPECT_EQ(std::get<std::string>(properties.at("m")), "ClassicTwoPlayer500")
        << "the quick table's own mode, not the private room's";
    EXPECT_FALSE(GameManager::Instance().JoinedByID);
    EXPECT_FALSE(Shown(screen(MatchmakingScreen::kStartButton)));
}

// The owner of a private room leaves just as this player leaves the room too (the match is over, or the
// player cancelled); this device hears of the owner only after its own leave. That is no news to the player.
TEST_F(MenuSceneServer, APlayerLeavingAPrivateRoomAsItsOwnerLeavesIsNotToldTheOwnerLeft) {
    SignInBoth();
    OpenPrivateRoom("16180339", 500, "Classic", 4);
    Press(MenuScene::kPrivateTableButton);
    Press(MenuScene::kEnterCode);
    TypeCode("16180339");
    Press(MenuScene::kCodeJoin);
    ASSERT_TRUE(RunUntil([&] { return other->room.entered.size() == 1; }));
    IRealtimeClient& realtime = *engine.services().realtime;
    ASSERT_TRUE(RunUntil([&] { return realtime.InRoom(); }));

    other->Realtime().LeaveRoom();
    ASSERT_TRUE(RunOtherUntil([&] { return !other->Realtime().InRoom(); }));
    GameManager::Instance().controlAvatars->CancelWaitingForPlayer();
    ASSERT_TRUE(RunUntil([&] { return !realtime.InRoom(); }));
    Settle();
    EXPECT_EQ(GameManager::Instance().backendManager->lastRoomFailure, "");
}

TEST_F(MenuSceneServer, TheProfileSaveReachesTheRecordAnotherPlayerReads) {
    SignInBoth();
    Press(MenuScene::kAvatarButton);
    GameObject& grid = Part(MenuScene::kProfileGrid);
    ASSERT_GE(grid.childCount(), 4u);
    Press(grid.GetChild(3));
    Part(MenuScene::kProfileName).GetComponent<InputField>()->SetText("  Ada Lovelace ");
    Press(MenuScene::kProfileSave);
    EXPECT_FALSE(Shown(MenuScene::kProfile));
    EXPECT_EQ(Part(MenuScene::kPlayerName).GetComponent<Text>()->text, "Ada Lovelace");

    // Read again and again until the write has landed: the other player sees what the server keeps.
    UserDataMap seen;
    ASSERT_TRUE(RunUntil([&] {
        bool asked = false;
        other->Backend().GetUserData(
            BackendManager::BackendId,
            [&](const UserDataMap& record) {
                seen = record;
                asked = true;
            },
            [&](const BackendError&) { asked = true; });
        RunUntil([&] { return asked; });
        return seen["PlayerName"].value == "Ada Lovelace";
    }));
    EXPECT_EQ(seen["AvatarIndex"].value, "3");
}

TEST_F(MenuSceneServer, TheFriendsWindowFollowsAFriendsPresence) {
    SignInBoth();
    bool added = false;
    engine.services().backend->AddFriend(
        other->playerId, [&] { added = true; }, nullptr);
    ASSERT_TRUE(RunUntil([&] { return added; }));

    Press(MenuScene::kFriendsButton);
    GameObject& content = *Part(MenuScene::kFriendsList).Find("Content");
    ASSERT_TRUE(RunUntil([&] { return content.childCount() == 1 && content.GetChild(0).activeSelf(); }));
    GameObject& bea = content.GetChild(0);
    const auto status = [&] { return bea.Find("Status")->GetComponent<Text>()->text; };
    const auto dot = [&] { return bea.Find("StatusDot")->GetComponent<Image>()->color; };
    EXPECT_EQ(bea.Find("FriendName")->GetComponent<Text>()->text, "Bea");
    EXPECT_EQ(status(), "Offline");

    other->GoOnline();
    ASSERT_TRUE(RunUntil([&] { return other->chat.connected; }));
    other->Chat().SetOnlineStatus(ChatUserStatus::Online);
    ASSERT_TRUE(RunUntil([&] { return status() == "Online"; })) << "the chat service reports the friend";
    EXPECT_EQ(dot(), FacebookFriendsMenu::kOnline);

    other->GoOffline();
    ASSERT_TRUE(RunUntil([&] { return status() == "Offline"; })) << "and reports the friend gone";
    EXPECT_EQ(dot(), FacebookFriendsMenu::kOffline);

    other->GoOnline();
    ASSERT_TRUE(RunUntil([&] { return other->chat.connected; }));
    other->Chat().SetOnlineStatus(ChatUserStatus::Online);
    ASSERT_TRUE(RunUntil([&] { return status() == "Online"; }));
}

// Friends -> PLAY with no table open: the player chooses the private table first, and the challenge names
// that room at its stake. From the table, INVITE opens the friends window over the matchmaking screen; a
// friend offline, a friend declining and the room closing are each told.
TEST_F(MenuSceneServer, AChallengeNamesTheRoomThePlayerOpenedAndItsSenderHearsWhatBecameOfIt) {
    SignInBoth();
    bool added = false;
    engine.services().backend->AddFriend(
        other->playerId, [&] { added = true; }, nullptr);
    ASSERT_TRUE(RunUntil([&] { return added; }));
    other->GoOnline();
    ASSERT_TRUE(RunUntil([&] { return other->chat.connected; }));
    const auto challengeBea = [&] {
        GameObject& content = *Part(MenuScene::kFriendsList).Find("Content");
        EXPECT_TRUE(RunUntil([&] { return content.childCount() == 1 && content.GetChild(0).activeSelf(); }));
        Press(*content.GetChild(0).Find("InviteFriendButton"));
    };
    // What the player waiting at the table is told.
    const auto news = [&] {
        return Part(std::string(MatchmakingScreen::kRoot) + "/Screen/News/Text").GetComponent<Text>()->text;
    };

    Press(MenuScene::kFriendsButton);
    challengeBea();
    ASSERT_TRUE(Shown(MenuScene::kConfiguration)) << "the table is chosen first";
    EXPECT_TRUE(other->chat.messages.empty()) << "no challenge without a room";
    Press(MenuScene::kStakePlus);
    Press(MenuScene::kOnlinePlay);
    IRealtimeClient& realtime = *engine.services().realtime;
    ASSERT_TRUE(RunUntil([&] { return !other->chat.messages.empty(); }));
    ASSERT_TRUE(realtime.InRoom());
    const std::string code = realtime.RoomName();
    EXPECT_EQ(other->chat.messages[0], "INVITE_TO_PLAY_PRIVATE;" + GameManager::Instance().nameMy + ";" +
                                           std::to_string(StaticStrings::bidValues[1]) + ";" + code);

    const std::string invite = std::string(MatchmakingScreen::kRoot) + "/" + MatchmakingScreen::Place(0) +
                               "/" + std::string(MatchmakingScreen::kInvite);
    Press(invite);
    GameObject& canvas = *engine.Find(MenuScene::kCanvas);
    EXPECT_EQ(Part(MenuScene::kFriends).GetSiblingIndex(), static_cast<int>(canvas.childCount()) - 1)
        << "the friends window opens over the matchmaking screen";
    other->chat.messages.clear();
    challengeBea();
    ASSERT_TRUE(RunUntil([&] { return !other->chat.messages.empty(); }));
    other->Chat().SendPrivateMessage(BackendManager::BackendId, "PRIVATE_CHALLENGE_DECLINED;Bea;" + code);
    ASSERT_TRUE(RunUntil([&] { return news() == "Bea declined your challenge."; })) << news();

    other->GoOffline();
    Press(invite);
    challengeBea();
    ASSERT_TRUE(RunUntil([&] { return news() == "Bea is offline: your challenge did not reach them."; }))
        << news();

    other->GoOnline();
    ASSERT_TRUE(RunUntil([&] { return other->chat.connected; }));
    Press(invite);
    other->chat.messages.clear();
    challengeBea();
    ASSERT_TRUE(RunUntil([&] { return other->chat.messages.size() == 1; }));
    Press(std::string(MatchmakingScreen::kRoot) + "/" + std::string(MatchmakingScreen::kLeaveButton));
    ASSERT_TRUE(RunUntil([&] { return other->chat.messages.size() == 2; })) << "the room's end is told";
    EXPECT_EQ(other->chat.messages[1],
              "PRIVATE_CHALLENGE_EXPIRED;" + GameManager::Instance().nameMy + ";" + code);
}

// The challenged side: a challenge whose room closes is withdrawn from the dialog, one accepted after its
// room went says it expired, one above the player's coins is not joined, and a declined one is told back.
TEST_F(MenuSceneServer, AChallengedPlayerIsToldOfAnExpiredChallengeAndJoinsNoRoomItCannotPay) {
    SignInBoth();
    other->GoOnline();
    ASSERT_TRUE(RunUntil([&] { return other->chat.connected; }));
    GameObject& dialog = Part(ChallengeDialog::kRoot);
    const auto dialogShown = [&] { return dialog.Find(ChallengeDialog::kWindow)->activeSelf(); };
    const auto challenge = [&](int stake, const std::string& code) {
        other->Chat().SendPrivateMessage(BackendManager::BackendId,
                                         "INVITE_TO_PLAY_PRIVATE;Bea;" + std::to_string(stake) + ";" + code);
        EXPECT_TRUE(RunUntil(dialogShown));
        Settle();
    };
    IRealtimeClient& realtime = *engine.services().realtime;

    challenge(500, "11223344");
    other->Chat().SendPrivateMessage(BackendManager::BackendId, "PRIVATE_CHALLENGE_EXPIRED;Bea;11223344");
    ASSERT_TRUE(RunUntil([&] { return !dialogShown(); })) << "the dialog closes unanswered";
    EXPECT_EQ(Part(MenuScene::kNotice).GetComponent<Text>()->text,
              "Bea closed the table: the challenge has expired.");

    challenge(500, "11223344");
    Press(*dialog.Find(ChallengeDialog::kAccept));
    const std::string failed =
        std::string(MatchmakingScreen::kRoot) + "/" + std::string(MatchmakingScreen::kJoinFailed);
    ASSERT_TRUE(RunUntil([&] { return Shown(failed); }));
    EXPECT_EQ(Part(failed + "/Panel/Text").GetComponent<Text>()->text,
              "This challenge has expired: its table is gone.");
    Press(failed + "/Panel/Ok");

    challenge(250000, "55667788");
    Press(*dialog.Find(ChallengeDialog::kAccept));
    EXPECT_TRUE(Shown(MenuScene::kNotEnoughCoins));
    EXPECT_FALSE(realtime.InRoom());
    Press(MenuScene::kNotEnoughCoinsOk);

    other->chat.messages.clear();
    challenge(500, "99887766");
    Press(*dialog.Find(ChallengeDialog::kDecline));
    ASSERT_TRUE(RunUntil([&] { return !other->chat.messages.empty(); }));
    EXPECT_EQ(other->chat.messages.back(),
              "PRIVATE_CHALLENGE_DECLINED;" + GameManager::Instance().nameMy + ";99887766");
}

}  // namespace
}  // namespace tiravel
