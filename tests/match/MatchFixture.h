#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "core/StaticStrings.h"
#include "ludo/LudoGameController.h"
#include "ludo/LudoPathObjectController.h"
#include "ludo/LudoPawnController.h"
#include "match/GameGUIController.h"
#include "match/PlayerAvatarController.h"
#include "online/BackendManager.h"
#include "platform/Engine.h"
#include "platform/HeadlessDriver.h"
#include "scenes/GameScene.h"
#include "tests/rules/Positions.h"
#include "tests/support/InMemoryBackend.h"
#include "tests/support/InMemoryRealtimeHub.h"

namespace tiravel::testing {

// Puts a pawn of a seat of the match screen at a position of its path, as if it had walked there: the
// board's match state has it there and the screen shows it.
inline void Put(const PlayerObject& seat, int pawn, int position) {
    LudoGameController& board = *LudoGameController::Of(seat);
    const int seatIndex =
        board.SeatOf(*seat.pawns[static_cast<std::size_t>(pawn)]->GetComponent<LudoPawnController>());
    rules::MatchState match = board.Match();
    rules::testing::Put(match, seatIndex, pawn, position);
    board.ShowPosition(match);
}

// A device with the board scene: the engine on the virtual clock, a backend account for the local player
// (whose record the match writes), a stand-in menu to leave to, and optionally a room shared with other
// players' clients.
class MatchFixture : public ::testing::Test {
  protected:
    static constexpr int kStartCoins = 2000;
    static constexpr int kStake = 500;

    MatchFixture() : backend_(store_, engine.dispatcher()) {
        GameManager::ResetInstanceForTests();
        engine.services().backend = &backend_;
        engine.scenes().Register("MenuScene", [](Engine&) {});
        GameScene::Register(engine.scenes());
        GameScene::EnsureSharedPictures(engine);
        auto& manager = engine.CreateObject("BackendManager").AddComponent<BackendManager>();
        manager.extractBotMoves(manager.generateBotMoves());
        backend_.LoginWithCustomId(StaticStrings::BackendTitleID, "device", true,
                                   [this](const LoginResult& login) { accountId_ = login.playerId; }, {});
        driver.StepOnce();
        backend_.UpdateUserData(MyPlayerData::InitialUserData(false), UserDataVisibility::Public, {}, {});
        driver.StepOnce();
        GameManager& game = GameManager::Instance();
        game.myPlayerData = MyPlayerData(store_.FindAccount(accountId_)->data, false);
        game.nameMy = "Me";
        game.payoutCoins = kStake;
        store_.wallet = [](const InMemoryBackendStore::WalletCall& call) { return AnswerAsTheServer(call); };
    }

    ~MatchFixture() override {
        // The screen lets go of the room before the clients go.
        engine.scenes().LoadScene("MenuScene");
        BackendManager::BackendId.clear();
    }

    // The local player `me` against `others` (ids with "_BOT" are computer seats), offline unless a room
    // was opened; the scene starts at once and its ready wait runs on the next steps.
    void StartMatch(const std::string& me, const std::vector<std::string>& others,
                    MyGameMode mode = MyGameMode::Classic, int firstSeat = 0, bool diagonal = true,
                    std::optional<MyGameType> type = std::nullopt) {
        BackendManager::BackendId = me;
        GameManager& game = GameManager::Instance();
        game.mode = mode;
        game.firstPlayerInGame = firstSeat;
        game.requiredPlayers = static_cast<int>(others.size()) + 1;
        game.type = type.value_or(others.size() == 1 ? MyGameType::TwoPlayer : MyGameType::FourPlayer);
        game.offlineMode = room_ == nullptr;
        for (std::size_t i = 0; i < others.size(); ++i) {
            game.opponentsIDs[i] = others[i];
            game.opponentsNames[i] = "Name of " + others[i];
        }
        engine.scenes().LoadScene(GameScene::kName);
        Flow().SecondPlayerOnDiagonal = diagonal;
        driver.StepOnce();
    }

    // Everyone in one room: this device as `me`, one more client for each of `others`.
    void OpenRoom(const std::string& me, const std::vector<std::string>& others,
                  const RoomOptions& options = {}) {
        room_ = std::make_unique<InMemoryRealtimeHub>();
        local_ = std::make_unique<InMemoryRealtimeClient>(*room_, engine.dispatcher());
        engine.services().realtime = local_.get();
        local_->ConnectUsingSettings({me, {}}, "", "1.4");
        local_->CreateRoom("room", options);
        for (const auto& other : others) {
            auto& peer = peers_.emplace_back(std::make_unique<Peer>());
            peer->client = std::make_unique<InMemoryRealtimeClient>(*room_, peer->dispatcher);
            peer->client->ConnectUsingSettings({other, {}}, "", "1.4");
            peer->client->JoinRoom("room");
            peer->client->AddEventHandler(
                [&peer = *peer](std::uint8_t code, const EventContent& content, int) {
                    peer.received.emplace_back(code, content);
                });
        }
        Settle();
    }

