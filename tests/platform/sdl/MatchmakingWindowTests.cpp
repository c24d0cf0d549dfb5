#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Autoplay.h"
#include "core/GameManager.h"
#include "match/GameGUIController.h"
#include "match/LockstepChecker.h"
#include "menus/EnterPrivateCodeDialogController.h"
#include "online/BackendManager.h"
#include "platform/Widgets.h"
#include "scenes/ChallengeDialog.h"
#include "scenes/LoginSplash.h"
#include "scenes/MatchmakingScreen.h"
#include "scenes/MenuScene.h"
#include "tests/platform/sdl/ServerWindowFixture.h"
#include "tests/support/ProgramRun.h"

namespace tiravel::sdl {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using testing::WindowSize;

// The game in a real window against the local server it hosts, with a second game on the same desktop (a
// headless tiravel process of another profile, which finds that server as a second window does) meeting it
// at a table. Matchmaking runs against real time, as it does for players; the match itself runs as fast
// as the window draws.
class MatchmakingWindow : public testing::ServerWindowTest {
  protected:
    MatchmakingWindow() : ServerWindowTest(7) {}

    void SetUp() override {
        if (!HasDisplay()) {
            return;
        }
        // The other game finds the server in the run folder, as a second window of this user does.
        StartServer("tiravel-matchmaking-",
                    std::filesystem::path("run") / "tiravel" / "embedded-server.json");
        std::filesystem::permissions(folder / "run", std::filesystem::perms::owner_all);
        ConnectToServer();
        OpenWindow("Tiravel (matchmaking test)", GetParam());
        if (HasFatalFailure()) {
            return;
        }
        SignInAsGuest();
    }

    void TearDown() override {
        other_.reset();  // a test that ended early leaves the other game running: it is stopped here
        CloseWindow();
        StopServer();
    }

    void SignInAsGuest() {
        Click(*engine.Find(LoginSplash::kCanvas)->Find(LoginSplash::kGuestButton));
        ASSERT_TRUE(RunPaced([&] { return InMenu() && Connected(); }, 20s)) << "the guest reached the menu";
        Settle();
    }

    // Waits out the windows' opening animations.
    void Settle() {
        RunPaced([] { return false; }, 400ms);
    }

    static std::string ScreenPath(std::string_view path) {
        return std::string(MatchmakingScreen::kRoot) + "/" + std::string(path);
    }
    GameObject& ScreenPart(std::string_view path) { return MenuPart(ScreenPath(path)); }
    bool ScreenShows(std::string_view path) { return CanvasShows(MenuScene::kCanvas, ScreenPath(path)); }
    bool SeatTaken(int seat) {
        return ScreenShows(MatchmakingScreen::Place(seat) + "/" + std::string(MatchmakingScreen::kAvatar));
    }

    bool Connected() {
        const IRealtimeClient* realtime = engine.services().realtime;
        return realtime != nullptr && realtime->IsConnected() && GameManager::Instance().backendManager &&
               GameManager::Instance().backendManager->isInLobby;
    }
    bool InRoom() {
        const IRealtimeClient* realtime = engine.services().realtime;
        return realtime != nullptr && realtime->InRoom();
    }

    // The second game: tiravel headless under another profile, on this desktop's local server.
    void StartOtherGame(const std::vector<std::string>& arguments) {
        const auto home = folder / "other";
        std::vector<std::string> words = {"--headless", "--profile",    "two", "--sign-in",
                                          "guest",      "--time-scale", "8"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        const std::map<std::string, std::optional<std::string>> environment = {
            {"HOME", home.string()},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"XDG_CONFIG_HOME", (home / "config").string()},
            {"XDG_STATE_HOME", (home / "state").string()},
            {"XDG_RUNTIME_DIR", (folder / "run").string()}};
        other_.emplace(TIRAVEL_PROGRAM, words, environment);
    }

