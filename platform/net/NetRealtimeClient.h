#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/MainThreadDispatcher.h"
#include "platform/Object.h"
#include "platform/net/RpcConnection.h"
#include "platform/services/RealtimeClient.h"

namespace tiravel::net {

// The realtime rooms of tiravel-server (/realtime of docs/protocol.md). Keeps what the service told it
// (connection, lobby, the room and its players) on the main thread, where every callback and event arrives.
// A lost connection ends in OnDisconnected with the cause ("ConnectionLost", "RequestTimedOut", ...);
// connecting again is the game's decision.
class NetRealtimeClient final : public Object, public IRealtimeClient {
  public:
    NetRealtimeClient(NetworkThread& thread, MainThreadDispatcher& dispatcher, ClientSettings settings);
    ~NetRealtimeClient() override;

    void AddCallbackTarget(IRealtimeCallbacks& target) override;
    void RemoveCallbackTarget(IRealtimeCallbacks& target) override;

    void ConnectUsingSettings(const RealtimeAuth& auth, const std::string& appId,
                              const std::string& gameVersion) override;
    void Disconnect() override;
    bool IsConnected() const override { return connected_; }
    void SetBackgroundTimeout(float seconds) override;
    // A window of this desktop keeps running while it is minimised or hidden, so while paused it keeps the
    // connection for at least kLeastPausedAllowance, whatever shorter timeout the game asked for (the short
    // one is meant for a phone, which suspends an app in the background).
    void SetPaused(bool paused) override;
    static constexpr float kLeastPausedAllowance = 300;

    std::optional<RunningMatch> MatchToRejoin() const override { return matchToRejoin_; }
    void RejoinMatch(const std::string& matchId) override;
    void WatchMatch(const std::string& friendUserId) override;
    bool Watching() const override { return room_ && room_->watching; }

    void JoinLobby() override;
    bool InLobby() const override { return inLobby_; }
    void JoinRandomRoom(const RoomProperties& expectedProperties) override;
    void JoinOrCreateRoom(const RoomProperties& expectedProperties, const RoomOptions& options) override;
    void CreateRoom(const std::string& name, const RoomOptions& options) override;
    void JoinRoom(const std::string& name) override;
    void LeaveRoom() override;

    bool InRoom() const override { return room_.has_value(); }
    std::string RoomName() const override;
    int RoomPlayerCount() const override;
    RoomProperties RoomCustomProperties() const override;
    void SetRoomProperties(const RoomProperties& changed) override;
    void CloseAndHideRoom() override;
    std::vector<RealtimePlayer> PlayerList() const override;
    bool IsMasterClient() const override;
    int LocalActorNumber() const override;

    void RaiseEvent(std::uint8_t code, const EventContent& content) override;
    EventHandlerId AddEventHandler(RoomEventHandler handler) override;
    void RemoveEventHandler(EventHandlerId id) override;

  private:
    struct Room {
        std::string name;
        int maxPlayers = 0;
        bool isOpen = true;
        bool isVisible = true;
        RoomProperties customProperties;
        std::vector<RealtimePlayer> players;  // in joining order
        int masterActor = 0;
        int localActor = 0;
        // LeaveRoom was asked and the service has not answered yet.
        bool leaving = false;
        // Entered with watchMatch: the room hears nothing from this client.
        bool watching = false;
    };
    enum class Entry { Create, Join, JoinRandom, JoinOrCreate };

    void Notify(const std::function<void(IRealtimeCallbacks&)>& callback);
    void OnPush(const std::string& push, const nlohmann::json& data);
    void OnConnectionClosed(const RpcError& cause);
    void EnterRoom(Entry entry, std::string_view op, nlohmann::json args);
    void OnRoomEntered(bool created, const nlohmann::json& room);
    // Rejoining or watching: the reply holds the room and the match's record so far.
    void EnterMatch(std::string_view op, nlohmann::json args, bool watching);
    void TakeRoom(const nlohmann::json& room, bool watching);
    void OnRoomListed(const nlohmann::json& data);
    void OnPlayerLeft(const RealtimePlayer& player);
    void OnRemovedFromRoom(const std::string& error);
    // In a room the game has not asked to leave: only such a room still hears from the game and reaches it.
    bool InRoomToStay() const;
    // In such a room with a seat: a watcher sends the room nothing.
    bool SeatedInRoomToStay() const { return InRoomToStay() && !room_->watching; }
    RealtimePlayer Described(RealtimePlayer player) const;
    void EndConnection(const std::string& cause);
    // A request whose failure has no callback of its own: it is logged.
    void RequestLogged(std::string_view op, nlohmann::json args);
    // Tells the service the background timeout in force: the game's, raised while paused.
    void SendBackgroundTimeout();

    NetworkThread& thread_;
    MainThreadDispatcher& dispatcher_;
    ClientSettings settings_;
    std::shared_ptr<RpcConnection> connection_;

    std::vector<IRealtimeCallbacks*> targets_;
    std::map<EventHandlerId, RoomEventHandler> handlers_;
    EventHandlerId nextHandler_ = 1;

    bool connected_ = false;
    bool inLobby_ = false;
    std::optional<Room> room_;
    std::optional<RunningMatch> matchToRejoin_;
    std::map<std::string, RoomInfo> listedRooms_;
    std::optional<float> backgroundTimeout_;
    bool paused_ = false;
};

}  // namespace tiravel::net
