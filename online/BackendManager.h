#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Backoff.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/InputField.h"
#include "platform/Sprite.h"
#include "platform/Text.h"
#include "platform/services/ChatClient.h"
#include "platform/services/EventSubscription.h"
#include "platform/services/GameBackend.h"
#include "platform/services/RealtimeClient.h"

namespace tiravel {

struct OpponentRecord;
struct ChallengeNewsMessage;

// The long-lived online controller: it signs the player in, keeps the backend id, gives a new account its
// initial record, loads the record, connects to the realtime service and offers the data requests. It
// lives from the sign-in screen until the user switches account and registers itself in
// GameManager::backendManager.
class BackendManager : public Behaviour, public IRealtimeCallbacks, public IChatListener {
  public:
    // The signed-in player's backend id, also his user id and player name in the realtime and chat
    // services. Replaced by the next successful sign-in, never cleared.
    static inline std::string BackendId;
    static const std::string& LocalPlayerId() { return BackendId; }

    // Game versions that differ never meet in the realtime service.
    static constexpr const char* kGameVersion = "1.4";
    // The settings-store key under which an older installation left the e-mail password in the clear.
    static constexpr std::string_view kLegacyPasswordKey = "password";
    // The protected store's names of the guest id and of the e-mail account's password.
    static constexpr std::string_view kGuestIdSecret = "unique_identifier";
    static constexpr std::string_view kEmailPasswordSecret = "email_password";

    // The last realtime token, reused for the chat service.
    std::string authToken;
    // Off: the whole settings store is cleared when this object is created.
    bool rememberPlayerPref = true;
    // The built-in avatar pictures, the list "AvatarIndex" counts in.
    std::vector<Sprite> avatarSprites;

    // The sign-in forms, set by the scene.
    Handle<InputField> loginEmail;
    Handle<InputField> loginPassword;
    Handle<GameObject> loginInvalidEmailorPassword;
    Handle<GameObject> loginCanvas;
    Handle<InputField> regiterEmail;
    Handle<InputField> registerPassword;
    Handle<InputField> registerNickname;
    Handle<Text> registerInvalidInput;
    Handle<GameObject> registerCanvas;
    Handle<InputField> resetPasswordEmail;
    Handle<Text> resetPasswordInformationText;

    // The realtime connection has reached the master server / its lobby.
    bool isInMaster = false;
    bool isInLobby = false;
    bool roomOwner = false;

    // ---- sign-in and account
    void Login();
    void LoginWithEmailAccount();
    void RegisterNewAccountWithID();
    void LoginWithFacebook();
    void LinkFacebookAccount();
    void resetPassword();
    void CheckIfFirstTitleLogin(const std::string& id, bool fb);
    void setInitNewAccountData(bool fb);
    void getPlayerDataRequest();
    void switchUser();
    void destroy();
    void OnBackendError(const BackendError& error);

    // Whether the registration form's e-mail, password and nickname may be sent.
    static bool IsValidRegistration(const std::string& email, const std::string& password,
                                    const std::string& nickname);
    static bool IsValidEmail(const std::string& email);

    // ---- the realtime connection
    void GetRealtimeToken();
    void OnRealtimeTokenReceived(const std::string& token);
    void OnConnectedToMaster() override;
    void OnJoinedLobby() override;
    void OnLeftLobby() override;
    void OnDisconnected(const std::string& cause) override;
    void OnDisconnectedFromRealtime();

    // ---- reaching the server again after a lost connection: the realtime and chat services connect
    // again with a fresh token (the backend signs its new connection in by itself), the reconnecting
    // window says so, and its CANCEL goes back to the sign-in screen.
    // The waits between tries: the first after 1 s, each one twice the last, at most 30 s, without end.
    static constexpr Backoff::Policy kReconnectBackoff{1, 2, 30};
    // In a match, how long the game tries before it gives the match up and goes on trying from the menu.
    static constexpr double kMatchReconnectSeconds = 60;
    void CancelReconnecting();