    // The code of the private room the other game opened (the first line it prints), or "" after `bound`.
    std::string OtherGamesRoomCode(std::chrono::milliseconds bound) {
        const auto end = Clock::now() + bound;
        while (Clock::now() < end) {
            std::istringstream lines(other_->OutputSoFar());
            for (std::string line; std::getline(lines, line);) {
                if (EnterPrivateCodeDialogController::IsRoomCode(line)) {
                    return line;
                }
            }
            RunPaced([] { return false; }, 100ms);
        }
        return {};
    }

    // The other game's last JSON line once it has ended.
    nlohmann::json OtherGamesMatch() {
        const std::optional<tiravel::testing::ProgramResult> ended = other_->WaitFor(120s);
        if (!ended) {
            ADD_FAILURE() << "the other game did not end";
            return {};
        }
        const tiravel::testing::ProgramResult& result = *ended;
        EXPECT_EQ(result.exitCode, 0)
            << result.output.substr(result.output.size() > 2000 ? result.output.size() - 2000 : 0);
        nlohmann::json last;
        std::istringstream lines(result.output);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("{\"players\"")) {
                last = nlohmann::json::parse(line);
            }
        }
        return last;
    }

    // Plays the match on the board to its results and back to the menu; the seat ids as this client has
    // them, and the desyncs it saw.
    std::pair<std::vector<std::string>, std::size_t> PlayMatchToItsEnd() {
        std::vector<std::string> seats;
        std::size_t desyncs = 0;
        Autoplay autoplay;
        const auto end = Clock::now() + 10min;
        bool sawBoard = false;
        while (Clock::now() < end) {
            window->Frame();
            autoplay.Tick(engine);
            if (GameGUIController* flow = Flow()) {
                if (!sawBoard && !flow->playerObjects.empty()) {
                    for (const auto& seat : flow->playerObjects) {
                        seats.push_back(seat->id);
                    }
                }
                sawBoard = sawBoard || !flow->playerObjects.empty();
                if (const auto* lockstep = flow->gameObject().GetComponent<LockstepChecker>()) {
                    desyncs = lockstep->desyncs().size();
                }
            } else if (sawBoard && InMenu()) {
                break;
            }
        }
        EXPECT_TRUE(sawBoard && InMenu()) << "the match did not end in time";
        return {seats, desyncs};
    }

    // Plays the match of this room to its end and checks that the other game played the same one: the same
    // room, seat for seat, with no desync on either side. The seat ids.
    std::vector<std::string> PlayTheSameMatchAsTheOtherGame() {
        const std::string room = engine.services().realtime->RoomName();
        const auto [seats, desyncs] = PlayMatchToItsEnd();
        const nlohmann::json other = OtherGamesMatch();
        if (other.is_null()) {
            ADD_FAILURE() << "the other game reported no match";
            return seats;
        }
        EXPECT_EQ(other["room"], room);
        EXPECT_EQ(other["seat_ids"].get<std::vector<std::string>>(), seats);
        EXPECT_EQ(desyncs, 0u);
        EXPECT_EQ(other["desyncs"], 0);
        return seats;
    }

  private:
    std::optional<tiravel::testing::ChildProgram> other_;
};

TEST_P(MatchmakingWindow, ATwoSeatTableShowsOneOpponentPlaceAndCancelLeavesTheEmptyRoom) {
    Click(MenuPart(MenuScene::kPlayOnlineButton));
    Settle();
    Click(MenuPart(MenuScene::kTwoPlayerTables));
    Settle();
    Click(MenuPart(MenuScene::kOnlinePlay));
    ASSERT_TRUE(RunPaced([&] { return InRoom(); }, 10s)) << "the table was found or opened";
    Settle();
    EXPECT_TRUE(ScreenShows(MatchmakingScreen::kScreen));
    EXPECT_TRUE(ScreenShows(MatchmakingScreen::Place(0) + "/Searching"));
    EXPECT_FALSE(ScreenShows(MatchmakingScreen::Place(1))) << "one opponent place at a two-seat table";
    EXPECT_FALSE(ScreenShows(MatchmakingScreen::kRoomCode));
    EXPECT_FALSE(ScreenShows(MatchmakingScreen::kStartButton));
    Screenshot("matchmaking-two-seats");

    Click(ScreenPart(MatchmakingScreen::kCancelButton));
    EXPECT_FALSE(ScreenShows(MatchmakingScreen::kCancelButton)) << "the cancel waits, hidden";
    ASSERT_TRUE(RunPaced([&] { return !InRoom(); }, 4s)) << "nobody came, so the room is left";
    EXPECT_FALSE(ScreenShows(MatchmakingScreen::kScreen));
}