    // Runs the virtual clock in steps of `step` seconds until `done` holds or `bound` seconds have passed.
    template <typename Done>
    void AdvanceUntil(Done done, double bound, double step = 0.1) {
        for (double waited = 0; waited < bound && !done(); waited += step) {
            driver.Advance(step);
        }
    }

    // Lets the clients' deliveries arrive on every device.
    void Settle() {
        for (int round = 0; round < 3; ++round) {
            for (auto& peer : peers_) {
                peer->dispatcher.Drain();
            }
            driver.StepOnce();
        }
    }

    void SendFrom(std::size_t peer, MatchEventCode code, const EventContent& content) {
        peers_.at(peer)->client->RaiseEvent(Code(code), content);
        Settle();
    }

    void SendFrom(std::size_t peer, EnumGame code, const EventContent& content) {
        peers_.at(peer)->client->RaiseEvent(Code(code), content);
        Settle();
    }

    int PeerActor(std::size_t peer) const { return peers_.at(peer)->client->LocalActorNumber(); }
    void PeerLeaves(std::size_t peer) {
        peers_.at(peer)->client->LeaveRoom();
        Settle();
    }

    const std::vector<std::pair<std::uint8_t, EventContent>>& ReceivedBy(std::size_t peer) {
        for (auto& each : peers_) {
            each->dispatcher.Drain();
        }
        return peers_.at(peer)->received;
    }

    GameGUIController& Flow() {
        GameObject* object = engine.Find(GameScene::kMatchFlowObject);
        EXPECT_NE(object, nullptr);
        return *object->GetComponent<GameGUIController>();
    }

    PlayerObject& Seat(int index) { return *Flow().playerObjects.at(static_cast<std::size_t>(index)); }
    int SeatOf(const std::string& id) { return Flow().GetPlayerPosition(id); }
    PlayerAvatarController& Panel(int seat) { return *Flow().AvatarOf(Seat(seat)); }

    // Another player's account with the given record; its player id.
    std::string CreateAccount(const std::string& device, const std::map<std::string, std::string>& record) {
        InMemoryBackend other(store_, engine.dispatcher());
        std::string id;
        other.LoginWithCustomId(StaticStrings::BackendTitleID, device, true,
                                [&](const LoginResult& login) { id = login.playerId; }, {});
        driver.StepOnce();
        other.UpdateUserData(record, UserDataVisibility::Public, {}, {});
        driver.StepOnce();
        return id;
    }

    InMemoryRealtimeClient* LocalClient() { return local_.get(); }
    InMemoryRealtimeHub& Hub() { return *room_; }

    // The server's answers for a new guest's first match: the stake taken from the 2000 coins, the report
    // acknowledged; what the report pays is the server's business, seen in the reported order.
    static WalletReply AnswerAsTheServer(const InMemoryBackendStore::WalletCall& call) {
        WalletReply reply;
        reply.matchId = call.op == "stake" ? "match-1" : call.matchId;
        if (call.op == "stake") {
            reply.amount = kStake;
            reply.values = {{"Coins", std::to_string(kStartCoins - kStake)}, {"GamesPlayed", "1"}};
        } else if (call.op == "settle") {
            reply.state = "settled";
        }
        return reply;
    }

    std::vector<InMemoryBackendStore::WalletCall> WalletCalls(const std::string& op) {
        driver.StepOnce();
        std::vector<InMemoryBackendStore::WalletCall> calls;
        for (const auto& call : store_.walletCalls) {
            if (call.op == op) {
                calls.push_back(call);
            }
        }
        return calls;
    }
    // The finishing orders the local client reported, in the order it sent them.
    std::vector<std::vector<std::string>> Reports() {
        std::vector<std::vector<std::string>> orders;
        for (const auto& call : WalletCalls("settle")) {
            orders.push_back(call.order);
        }
        return orders;
    }
    InMemoryBackendStore& store() { return store_; }

    // The local record as the backend holds it.
    int StoredInt(std::string_view key) {
        driver.StepOnce();
        const auto& data = store_.FindAccount(accountId_)->data;
        const auto found = data.find(std::string(key));
        return found == data.end() ? -1 : std::stoi(found->second.value);
    }

    const std::vector<std::string>& PlayedSounds() {
        return dynamic_cast<RecordingAudioOutput&>(engine.audio().output()).played();
    }

    Engine engine;
    HeadlessDriver driver{engine};

  private:
    struct Peer {
        MainThreadDispatcher dispatcher;
        std::unique_ptr<InMemoryRealtimeClient> client;
        std::vector<std::pair<std::uint8_t, EventContent>> received;
    };

    InMemoryBackendStore store_;
    InMemoryBackend backend_;
    std::string accountId_;
    std::unique_ptr<InMemoryRealtimeHub> room_;
    std::unique_ptr<InMemoryRealtimeClient> local_;
    std::vector<std::unique_ptr<Peer>> peers_;
};

}  // namespace tiravel::testing