    // ---- back into a running match, and watching a friend's (BackendManagerRejoin.cpp): the room's record
    // is played on a fresh board, then its live events. A connection lost in a match comes back there.
    // The running match the player holds a seat in, as the service named it on connecting.
    std::optional<RunningMatch> MatchToReturnTo() const;
    // The menu's "Return to your match".
    void ReturnToMatch();
    // WATCH in the friends window: friend `friendId`'s running match, read-only.
    void WatchFriend(const std::string& friendId);
    // The server found this board differs from its own: the match is entered again and its board rebuilt
    // from the record.
    void RepairBoard();
    void OnMatchEntered(const MatchRecord& record) override;
    void OnMatchEntryFailed(const std::string& error) override;

    // ---- computer players
    // A fresh pre-drawn sequence in its text form: 100 dice values joined by ",", ";", 100 delays.
    std::string generateBotMoves();
    // Replaces GameManager's computer-player dice values and delays with those of `data`. A text that does
    // not parse leaves both lists empty (and says so in the log).
    void extractBotMoves(std::string_view data);

    // ---- data requests: one key of the local record, written from its local value
    void addCoinsRequest(int count);
    void removeCoinsRequest(int count);
    void addImmunityRequest(int count);
    void addSupersixRequest(int count);
    void addRupyRequest(int count);
    void removeRubyRequest(int count);

    // ---- the packs of the shops: the server takes the price and adds the pack; the local record takes its
    // answer. `done` hears the server's refusal (e.g. "InsufficientBalance"), or nothing on success.
    using PurchaseDone = std::function<void(const std::optional<BackendError>&)>;
    void updateBoughtChats(int index, PurchaseDone done = {});
    void UpdateBoughtEmojis(int index, PurchaseDone done = {});

    // ---- spending power-ups: the server takes them, never below none; the local record takes its answer.
    // `done` hears the server's refusal (e.g. "InsufficientBalance"), or nothing once they are spent.
    using WalletDone = std::function<void(const std::optional<BackendError>&)>;
    void removeImmunityRequest(int count, WalletDone done = {});
    void removeSupersixRequest(int count, WalletDone done = {});

    // ---- the invite reward: for the game request `requestId` the social network sent to `invited`, paid
    // by the server once per invited identity.
    void ClaimInviteReward(const std::string& requestId, const std::string& invited);
    // ---- the balance after a match: a report answered "open" is followed by a few reads of the record,
    // until its coins change or the reads run out (a player who won nothing sees no change); the server's
    // settlement of a refereed match (OnMatchSettled) ends them with the record's values.
    void ReadBalanceAfterSettle();
    // Whether such reads are still to come.
    bool BalancePending() const { return balanceReads_ > 0; }

    // ---- starting a match
    // An offline match against computer players in every other seat, from a locally drawn sequence. The
    // caller has set GameManager::type (two seats for TwoPlayer, four otherwise).
    void PlayofflineMode();
    // A pass-and-play match of GameManager::localSeats on this device: every human seat is played here,
    // computer seats play from a locally drawn sequence, and no coins change hands.
    void PlayPassAndPlay();
    // The id of pass-and-play seat `seat` (0 is the device's own player): ids that sort in seat order
    // after the player's own, "_BOT" in those of computer seats.
    static std::string LocalSeatId(int seat, bool computer);
    // Loads the board scene, once per match however many start signals arrive.
    void LoadGameScene();
    // The computer-player sequence the last offline match was drawn from, in its text form.
    std::string offlineBotSequence;
    // The computer seats' delays the server drew for the last online match ("bt"), in their text form.
    std::string roomBotSequence;