TEST_P(MatchmakingWindow, APrivateTablesOwnerSeesTheCodeTheInvitesAndStartAndLeaves) {
    Click(MenuPart(MenuScene::kPrivateTableButton));
    Settle();
    Click(MenuPart(MenuScene::kOnlinePlay));
    ASSERT_TRUE(RunPaced([&] { return InRoom(); }, 10s));
    Settle();
    const std::string code = ScreenPart(MatchmakingScreen::kRoomCodeText).GetComponent<Text>()->text;
    EXPECT_EQ(code.size(), 8u) << code;
    EXPECT_EQ(code, GameManager::Instance().privateRoomID);
    for (int seat = 0; seat < 3; ++seat) {
        EXPECT_TRUE(ScreenShows(MatchmakingScreen::Place(seat) + "/Invite")) << seat;
    }
    EXPECT_TRUE(ScreenShows(MatchmakingScreen::kStartButton));
    EXPECT_FALSE(ScreenPart(MatchmakingScreen::kStartButton).GetComponent<Button>()->interactable)
        << "nobody to play with yet";
    Screenshot("matchmaking-private-owner");

    // A friend challenged from the table who is offline: the owner is told on the screen.
    GameManager::Instance().backendManager->ChallengeFriendToTable("0000000000000000",
                                                                   "Alexandra Smith-Okafor");
    ASSERT_TRUE(RunPaced([&] { return ScreenShows("Screen/News"); }, 5s));
    EXPECT_EQ(ScreenPart("Screen/News/Text").GetComponent<Text>()->text,
              "Alexandra Smith-Okafor is offline: your challenge did not reach them.");
    Settle();
    Screenshot("matchmaking-private-owner-friend-offline");

    Click(ScreenPart(MatchmakingScreen::kShareButton));
    EXPECT_TRUE(ScreenShows("Screen/RoomCode/Copied"));
    Click(ScreenPart(MatchmakingScreen::kLeaveButton));
    ASSERT_TRUE(RunPaced([&] { return !InRoom(); }, 4s));
    EXPECT_FALSE(ScreenShows(MatchmakingScreen::kScreen));
}

// Two games on one desktop meet at a four-seat table: the window opens it, the other game takes a seat,
// computer players take the two left, and both play the match to its end, seat for seat the same.
TEST_P(MatchmakingWindow, TwoGamesMeetAtAFourSeatTableWithComputersAndPlayItToTheEnd) {
    // Whichever game comes first opens the table; the other comes within its 5 s.
    StartOtherGame({"--online", "Quick", "FourPlayer", "500"});
    Click(MenuPart(MenuScene::kPlayOnlineButton));
    Settle();
    Click(MenuPart(MenuScene::kFourPlayerTables));
    Settle();
    Click(MenuPart(MenuScene::kQuickToggle));
    Click(MenuPart(MenuScene::kOnlinePlay));
    ASSERT_TRUE(RunPaced([&] { return InRoom(); }, 10s));
    ASSERT_TRUE(RunPaced([&] { return SeatTaken(0); }, 6s)) << "the other game took the first seat";
    Settle();
    EXPECT_FALSE(SeatTaken(1));
    EXPECT_TRUE(ScreenShows(MatchmakingScreen::Place(1) + "/Searching"));
    Screenshot("matchmaking-one-joined");
    ASSERT_TRUE(RunPaced([&] { return SeatTaken(2); }, 15s)) << "computer players took the free seats";
    Settle();
    Screenshot("matchmaking-full");
    PlayTheSameMatchAsTheOtherGame();
}

