#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "core/StaticStrings.h"
#include "match/GameGUIController.h"
#include "online/BackendManager.h"
#include "platform/Engine.h"
#include "platform/HeadlessDriver.h"
#include "platform/services/EventSubscription.h"
#include "scenes/GameScene.h"
#include "tests/support/InMemoryBackend.h"
#include "tests/support/InMemoryRealtimeHub.h"

namespace tiravel::testing {

// The room creator draws the computer players' sequence ("bt") once; every device of the room reads the same
// text.
inline std::string DrawSequence() {
    std::string text;
    {
        Engine creator(EngineOptions{.settingsFile = {}, .randomSeed = 2026});
        text = creator.CreateObject("BackendManager").AddComponent<BackendManager>().generateBotMoves();
    }
    GameManager::ResetInstanceForTests();
    return text;
}

// A wallet that takes every stake for one match, "room-match", and answers every other call for it.
inline void AnswerForOneRoomMatch(InMemoryBackendStore& store) {
    store.wallet = [](const InMemoryBackendStore::WalletCall& call) {
        WalletReply reply;
        reply.matchId = call.op == "stake" ? "room-match" : call.matchId;
        return reply;
    };
}

// One player's device with the match screen: its own engine stepping on its own clock, its record and room
// connection, and its own GameManager, put in place for each of its frames. Several of them in one room play
// one online match against each other.
class MatchDevice {
  public:
    // The match as the device's matchmaking left it.
    struct Table {
        // The other seats in the matchmaking slots; ids with "_BOT" are computer players.
        std::vector<std::string> opponents;
        MyGameMode mode = MyGameMode::Quick;
        int firstSeat = 0;
        // The room's computer-player sequence ("bt"); every device of the room reads the same.
        std::string botSequence;
    };

    MatchDevice(InMemoryRealtimeHub& hub, InMemoryBackendStore& store, std::string id,
                double stepSeconds = 0.01)
        : id_(std::move(id)),
          store_(store),
          driver_(engine_, stepSeconds),
          backend_(store, engine_.dispatcher()),
          client_(hub, engine_.dispatcher()) {
        engine_.services().backend = &backend_;
        engine_.services().realtime = &client_;
        engine_.scenes().Register("MenuScene", [](Engine&) {});
        GameScene::Register(engine_.scenes());
        client_.ConnectUsingSettings({id_, {}}, "", "1.4");
        // The other devices' ready events, counted as the matchmaking counts them.
        readyEvents_ = EventSubscription(client_, [](std::uint8_t code, const EventContent&, int) {
            if (code == Code(MatchEventCode::ReadyToPlay)) {
                ++GameManager::Instance().readyPlayersCount;
            }
        });
    }
    ~MatchDevice() {
        Enter();
        engine_.scenes().LoadScene("MenuScene");
        driver_.StepOnce();
        // As the program shuts down: the clients are taken away before what lives on (BackendManager) goes.
        engine_.services().realtime = nullptr;
        Leave();
    }
    MatchDevice(const MatchDevice&) = delete;
    MatchDevice& operator=(const MatchDevice&) = delete;

    void CreateRoom(const RoomOptions& options = {}) { client_.CreateRoom("room", options); }
    void JoinRoom() { client_.JoinRoom("room"); }

    // Signs in, stakes 500 coins and opens the board.
    void StartMatch(const Table& table) {
        Enter();
        GameScene::EnsureSharedPictures(engine_);
        auto& manager = engine_.CreateObject("BackendManager").AddComponent<BackendManager>();
        manager.extractBotMoves(table.botSequence.empty() ? manager.generateBotMoves() : table.botSequence);
        backend_.LoginWithCustomId(
            StaticStrings::BackendTitleID, id_, true, [](const LoginResult&) {}, [](const BackendError&) {});
        driver_.StepOnce();
        backend_.UpdateUserData(MyPlayerData::InitialUserData(false), UserDataVisibility::Public, {}, {});
        driver_.StepOnce();
        GameManager& game = GameManager::Instance();
        game.myPlayerData = MyPlayerData(Record(), false);
        game.payoutCoins = 500;
        game.mode = table.mode;
        game.requiredPlayers = static_cast<int>(table.opponents.size()) + 1;
        game.type = game.requiredPlayers == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
        game.firstPlayerInGame = table.firstSeat;
        for (std::size_t slot = 0; slot < table.opponents.size(); ++slot) {
            game.opponentsIDs[slot] = table.opponents[slot];
            game.opponentsNames[slot] = "Name of " + table.opponents[slot];
        }
        BackendManager::BackendId = id_;
        engine_.scenes().LoadScene(GameScene::kName);
        driver_.StepOnce();
        Leave();
    }

    // From here on the device's BackendManager hears the room service as the program's does, and reaches
    // for it again after a lost connection.
    void KeepConnected() {
        Enter();
        auto* manager = GameManager::Instance().backendManager.Get();
        client_.AddCallbackTarget(*manager);
        GameManager::Instance().gameSceneStarted = true;  // as BackendManager::LoadGameScene leaves it
        Leave();
    }
    // The device's connection to the room service drops.
    void LoseConnection() { client_.LoseConnection(); }
    bool InRoom() const { return client_.InRoom(); }

    // Watches the running match of `userId`'s room, as the friends window's WATCH does.
    void Watch(const std::string& userId) {
        Enter();
        GameScene::EnsureSharedPictures(engine_);
        auto& manager = engine_.CreateObject("BackendManager").AddComponent<BackendManager>();
        client_.AddCallbackTarget(manager);
        BackendManager::BackendId = id_;
        manager.WatchFriend(userId);
        driver_.StepOnce();
        Leave();
    }
    // Whether the match screen is up.
    bool OnBoard() {
        Enter();
        const bool shown = engine_.Find(GameScene::kMatchFlowObject) != nullptr;
        Leave();
        return shown;
    }

    // Runs `body` on the match screen, with this device's state in place.
    template <class Body>
    void With(Body body) {
        Enter();
        BackendManager::BackendId = id_;
        body(*engine_.Find(GameScene::kMatchFlowObject)->GetComponent<GameGUIController>());
        Leave();
    }

    // One step of this device's clock; `afterStep` then looks at the device, with its state in place.
    void Frame(const std::function<void(Engine&)>& afterStep = {}) {
        Enter();
        BackendManager::BackendId = id_;
        driver_.StepOnce();
        if (afterStep) {
            afterStep(engine_);
        }
        Leave();
    }

  private:
    const UserDataMap& Record() const { return store_.FindAccount(backend_.signedInPlayer())->data; }
    void Enter() { GameManager::SwapInstanceForTests(state_); }
    void Leave() { GameManager::SwapInstanceForTests(state_); }

    std::string id_;
    InMemoryBackendStore& store_;
    Engine engine_;
    HeadlessDriver driver_;
    InMemoryBackend backend_;
    InMemoryRealtimeClient client_;
    EventSubscription readyEvents_;
    std::unique_ptr<GameManager> state_;
};

}  // namespace tiravel::testing
