#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "app/OnlineServices.h"
#include "core/GameManager.h"
#include "online/BackendManager.h"
#include "platform/CredentialStore.h"
#include "platform/Engine.h"
#include "platform/HeadlessDriver.h"
#include "platform/sdl/SdlPictureDecoder.h"
#include "scenes/GameScene.h"
#include "scenes/LoginSplash.h"
#include "scenes/MenuScene.h"
#include "tests/platform/net/NetTestSupport.h"

namespace tiravel::testing {

// The game headless with the real clients, on a tiravel-server process of its own, with the sign-in, menu
// and board scenes registered.
class ServerSceneTest : public ::testing::Test {
  protected:
    explicit ServerSceneTest(std::uint64_t randomSeed) : engine{EngineOptions{{}, randomSeed}} {}

    void SetUp() override {
        GameManager::ResetInstanceForTests();
        BackendManager::BackendId.clear();
        online.emplace(engine,
                       *net::ParseServerAddress("ws://127.0.0.1:" + std::to_string(server.Port())).address,
                       secrets, pictures);
        LoginSplash::Register(engine.scenes(), nullptr);
        MenuScene::Register(engine.scenes());
        GameScene::Register(engine.scenes());
    }
    void TearDown() override {
        online.reset();
        GameManager::ResetInstanceForTests();
    }

    // Steps the game, real time passing for the network, until `done` holds; false after `limit`.
    bool RunUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            BetweenSteps();
            driver.StepOnce();
        }
        return true;
    }
    // What else moves between two steps of the game (another player's clients, say).
    virtual void BetweenSteps() {}

    net::testing::ScratchFolder folder;
    net::testing::ServerProcess server{folder.Path()};
    Engine engine;
    HeadlessDriver driver{engine, 0.02};
    MemoryCredentialStore secrets;
    SdlPictureDecoder pictures;
    std::optional<OnlineServices> online;
};

}  // namespace tiravel::testing
