/*
 * Checks the panels and dialogs around a match on small object trees built by hand: objects go
 * into the controllers' public fields, a few controller calls follow, and the checks read label
 * texts, sprite names and active flags back from those same objects. The fields must be filled
 * before the engine steps or a panel is shown. Tests that depend on the GameManager singleton
 * reset it first, so a name or seat list from an earlier test cannot leak in. No board or match
 * scene runs here.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/GameManager.h"
#include "match/ConnectionLostController.h"
#include "match/DialogGUIController.h"
#include "match/GameFinishWindowController.h"
#include "match/PlayerAvatarController.h"
#include "match/PlayerInfoController.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "platform/services/Application.h"

namespace tiravel {
namespace {

GameObject& Labelled(GameObject& parent, const std::string& name) {
    GameObject& object = parent.CreateChild(name);
    object.AddComponent<Text>();
    return object;
}

// Dereferences the handle and its Text unchecked, so the field must already be wired to an object
// that has one.
std::string LabelOf(const Handle<GameObject>& object) {
    return object->GetComponent<Text>()->text;
}

TEST(PlayerInfoWinRate, IsAWholePercentWithHalvesToTheEvenNeighbour) {
    struct Case {
        int wins;
        int games;
        const char* shown;
    };
    // Exact halves tell the rounding rules apart: 1 of 8 is 12.5 and goes down to 12, 3 of 8 is
    // 37.5 and goes up to 38, 5 of 8 is 62.5 and goes down to 62. 7 of 9 is 77.8 and rounds
    // plainly to 78. 4 wins in 0 games must give 0% instead of dividing by zero.
    for (const Case& c : {Case{7, 9, "78%"}, Case{1, 8, "12%"}, Case{3, 8, "38%"}, Case{5, 8, "62%"},
                          Case{1, 2, "50%"}, Case{0, 9, "0%"}, Case{4, 0, "0%"}, Case{9, 9, "100%"}}) {
        EXPECT_EQ(PlayerStatisticsWindow::WinRate(c.wins, c.games), c.shown) << c.wins << " of " << c.games;
    }
}

class PlayerInfoWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GameManager::ResetInstanceForTests();
        GameObject& root = engine.CreateObject("PlayerInfoWindow");
        info = &root.AddComponent<PlayerInfoController>();
        info->window = &root.CreateChild("Window");
        GameObject& picture = root.CreateChild("Avatar");
        // A named sprite, set before the step below, lets a test recognise the default when a
        // player comes without a picture.
        picture.AddComponent<Image>().sprite = Sprite{"avatar_default", nullptr};
        info->avatar = &picture;
        info->playername = &Labelled(root, "Name");
        info->GamesPlayedValue = &Labelled(root, "Played");
        info->GamesWonValue = &Labelled(root, "Won");
        info->WinRateValue = &Labelled(root, "Rate");
        info->CurrentMoneyValue = &Labelled(root, "Coins");
        info->addFriendButton = &root.CreateChild("AddFriend");
        info->editProfileButton = &root.CreateChild("Edit");
        // Only the child is hidden. The controller sits on the root, which stays active, so the
        // step can start it.
        info->window->SetActive(false);
        engine.Step(0.01);  // the window starts: it remembers its default picture
    }

    Engine engine;
    PlayerInfoController* info = nullptr;
};

TEST_F(PlayerInfoWindowTest, ARecordNotYetArrivedShowsNameAndPictureWithPendingNumbers) {
    info->ShowPlayerInfo(Sprite{}, "Ana", nullptr);

    EXPECT_TRUE(info->IsShowing());
    EXPECT_EQ(LabelOf(info->playername), "Ana");
    EXPECT_EQ(info->avatar->GetComponent<Image>()->sprite.name, "avatar_default")
        << "a missing picture falls back";
    EXPECT_EQ(LabelOf(info->GamesPlayedValue), "-");
    EXPECT_EQ(LabelOf(info->WinRateValue), "-");
    EXPECT_TRUE(info->addFriendButton->activeSelf());
    EXPECT_FALSE(info->editProfileButton->activeSelf());

    // Games won is the sum over the two modes: 4 + 3 = 7, and 7 of 9 games gives 78%. The record
    // must outlive the call, since FillData takes its address.
    const MyPlayerData record = MyPlayerData::FromValues(
        {{"GamesPlayed", "9"}, {"TwoPlayerWins", "4"}, {"FourPlayerWins", "3"}, {"Coins", "1200"}});
    info->FillData(Sprite{"avatar_2", nullptr}, "Ana", &record);
    EXPECT_EQ(LabelOf(info->GamesPlayedValue), "9");
    EXPECT_EQ(LabelOf(info->GamesWonValue), "7");
    EXPECT_EQ(LabelOf(info->WinRateValue), "78%");
    EXPECT_EQ(LabelOf(info->CurrentMoneyValue), "1200");
}

TEST_F(PlayerInfoWindowTest, TheLocalPlayersWindowOffersEditingInsteadOfFriendship) {
    GameManager::Instance().nameMy = "Me";
    // Index 0 is the local seat here; its name comes from nameMy, so nameMy has to be set before
    // the window opens.
    info->ShowPlayerInfo(0);
    EXPECT_EQ(LabelOf(info->playername), "Me");
    EXPECT_FALSE(info->addFriendButton->activeSelf());
    EXPECT_TRUE(info->editProfileButton->activeSelf());
}

class AvatarPanelTest : public ::testing::Test {
  protected:
    // Starts from a seat in play: name filled in, leave marker and badge hidden, so a change to
    // them shows up. The engine is never stepped here; the tests see what the calls do at once.
    void SetUp() override {
        GameObject& root = engine.CreateObject("Panel");
        panel = &root.AddComponent<PlayerAvatarController>();
        panel->Name = &Labelled(root, "Name");
        panel->Name->GetComponent<Text>()->text = "Ana";
        panel->MainObject = &root.CreateChild("Main");
        panel->leftRoomObject = &root.CreateChild("Left");
        panel->leftRoomObject->SetActive(false);
        GameObject& badge = root.CreateChild("Position");
        badge.AddComponent<Image>();
        badge.SetActive(false);
        panel->Position = &badge;
        panel->PositionSprites = {Sprite{"place_1", nullptr}, Sprite{"place_2", nullptr},
                                  Sprite{"place_3", nullptr}};
    }

    Engine engine;
    PlayerAvatarController* panel = nullptr;
};

TEST_F(AvatarPanelTest, APlayerWhoLeftShowsAShrunkNamelessPanelWithTheMarker) {
    panel->PlayerLeftRoom();
    EXPECT_FALSE(panel->Active);
    EXPECT_EQ(LabelOf(panel->Name), "");
    EXPECT_EQ(panel->MainObject->transform().localScale, (Vec2{0.8f, 0.8f}));
    EXPECT_TRUE(panel->leftRoomObject->activeSelf());
}

TEST_F(AvatarPanelTest, AFinishedSeatKeepsItsLookWhenItsPlayerLeaves) {
    // Both flags are set because a finished seat is no longer in play; finished is what tells it
    // apart from a seat that was merely left.
    panel->finished = true;
    panel->Active = false;
    panel->PlayerLeftRoom();
    EXPECT_EQ(LabelOf(panel->Name), "Ana");
    EXPECT_FALSE(panel->leftRoomObject->activeSelf());
}

TEST_F(AvatarPanelTest, TheBadgeOfAPlaceIsItsPicture) {
    // Places count from 1 and the sprite list from 0, so place 2 takes PositionSprites[1].
    panel->setPositionSprite(2);
    EXPECT_TRUE(panel->Position->activeSelf());
    EXPECT_EQ(panel->Position->GetComponent<Image>()->sprite.name, "place_2");
}

class ResultsWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GameManager::ResetInstanceForTests();
        // Built hidden, as the screen builds it: the window wakes when it first opens.
        GameObject& root = engine.CreateObject("GameFinishWindow");
        root.SetActive(false);
        results = &root.AddComponent<GameFinishWindowController>();
        results->Window = &root;
        // The lists run in parallel: index r must mean the same row in all of them, so the pushes
        // have to stay together.
        for (int r = 0; r < 4; ++r) {
            GameObject& row = root.CreateChild("Row" + std::to_string(r));
            results->AvatarsMain.emplace_back(&row);
            GameObject& picture = row.CreateChild("Avatar");
            picture.AddComponent<Image>();
            results->AvatarsImage.emplace_back(&picture);
            results->Names.emplace_back(&Labelled(row, "Name"));
            GameObject& highlight = row.CreateChild("Background");
            highlight.SetActive(false);
            results->Backgrounds.emplace_back(&highlight);
            results->placeIndicators.emplace_back(&row.CreateChild("Place"));
            // Only the first two places pay, so the prize lists end at index 1 while the other
            // lists have four entries.
            if (r < 2) {
                GameObject& prize = row.CreateChild("Prize");
                results->PrizeMainObjects.emplace_back(&prize);
                results->prizeText.emplace_back(&Labelled(prize, "Amount"));
            }
        }
        for (const char* id : {"a", "b", "c", "d"}) {
            seats.push_back(std::make_shared<PlayerObject>(std::string("name-") + id,
                                                           std::string(id) + "_BOT", Sprite{}));
        }
        GameManager::Instance().playerObjects = seats;
        // Makes seats[1], shown as name-b, the local player; the list in GameManager shares its
        // PlayerObjects with the fixture.
        GameManager::Instance().myPlayerIndex = 1;
    }

    Engine engine;
    GameFinishWindowController* results = nullptr;
    std::vector<std::shared_ptr<PlayerObject>> seats;
};

TEST_F(ResultsWindowTest, RowsFollowTheFinishingOrderThenThePlayersStillPlaying) {
    // Finishers fill the rows first: seats 2 and 1 take rows 0 and 1, then seats 0 and 3 follow in
    // rows 2 and 3. The local seat 1 thus lands in row 1.
    results->showWindow({seats[2], seats[1]}, {seats[0], seats[3]}, 300, 100);

    for (std::size_t r = 0; r < 4; ++r) {
        EXPECT_TRUE(results->AvatarsMain[r]->activeSelf()) << r;
    }
    EXPECT_EQ(LabelOf(results->Names[0]), "name-c");
    EXPECT_EQ(LabelOf(results->Names[1]), "name-b");
    EXPECT_EQ(LabelOf(results->Names[2]), "name-a");
    EXPECT_TRUE(results->Backgrounds[1]->activeSelf()) << "the local player's row is highlighted";
    EXPECT_FALSE(results->Backgrounds[0]->activeSelf());
    EXPECT_EQ(LabelOf(results->prizeText[0]), "300");
    EXPECT_EQ(LabelOf(results->prizeText[1]), "100");
    EXPECT_TRUE(results->PrizeMainObjects[1]->activeSelf());
    EXPECT_FALSE(results->placeIndicators[2]->activeSelf()) << "two still playing share the places left";
    EXPECT_FALSE(results->placeIndicators[3]->activeSelf());
    EXPECT_TRUE(results->placeIndicators[1]->activeSelf());
}

TEST_F(ResultsWindowTest, ASecondPrizeOfNothingAndAnUnfinishedSecondRowHideTheSecondPrize) {
    // Two players in four rows: row 0 is the finisher, row 1 the one still playing, and the unused
    // rows 2 and 3 have to be hidden.
    results->showWindow({seats[0]}, {seats[1]}, 200, 0);
    EXPECT_FALSE(results->PrizeMainObjects[1]->activeSelf());
    EXPECT_TRUE(results->placeIndicators[1]->activeSelf())
        << "a single remaining player keeps its place number";
    EXPECT_FALSE(results->AvatarsMain[2]->activeSelf());
    EXPECT_FALSE(results->AvatarsMain[3]->activeSelf());
}

// The application of a device without any network.
class OfflineDevice : public IApplication {
  public:
    bool IsNetworkReachable() const override { return false; }
    void Quit() override { ++quits; }
    int quits = 0;
};

TEST(ConnectionLost, ADeviceWithoutNetworkShowsTheDialogAtOnceAndItsButtonQuits) {
    GameManager::ResetInstanceForTests();
    Engine engine;
    OfflineDevice device;
    // The offline device has to be in place before the step, whose 0.01 seconds are all the time
    // the dialog gets to appear.
    engine.services().application = &device;
    GameObject& root = engine.CreateObject("ConnectionLost");
    auto& dialog = root.AddComponent<ConnectionLostController>();
    dialog.canvas = &root.CreateChild("Canvas");
    dialog.canvas->SetActive(false);
    engine.Step(0.01);

    EXPECT_TRUE(dialog.canvas->activeSelf());
    EXPECT_EQ(GameManager::Instance().connectionLost.Get(), &dialog);
    dialog.closeApp();
    EXPECT_EQ(device.quits, 1);
    // An empty scene is enough to cause a screen change. The handle tests false once its object is
    // gone, so a true handle proves that the dialog was kept.
    engine.scenes().Register("Other", [](Engine&) {});
    engine.scenes().LoadScene("Other");
    EXPECT_TRUE(GameManager::Instance().connectionLost) << "the dialog survives screen changes";
    // The device is declared after the engine and destroyed before it, so the engine must not keep
    // the pointer.
    engine.services().application = nullptr;
}

TEST(DialogRoot, TheFirstOneStaysAndALaterOneRemovesItself) {
    Engine engine;
    auto& first = engine.CreateObject("Dialogs").AddComponent<DialogGUIController>();
    GameObject& second = engine.CreateObject("Dialogs");
    // The duplicate is dealt with while the component is being added, since no step runs before
    // the checks.
    second.AddComponent<DialogGUIController>();
    EXPECT_EQ(DialogGUIController::instance(), &first);
    EXPECT_TRUE(second.isDestroyed());
}

}  // namespace
}  // namespace tiravel
