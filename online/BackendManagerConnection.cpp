// The object's life and its connection to the realtime service.
#include <string>

#include "core/GameManager.h"
#include "core/Settings.h"
#include "core/StaticGameVariablesController.h"
#include "core/StaticStrings.h"
#include "online/BackendManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace tiravel {
namespace {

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
    } else {
        roomEvents_.Forget();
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
    if (listenedRealtime_ != nullptr) {
        listenedRealtime_->RemoveCallbackTarget(*this);
        listenedRealtime_ = nullptr;
    }
}

void BackendManager::GetRealtimeToken() {
    IGameBackend* backend = Backend();
    if (backend == nullptr) {
        return;
    }
    backend->GetRealtimeToken(
        Trimmed(StaticStrings::RealtimeAppID),
        [self = Self()](const std::string& token) {
            if (BackendManager* me = self.Get()) {
                me->OnRealtimeTokenReceived(token);
            }
        },
        [self = Self()](const BackendError& error) {
            if (BackendManager* me = self.Get()) {
                me->OnBackendError(error);
            }
        });
}

void BackendManager::OnRealtimeTokenReceived(const std::string& token) {
    authToken = token;
    if (IRealtimeClient* realtime = engine().services().realtime) {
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
    } else {
        Log::Error("No realtime service is connected");
    }
    getPlayerDataRequest();
    connectToChat();
}

void BackendManager::OnConnectedToMaster() {
    isInMaster = true;
    if (IRealtimeClient* realtime = engine().services().realtime) {
        realtime->JoinLobby();
    }
}

void BackendManager::OnJoinedLobby() {
    isInLobby = true;
}

void BackendManager::OnLeftLobby() {
    isInMaster = false;
    isInLobby = false;
}

void BackendManager::OnDisconnected(const std::string& cause) {
    Log::Info("Disconnected from the realtime service: {}", cause);
    OnDisconnectedFromRealtime();
}

void BackendManager::OnDisconnectedFromRealtime() {
    isInMaster = false;
    isInLobby = false;
    switchUser();
}

}  // namespace tiravel