    // ---- rooms and matchmaking (BackendManagerRooms.cpp)
    // A public table of GameManager's mode, type and stake: joined, or opened when none waits.
    void JoinRoomAndStartGame();
    // A hidden private room under a fresh 8-digit code, with GameManager's stake and mode.
    void CreatePrivateRoom();
    // Joins the private room `code`; the room's mode and stake are taken when it is entered.
    void JoinPrivateRoom(const std::string& code, bool fromChallenge = false);
    void OnCreatedRoom() override;
    void OnJoinedRoom() override;
    void OnLeftRoom() override;
    void OnJoinRandomFailed(int code, const std::string& message) override;
    void OnCreateRoomFailed(int code, const std::string& message) override;
    void OnJoinRoomFailed(int code, const std::string& message) override;
    void OnPlayerEnteredRoom(const RealtimePlayer& player) override;
    void OnPlayerLeftRoom(const RealtimePlayer& player) override;
    void OnMasterClientSwitched(const RealtimePlayer& newMaster) override;
    void OnRoomPropertiesUpdate(const RoomProperties& changed) override;
    void OnRemovedFromRoom(const std::string& error) override;
    void OnMatchSettled(const MatchSettledNews& settled) override;
    void OnRealtimePlayerConnected(const RealtimePlayer& player);
    void OnRealtimePlayerDisconnected(const RealtimePlayer& player);
    // The first free opponent seat of this table, or -1 when every seat is taken.
    int GetFirstFreeSlot() const;
    void getOpponentData(const OpponentRecord& record, int seat, const std::string& id);
    void loadImageOpponent(const std::string& url, int seat, const std::string& id);
    // The server's 173: the free seats are computers'.
    void AddBots();
    void AddBot(int seat);
    // The private room's owner asks the server to start the match.
    void StartGame();
    void OnEvent(std::uint8_t eventCode, const EventContent& content, int sender);
    // Ends every wait, retry and countdown of the matchmaking (the player cancelled, or it failed).
    void StopMatchmaking();
    // Opens the menu's matchmaking screen for a new wait (SetMyData shows the avatar and resets it), or
    // resets the bare screen controller where there is no menu.
    static void OpenMatchmakingScreen();
    // What the player was last told about a room that could not be entered; empty while all is well.
    std::string lastRoomFailure;

    // ---- presence and challenges (BackendManagerChat.cpp)
    // A new chat client, connected with the realtime token.
    void connectToChat();
    // The program takes the network clients away: everything held of them is let go while they still exist.
    void ReleaseServices();
    void OnConnected() override;
    void OnDisconnected() override;
    void OnSubscribed(const std::vector<std::string>& channels, const std::vector<bool>& results) override;
    void OnStatusUpdate(const std::string& user, int status, bool gotMessage,
                        const std::string& message) override;
    void OnPrivateMessage(const std::string& sender, const std::string& message,
                          const std::string& channelName) override;
    // Sends `message` ("stake;room code") to `id` (shown as `name`) as a challenge.
    void challengeFriend(const std::string& id, const std::string& message, const std::string& name = {});
    void OnPrivateMessageDelivered(const std::string& target, bool delivered) override;
    // Whether the player owns a private room friends can still join.
    bool OwnsOpenPrivateRoom() const;
    // Challenges friend `id` (shown as `name`) to the private room the player owns or, with none open, to
    // the private table the player opens next: a challenge always names a room that exists, at a stake the
    // player chose and could pay.
    void ChallengeFriendToTable(const std::string& id, const std::string& name);
    // Tells the friend who challenged the player to `roomCode` that the challenge was declined.
    void DeclineChallenge(const std::string& senderId, const std::string& roomCode);
    void GetBackendFriends();
    std::unique_ptr<IChatClient> chatClient;
    bool alreadyGotFriends = false;
    static constexpr const char* kInvitationsChannel = "invitationsChannel";
    // The waits before the chat is connected again after a loss: 0.5 s, doubling, at most 8 s.
    static constexpr Backoff::Policy kChatReconnectBackoff{0.5, 2, 8};

    // How often a room is asked for before the player is told, and the waits between the attempts.
    static constexpr int kRoomAttempts = 5;
    static constexpr std::array<double, kRoomAttempts - 1> kRoomRetryBackoff{0.5, 1.0, 2.0, 4.0};
    // How long a seat waits for a readable record before it is filled with the defaults.
    static constexpr double kRecordWaitSeconds = 5.0;

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    bool NeedsEveryFrame() const override { return chatClient != nullptr; }
    void OnDestroy() override;

  private:
    // The callbacks of a wallet operation whose answer goes into the local record; `done` hears how it
    // ended, and a refusal is logged after `refused`.
    static std::pair<IGameBackend::WalletCallback, ErrorCallback> IntoTheRecord(WalletDone done,
                                                                                std::string refused);
    struct EmailCredentials {
        std::string email;
        std::string password;
        bool stored = false;
    };

