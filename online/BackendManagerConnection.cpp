// The object's life, its connection to the realtime service and reaching the server again after a loss.
#include <string>

#include "core/GameManager.h"
#include "core/SceneNames.h"
#include "core/Settings.h"
#include "core/StaticGameVariablesController.h"
#include "core/StaticStrings.h"
#include "online/AccountScreens.h"
#include "online/BackendManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace tiravel {
namespace {

constexpr const char* kReconnect = "reconnect";
constexpr const char* kGiveUpMatch = "giveUpMatch";
constexpr const char* kDisconnectByClient = "DisconnectByClientLogic";

// A match on this device needs no server: it plays on, and its report waits for the server.
bool InMatchOnThisDevice(const GameManager& game) {
    return game.gameSceneStarted && (game.offlineMode || game.isLocalMultiplayer);
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

void BackendManager::Awake() {
    if (!rememberPlayerPref) {
        engine().settings().DeleteAll();
        engine().settings().Save();
    }
    GameManager::Instance().backendManager = this;
    engine().DontDestroyOnLoad(gameObject());
}

void BackendManager::Start() {
    GameManager& game = GameManager::Instance();
    if (IRealtimeClient* realtime = engine().services().realtime) {
        realtime->SetBackgroundTimeout(StaticStrings::realtimeDisconnectTimeoutLong);
    }
    game.backendManager = this;
    if (auto* pictures = StaticGameVariablesController::Find(engine())) {
        avatarSprites = pictures->avatars;
    }
}

void BackendManager::OnDestroy() {
    // Only while the client is still wired: a program that shuts down takes its clients away first.
    if (listenedRealtime_ != nullptr && engine().services().realtime == listenedRealtime_) {
        listenedRealtime_->RemoveCallbackTarget(*this);
        roomEvents_.Reset();
        recordEvents_.Reset();
    } else {
        roomEvents_.Forget();
        recordEvents_.Forget();
    }
    GameManager& game = GameManager::Instance();
    if (game.backendManager.Get() == this) {
        game.backendManager.Reset();
    }
}

void BackendManager::ReleaseServices() {
    chatClient.reset();
    GameManager::Instance().chatClient = nullptr;
    roomEvents_.Reset();
    recordEvents_.Reset();
    if (listenedRealtime_ != nullptr) {
        listenedRealtime_->RemoveCallbackTarget(*this);
        listenedRealtime_ = nullptr;
    }
}

void BackendManager::GetRealtimeToken() {
    RequestRealtimeToken(
        [](BackendManager& me, const std::string& token) { me.OnRealtimeTokenReceived(token); },
        [](BackendManager& me, const BackendError& error) { me.OnBackendError(error); });
}

void BackendManager::RequestRealtimeToken(void (*onToken)(BackendManager&, const std::string&),
                                          void (*onError)(BackendManager&, const BackendError&)) {
    IGameBackend* backend = Backend();
    if (backend == nullptr) {
        return;
    }
    backend->GetRealtimeToken(
        Trimmed(StaticStrings::RealtimeAppID),
        [self = Self(), onToken](const std::string& token) {
            if (BackendManager* me = self.Get()) {
                onToken(*me, token);
            }
        },
        [self = Self(), onError](const BackendError& error) {
            if (BackendManager* me = self.Get()) {
                onError(*me, error);
            }
        });
}

void BackendManager::OnRealtimeTokenReceived(const std::string& token) {
    ConnectRealtime(token);
    getPlayerDataRequest();
    connectToChat();
}

void BackendManager::ConnectRealtime(const std::string& token) {
    authToken = token;
    IRealtimeClient* realtime = engine().services().realtime;
    if (realtime == nullptr) {
        Log::Error("No realtime service is connected");
        return;
    }
    // Listened to from the first connection on (not from creation), so that a BackendManager that never
    // signed in holds on to no client.
    if (listenedRealtime_ == nullptr) {
        listenedRealtime_ = realtime;
        realtime->AddCallbackTarget(*this);
        ListenToRoomEvents(*realtime);
    }
    RealtimeAuth auth;
    auth.userId = BackendId;
    auth.parameters = {{"username", BackendId}, {"Token", token}};
    realtime->ConnectUsingSettings(auth, Trimmed(StaticStrings::RealtimeAppID), kGameVersion);
}

void BackendManager::OnConnectedToMaster() {
    isInMaster = true;
    IRealtimeClient* realtime = engine().services().realtime;
    if (realtime == nullptr) {
        return;
    }
    // The match went on while the connection was away: its seat is taken again, with the record so far.
    if (reconnectingInMatch_ && realtime->MatchToRejoin()) {
        ReturnToMatch();
        return;
    }
    realtime->JoinLobby();
}

void BackendManager::OnJoinedLobby() {
    isInLobby = true;
    if (reconnecting_) {
        // Back in the lobby rather than in the match: the match has nothing left for this player.
        const bool matchLost = reconnectingInMatch_;
        FinishReconnecting();
        if (matchLost) {
            LeaveMatchForMenu();
        }
    }
    OfferReturnToMatch();
}

void BackendManager::OnLeftLobby() {
    isInMaster = false;
    isInLobby = false;
}

void BackendManager::OnDisconnected(const std::string& cause) {
    Log::Info("Disconnected from the realtime service: {}", cause);
    if (cause == kDisconnectByClient) {
        OnDisconnectedFromRealtime();
        return;
    }
    StartReconnecting();
}

void BackendManager::OnDisconnectedFromRealtime() {
    isInMaster = false;
    isInLobby = false;
    switchUser();
}

// ---- reaching the server again

void BackendManager::StartReconnecting() {
    isInMaster = false;
    isInLobby = false;
    if (!reconnecting_) {
        reconnecting_ = true;
        reconnectBackoff_.Reset();
        const GameManager& game = GameManager::Instance();
        reconnectingInMatch_ = game.gameSceneStarted && !InMatchOnThisDevice(game);
        if (reconnectingInMatch_) {
            matchGivenUpAt_ = engine().time() + kMatchReconnectSeconds;
            Invoke(kGiveUpMatch, kMatchReconnectSeconds, [this] { GiveUpTheMatch(); });
        }
    }
    ScheduleReconnect();
}

void BackendManager::ScheduleReconnect() {
    const double wait = reconnectBackoff_.Next();
    Log::Info("Reconnecting in {} s (try {})", wait, reconnectBackoff_.tries());
    CancelInvoke(kReconnect);
    Invoke(kReconnect, wait, [this] { TryReconnecting(); });
    nextTryAt_ = engine().time() + wait;
    ShowReconnecting();
}

void BackendManager::ShowReconnecting() {
    IReconnectWindow* window = GameManager::Instance().reconnectWindow.Get();
    if (window == nullptr || InMatchOnThisDevice(GameManager::Instance())) {
        return;
    }
    auto cancel = [self = Self()] {
        if (BackendManager* me = self.Get()) {
            me->CancelReconnecting();
        }
    };
    if (reconnectingInMatch_) {
        window->Show("Reconnecting...", "{0} s left", matchGivenUpAt_ - engine().time(), cancel);
    } else {
        window->Show("Connecting", "Next try in {0} s", nextTryAt_ - engine().time(), cancel);
    }
}

// A fresh token first: the old one died with the server if it restarted.
void BackendManager::TryReconnecting() {
    RequestRealtimeToken(
        [](BackendManager& me, const std::string& token) {
            if (me.reconnecting_) {
                me.ConnectRealtime(token);
            }
        },
        [](BackendManager& me, const BackendError& error) {
            if (me.reconnecting_) {
                Log::Info("The server is still out of reach: {}", error.message);
                me.ScheduleReconnect();
            }
        });
}

// Back in the lobby: the record is read again (what was settled meanwhile) and the menu opens.
void BackendManager::FinishReconnecting() {
    Log::Info("Reconnected after {} tries", reconnectBackoff_.tries());
    StopReconnecting();
    connectToChat();
    getPlayerDataRequest();
}

// The match cannot wait any longer for this player: it goes on without him, and so does he, from the menu.
void BackendManager::GiveUpTheMatch() {
    Log::Info("The match is given up: the server was not reached within {} s", kMatchReconnectSeconds);
    reconnectingInMatch_ = false;
    LeaveMatchForMenu();
    ShowReconnecting();
}

void BackendManager::LeaveMatchForMenu() {
    Log::Info("The match goes on without this player: back to the menu");
    recordEvents_.Reset();
    GameManager::Instance().resetAllData();
    engine().scenes().LoadScene(SceneNames::MenuScene);
}

void BackendManager::CancelReconnecting() {
    Log::Info("Reconnecting cancelled");
    StopReconnecting();
    if (IRealtimeClient* realtime = engine().services().realtime) {
        realtime->Disconnect();
    }
    switchUser();
}

void BackendManager::StopReconnecting() {
    reconnecting_ = false;
    reconnectingInMatch_ = false;
    reconnectBackoff_.Reset();
    CancelInvoke(kReconnect);
    CancelInvoke(kGiveUpMatch);
    if (IReconnectWindow* window = GameManager::Instance().reconnectWindow.Get()) {
        window->Hide();
    }
}

}  // namespace tiravel
