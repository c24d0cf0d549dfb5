#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/MainThreadDispatcher.h"
#include "platform/services/RealtimeClient.h"
#include "wire/WireNames.h"

namespace tiravel::testing {

class InMemoryRealtimeClient;

// Test double of the realtime room service: the rooms and the lobby of one test, shared by the clients of
// every simulated device. Not the product's service (that is tiravel-server's).
class InMemoryRealtimeHub {
  public:
    explicit InMemoryRealtimeHub(std::string appId = "", std::string gameVersion = "1.4")
        : appId_(std::move(appId)), gameVersion_(std::move(gameVersion)) {}

    std::vector<RoomInfo> ListedRooms() const;
    // The start of the match played in room `room`, as a record's properties: from here on the room is a
    // match's, whose members keep their seats when their connections drop, and whose record a returning
    // player or a watcher gets. (The hub referees nothing: the room itself stays a relayed one.)
    void RecordStart(const std::string& room, RoomProperties start);
    bool HasRoom(const std::string& name) const { return rooms_.contains(name); }

    // What the server that referees a room says in it: an event to every member, stamped with
    // `stampedActor` (0: the server's own), and a push to every member.
    void AnnounceInRoom(const std::string& room, std::uint8_t code, const EventContent& content,
                        int stampedActor = 0);
    void PushInRoom(const std::string& room, const std::function<void(IRealtimeCallbacks&)>& push);

  private:
    friend class InMemoryRealtimeClient;

    struct Member {
        InMemoryRealtimeClient* client;
        int actorNumber;
        // The member's connection dropped: his seat waits for him and he hears nothing meanwhile.
        bool away = false;
    };
    struct Room {
        std::string name;
        std::string gameVersion;
        RoomOptions options;
        std::vector<Member> members;  // in joining order: the first is the master
        int nextActor = 1;
        // Every event raised in the room, in order, as a watcher receives the match so far.
        std::vector<RecordedEvent> record;
        RoomProperties start;
        std::vector<InMemoryRealtimeClient*> watchers;
    };
    static constexpr std::size_t kWatchersPerRoom = 8;
    // What the room is told a seat waits for its player.
    static constexpr int kAwaySeconds = 60;

    bool Accepts(const std::string& appId, const std::string& gameVersion) const;
    std::string MakeUpRoomName();
    Room* Find(const std::string& name);
    Room* FindRandom(const RoomProperties& filter, const std::string& gameVersion);
    // The room in which the user holds a seat.
    Room* FindRoomOf(const std::string& userId);
    // The room of a match in which the user's seat waits for him.
    Room* FindAwaySeat(const std::string& userId);
    // A connection that drops in a match keeps its seat; anywhere else it leaves.
    void KeepSeatOrRemove(InMemoryRealtimeClient& client);
    void Admit(Room& room, InMemoryRealtimeClient& client);
    void Remove(InMemoryRealtimeClient& client);
    void AnnounceRoomList();
    void Detach(InMemoryRealtimeClient& client);

    std::string appId_;
    std::string gameVersion_;
    std::map<std::string, std::unique_ptr<Room>> rooms_;
    std::vector<InMemoryRealtimeClient*> lobby_;
    int roomsMadeUp_ = 0;
};

// One device's connection to the hub. Every callback and event arrives through the device's dispatcher,
// on a later frame, as it would from the network.
class InMemoryRealtimeClient : public IRealtimeClient, public Object {
  public:
    InMemoryRealtimeClient(InMemoryRealtimeHub& hub, MainThreadDispatcher& dispatcher)
        : hub_(hub), dispatcher_(dispatcher) {}
    ~InMemoryRealtimeClient() override;

    void AddCallbackTarget(IRealtimeCallbacks& target) override;
    void RemoveCallbackTarget(IRealtimeCallbacks& target) override;

    void ConnectUsingSettings(const RealtimeAuth& auth, const std::string& appId,
                              const std::string& gameVersion) override;
    void Disconnect() override;
    bool IsConnected() const override { return connected_; }
    void SetBackgroundTimeout(float seconds) override { backgroundTimeout_ = seconds; }
    float backgroundTimeout() const { return backgroundTimeout_; }
    void SetPaused(bool paused) override { paused_ = paused; }
    bool paused() const { return paused_; }

    // The hub keeps every room's events. A member whose connection drops (LoseConnection) in a match's
    // room (RecordStart) keeps his seat, for as long as the test lasts (the hub has no clock), and takes
    // it again with RejoinMatch. Any member of a room may be watched (the hub knows no friends).
    std::optional<RunningMatch> MatchToRejoin() const override;
    void RejoinMatch(const std::string& matchId) override;
    void WatchMatch(const std::string& userId) override;
    bool Watching() const override { return watching_; }

    void JoinLobby() override;
    bool InLobby() const override { return inLobby_; }
    void JoinRandomRoom(const RoomProperties& expectedProperties) override;
    void JoinOrCreateRoom(const RoomProperties& expectedProperties, const RoomOptions& options) override;
    void CreateRoom(const std::string& name, const RoomOptions& options) override;
    void JoinRoom(const std::string& name) override;
    void LeaveRoom() override;

    bool InRoom() const override { return room_ != nullptr; }
    std::string RoomName() const override;
    int RoomPlayerCount() const override;
    RoomProperties RoomCustomProperties() const override;
    void SetRoomProperties(const RoomProperties& changed) override;
    void CloseAndHideRoom() override;
    std::vector<RealtimePlayer> PlayerList() const override;
    bool IsMasterClient() const override;
    int LocalActorNumber() const override { return actorNumber_; }

    void RaiseEvent(std::uint8_t code, const EventContent& content) override;
    EventHandlerId AddEventHandler(RoomEventHandler handler) override;
    void RemoveEventHandler(EventHandlerId id) override;
    // The connection drops as a phone's in a tunnel: OnDisconnected("ConnectionLost").
    void LoseConnection();
    // How many handlers listen to this client's room events.
    std::size_t EventHandlerCount() const { return handlers_.size(); }

  private:
    friend class InMemoryRealtimeHub;

    // Calls `callback` on every target on a later frame of this device.
    void Notify(std::function<void(IRealtimeCallbacks&)> callback);
    // The same for what concerns the room this client is in now: dropped if it has left it by then.
    void NotifyInRoom(std::function<void(IRealtimeCallbacks&)> callback);
    void Deliver(std::uint8_t code, EventContent content, int senderActor);
    RealtimePlayer Describe(const InMemoryRealtimeHub::Member& member) const;
    void EnterRoom(InMemoryRealtimeHub::Room& room, int actorNumber, bool created);
    void LeaveLobbySilently();
    void StopWatching();

    InMemoryRealtimeHub& hub_;
    MainThreadDispatcher& dispatcher_;
    std::vector<IRealtimeCallbacks*> targets_;
    std::map<EventHandlerId, RoomEventHandler> handlers_;
    EventHandlerId nextHandler_ = 1;
    std::string userId_;
    std::string gameVersion_;
    bool connected_ = false;
    bool inLobby_ = false;
    InMemoryRealtimeHub::Room* room_ = nullptr;
    // Counts the rooms entered and left: what was sent for one visit is not delivered in another.
    std::uint64_t roomVisit_ = 0;
    int actorNumber_ = 0;
    bool watching_ = false;
    float backgroundTimeout_ = 0;
    bool paused_ = false;
};

}  // namespace tiravel::testing