// A challenge from the other game opens the dialog over the menu; accepting joins its private room, whose
// owner starts the match for the two of them.
TEST_P(MatchmakingWindow, AnAcceptedChallengeJoinsTheFriendsPrivateTableAndThePlayersPlayItOut) {
    StartOtherGame(
        {"--private-create", "Quick", "500", "--start-with", "2", "--challenge", BackendManager::BackendId});
    GameObject& dialog = MenuPart(ChallengeDialog::kRoot);
    ASSERT_TRUE(RunPaced([&] { return dialog.Find(ChallengeDialog::kWindow)->activeSelf(); }, 20s))
        << "the challenge arrived";
    Settle();
    EXPECT_EQ(dialog.Find(ChallengeDialog::kStake)->GetComponent<Text>()->text, "500");
    EXPECT_NE(
        dialog.Find(ChallengeDialog::kText)->GetComponent<Text>()->text.find("invite you to private room."),
        std::string::npos);
    Screenshot("challenge-dialog");

    Click(*dialog.Find(ChallengeDialog::kAccept));
    ASSERT_TRUE(RunPaced([&] { return InRoom() && SeatTaken(0); }, 10s)) << "the friend's room was joined";
    Settle();
    EXPECT_FALSE(ScreenShows(MatchmakingScreen::kRoomCode)) << "a joiner sees no code";
    EXPECT_FALSE(ScreenShows(MatchmakingScreen::Place(0) + "/Invite"));
    EXPECT_FALSE(ScreenShows(MatchmakingScreen::kStartButton));
    Screenshot("matchmaking-private-joined");
    EXPECT_EQ(PlayTheSameMatchAsTheOtherGame().size(), 2u) << "a private table gets no computer players";
}

// The other game opens a private table; after a code that finds nothing, the window types its code, sees
// the owner in the first seat with its Leave button, and the owner starts the match for the two of them,
// played to its end, the owner's mode included.
TEST_P(MatchmakingWindow, APrivateTableJoinedByCodeShowsItsOwnerAndTheTwoPlayItOut) {
    StartOtherGame({"--private-create", "Master", "500", "--start-with", "2"});
    const std::string code = OtherGamesRoomCode(30s);
    ASSERT_EQ(code.size(), 8u) << "the other game opened its table";
    Click(MenuPart(MenuScene::kPrivateTableButton));
    Settle();
    Click(MenuPart(MenuScene::kEnterCode));
    Settle();
    Type(MenuPart(MenuScene::kCodeField), code == "00000002" ? "00000003" : "00000002");
    Click(MenuPart(MenuScene::kCodeJoin));
    ASSERT_TRUE(RunPaced([&] { return CanvasShows(MenuScene::kCanvas, MenuScene::kCodeFailed); }, 10s));
    Screenshot("private-code-not-found");
    MenuPart(MenuScene::kCodeField).GetComponent<InputField>()->SetText("");
    Type(MenuPart(MenuScene::kCodeField), code);
    Click(MenuPart(MenuScene::kCodeJoin));
    ASSERT_TRUE(RunPaced([&] { return InRoom() && SeatTaken(0); }, 10s)) << "the owner is seated";
    Settle();
    EXPECT_TRUE(ScreenShows(MatchmakingScreen::kLeaveButton)) << "a joiner can leave";
    EXPECT_FALSE(ScreenShows(MatchmakingScreen::kRoomCode));
    EXPECT_FALSE(ScreenShows(MatchmakingScreen::Place(1) + "/Avatar"));
    EXPECT_EQ(GameManager::Instance().mode, MyGameMode::Master);
    Screenshot("matchmaking-private-code-joined");
    EXPECT_EQ(PlayTheSameMatchAsTheOtherGame().size(), 2u) << "the two of them, no computer players";
}

INSTANTIATE_TEST_SUITE_P(Sizes, MatchmakingWindow, ::testing::ValuesIn(testing::kPhoneSizes),
                         testing::SizeTestName);

}  // namespace
}  // namespace tiravel::sdl
