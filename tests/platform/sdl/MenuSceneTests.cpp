#include <gtest/gtest.h>

#include "app/LocalGuestBackend.h"
#include "core/GameManager.h"
#include "online/BackendManager.h"
#include "platform/Engine.h"
#include "platform/HeadlessDriver.h"
#include "platform/Text.h"
#include "platform/services/Application.h"
#include "scenes/GameScene.h"
#include "scenes/MenuScene.h"

namespace tiravel {
namespace {

class RecordingApplication : public IApplication {
  public:
    bool IsNetworkReachable() const override { return true; }
    void Quit() override { ++quits; }
    int quits = 0;
};

// The start screen headless: the same objects the window draws, pressed through the input path.
class MenuSceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GameManager::ResetInstanceForTests();
        engine.services().backend = &record;
        engine.services().application = &application;
        MenuScene::Register(engine.scenes());
        GameScene::Register(engine.scenes());
        engine.CreateObject("BackendManager").AddComponent<BackendManager>();
        BackendManager::BackendId = "LocalPlayer";
        GameManager::Instance().nameMy = "You";
        engine.scenes().LoadScene(MenuScene::kName);
        driver.Advance(0.1);
    }
    void TearDown() override { GameManager::ResetInstanceForTests(); }

    void GiveCoins(int coins) {
        auto values = MyPlayerData::InitialUserData(false);
        values[std::string(MyPlayerData::CoinsKey)] = std::to_string(coins);
        record.ResetRecord(values);
        GameManager::Instance().myPlayerData = MyPlayerData(record.record(), false);
    }

    GameObject& Part(std::string_view path) {
        GameObject* canvas = engine.Find(MenuScene::kCanvas);
        GameObject* part = canvas ? canvas->Find(path) : nullptr;
        EXPECT_NE(part, nullptr) << path;
        return *part;
    }

    void Press(std::string_view path) {
        driver.Click(Part(path).WorldPosition());
        driver.Advance(0.1);
    }

    std::string Notice() { return Part(MenuScene::kNotice).GetComponent<Text>()->text; }

    Engine engine{EngineOptions{{}, 3}};
    HeadlessDriver driver{engine};
    LocalGuestBackend record{engine.dispatcher(), "LocalPlayer"};
    RecordingApplication application;
};

TEST_F(MenuSceneTest, TheChoiceOfPlayersAndModeSetsUpTheNextMatch) {
    Press(MenuScene::kTwoPlayersButton);
    Press(MenuScene::kMasterButton);
    EXPECT_EQ(GameManager::Instance().type, MyGameType::TwoPlayer);
    EXPECT_EQ(GameManager::Instance().mode, MyGameMode::Master);
    Press(MenuScene::kFourPlayersButton);
    Press(MenuScene::kQuickButton);
    EXPECT_EQ(GameManager::Instance().type, MyGameType::FourPlayer);
    EXPECT_EQ(GameManager::Instance().mode, MyGameMode::Quick);
}

TEST_F(MenuSceneTest, PlayStartsAnOfflineMatchStakedAtFiveHundred) {
    GiveCoins(2000);
    GameManager::Instance().payoutCoins = 50000;  // a stake chosen for an online table before
    Press(MenuScene::kTwoPlayersButton);
    Press(MenuScene::kPlayButton);
    driver.Advance(0.5);
    const GameManager& game = GameManager::Instance();
    EXPECT_EQ(engine.scenes().activeSceneName(), GameScene::kName);
    EXPECT_TRUE(game.offlineMode);
    EXPECT_TRUE(game.roomOwner);
    EXPECT_EQ(game.payoutCoins, 500);
    ASSERT_EQ(game.playerObjects.size(), 2u);
    for (const auto& seat : game.playerObjects) {
        if (seat->isBot) {
            EXPECT_FALSE(seat->avatar.empty()) << seat->name << " has a picture from the first match on";
        }
    }
}

TEST_F(MenuSceneTest, TooFewCoinsForTheStakeStartsNothingAndSaysWhy) {
    GiveCoins(499);
    Press(MenuScene::kPlayButton);
    driver.Advance(0.5);
    EXPECT_EQ(engine.scenes().activeSceneName(), MenuScene::kName);
    EXPECT_FALSE(GameManager::Instance().offlineMode);
    EXPECT_EQ(Notice(), "You need 500 coins to play");
    EXPECT_EQ(Part(MenuScene::kCoinsLabel).GetComponent<Text>()->text, "Your coins: 499");
}

TEST_F(MenuSceneTest, TheBackKeyQuitsFromTheStartScreen) {
    driver.PressKey(Key::Back);
    driver.Advance(0.05);
    EXPECT_EQ(application.quits, 1);
}

}  // namespace
}  // namespace tiravel