    IGameBackend* Backend();
    Handle<BackendManager> Self() { return this; }
    void ShowConnectionLost();
    EmailCredentials ChosenEmailCredentials();
    void OnEmailLoggedIn(const EmailCredentials& used, const LoginResult& result);
    void OnEmailLoginFailed(const EmailCredentials& used, const BackendError& error);
    void OnRegistered(const EmailCredentials& used, const std::string& nickname, const LoginResult& result);
    void OnFacebookLoggedIn(const LoginResult& result);
    void OnFacebookLinked();
    void ClaimLinkBonus();
    void KeepEmailCredentials(const EmailCredentials& used);
    void KeepLoggedType(std::string_view type);
    void SetDisplayNameToBackendId();
    void TakeStoredNameOrWrite(const std::map<std::string, std::string>& whenMissing);
    void loadSceneMenu();
    std::string FacebookUserId() const;
    std::string FacebookToken() const;
    void BuyPack(PackList list, int index, PurchaseDone done);
    void SpendPowerUp(PowerUp powerUp, int count, WalletDone done);
    static void WriteNumber(std::string_view key, int value);

    enum class RoomKind { None, Table, Private };
    IRealtimeClient* Realtime();
    void ListenToRoomEvents(IRealtimeClient& realtime);
    void AskForRoom();
    void AskForRoomWhenInLobby();
    void RetryRoomOrGiveUp(const std::string& why);
    void TellRoomFailure(const std::string& message);
    bool TakePrivateRoomSetup(IRealtimeClient& realtime);
    // Ends the countdowns and record waits of the room the player was in; a search already under way
    // for the next room goes on.
    void StopRoomTimers();
    void SeatPlayer(const std::string& name);
    void RequestOpponentRecord(const std::string& id, int seat);
    void FillSeatWithDefaults(const std::string& id);
    // The actor number the server stamps its own events with.
    static constexpr int kServerActor = 0;
    void StartFromServer();

    // Asks the backend for a realtime token; the answer reaches this manager only while it exists.
    void RequestRealtimeToken(void (*onToken)(BackendManager&, const std::string&),
                              void (*onError)(BackendManager&, const BackendError&));
    void ConnectRealtime(const std::string& token);
    void StartReconnecting();
    void ScheduleReconnect();
    // The reconnecting window, with the seconds to the next try (the match's seconds left, in a match).
    void ShowReconnecting();
    void TryReconnecting();
    void FinishReconnecting();
    void GiveUpTheMatch();
    void StopReconnecting();
    // Seats the match of the room just entered by its record, keeps the room's later events behind the
    // record, and opens the board once the seats' records are read.
    void OpenRecordedMatch(const MatchRecord& record, bool watching);
    // Tells the menu whether a running match waits for the player.
    void OfferReturnToMatch();
    // The board is left for the menu, its match given up on this device.
    void LeaveMatchForMenu();
    // Collects the room's events that come while the record still waits to be played.
    EventSubscription recordEvents_;

    Backoff chatBackoff_{kChatReconnectBackoff};
    Backoff reconnectBackoff_{kReconnectBackoff};
    bool reconnecting_ = false;
    // The connection was lost in a match, which is given up after kMatchReconnectSeconds.
    bool reconnectingInMatch_ = false;
    double matchGivenUpAt_ = 0;
    double nextTryAt_ = 0;
    void ReadBalance(int coinsWhenOpen);
    void OnChallengeNews(const std::string& sender, const ChallengeNewsMessage& news);
    // Tells the friends challenged to the player's room that it is gone (left, or its match started).
    void ExpireChallenges();
    void NextBalanceRead(bool changed, int coinsWhenOpen);
    int chatReconnects_ = 0;
    // The friends challenged to the player's room (id to name), and that room.
    std::map<std::string, std::string> challenged_;
    std::string challengedRoom_;
    // The friend to challenge once the player's next private room is open (id, name).
    std::optional<std::pair<std::string, std::string>> pendingChallenge_;
    // The room being joined is a challenge's: a refusal means its table is gone.
    bool joiningChallenge_ = false;
    // The reads of the record still to come after a report answered "open".
    int balanceReads_ = 0;
    IRealtimeClient* listenedRealtime_ = nullptr;
    EventSubscription roomEvents_;
    RoomKind seeking_ = RoomKind::None;
    int roomAttempts_ = 0;
    TimerId lobbyWait_ = 0;
    // Seats whose player's record is awaited, by player id.
    std::map<std::string, int> pendingRecords_;
    // The members whose ready event was counted in this room.
    std::vector<int> readySenders_;
};

}  // namespace tiravel
