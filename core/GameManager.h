#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "core/MyPlayerData.h"
#include "core/PlayerObject.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Sprite.h"
#include "platform/services/RealtimeClient.h"

namespace tiravel {

class IChatClient;
class InitMenuScript;
class FacebookManager;
class FacebookFriendsMenu;
class BackendManager;
class ControlAvatars;
class ConnectionLostController;
class ISignInScreen;
class IFriendsWindow;
class IConnectionLostDialog;
class IReconnectWindow;
class IMenuScreen;

// The state that lives for the whole run: the set-up of the next match, the running match, the local
// player, and the references screens register so that other screens can reach them. Those references are
// weak: once their screen is gone they read as absent.
class GameManager {
  public:
    static GameManager& Instance();
    // Tests start from a fresh state; the game itself never replaces the instance.
    static void ResetInstanceForTests();
    // Tests that simulate several devices in one process give each its own state: swaps the instance
    // with `other` (an empty one leaves none, and the next Instance() makes a fresh one).
    static void SwapInstanceForTests(std::unique_ptr<GameManager>& other);

    // Returns the match state to that of no running match.
    void resetAllData();
    void resetTurnVariables();

    // ---- set-up of the next match
    MyGameType type = MyGameType::TwoPlayer;
    MyGameMode mode = MyGameMode::Classic;
    int payoutCoins = 15000000;
    int tableNumber = 0;
    int requiredPlayers = 4;
    bool offlineMode = false;
    // The last match was left because the server found too few coins for its stake: the menu says so.
    bool stakeRefused = false;
    bool isLocalMultiplayer = false;
    // The running match is refereed by the server: it draws every roll and plays the computer seats.
    bool refereedMatch = false;
    // Pass-and-play: several players take turns on this device, every human seat played here.
    bool passAndPlay = false;
    // The seats of the next pass-and-play match in seat order, as the seat chooser set them up; the first
    // is always a human, the device's own player.
    struct LocalSeat {
        std::string name;
        bool computer = false;
    };
    std::vector<LocalSeat> localSeats;
    // The trace of the last match this device recorded (empty: none), which "Watch again" replays.
    std::string lastMatchTrace;
    // What the replay screen plays: match `replayMatch` (1 the first) of the trace file `replayTrace`.
    std::string replayTrace;
    int replayMatch = 1;
    bool roomOwner = false;
    bool JoinedByID = false;
    std::string privateRoomID;
    std::string challengedFriendID;
    std::string invitationID;
    bool inviteFriendActivated = false;
    std::string GameScene = "SoccerScene";
    bool gameSceneStarted = false;

    // ---- the running match
    std::vector<std::shared_ptr<PlayerObject>> playerObjects;
    std::shared_ptr<PlayerObject> currentPlayer;
    int myPlayerIndex = 0;
    // The board game of the loaded board scene; reads absent once that scene is gone.
    Handle<IMiniGame> miniGame;
    bool isMyTurn = false;
    bool diceShot = false;
    bool needToKillOpponentToEnterHome = false;
    int readyPlayersCount = 1;
    int readyPlayers = 0;
    int currentPlayersCount = 0;
    int firstPlayerInGame = 0;
    std::vector<int> botDiceValues;
    std::vector<float> botDelays;
    float playerTime = 20.0f;
    bool stopTimer = false;
    bool opponentDisconnected = false;
    bool playerDisconnected = false;
    bool opponentActive = true;
    std::vector<std::string> PlayersIDs;
    static constexpr std::size_t kOpponentSeats = 3;
    std::vector<std::string> opponentsIDs;
    std::vector<std::string> opponentsNames;
    std::vector<Sprite> opponentsAvatars;
    std::string nameOpponent;
    Sprite avatarOpponent;
    // A match entered while it runs (rejoined or watched): its record, with the room's events that came
    // after it, until the board scene has replayed them.
    std::optional<MatchRecord> recordToReplay;
    // The running match is watched: no seat of it is played here and nothing is sent to its room.
    bool watchingMatch = false;

    // ---- the local player
    MyPlayerData myPlayerData;
    std::string nameMy;
    Sprite avatarMy;
    std::string avatarMyUrl;
    Sprite facebookAvatar;
    std::string facebookIDMy;
    std::string avatarIndex = "0";
    bool logged = false;
    bool LinkFbAccount = false;

    // ---- social
    std::vector<std::string> friendsIDForStatus;
    std::vector<std::array<std::string, 2>> friendsStatuses;
    IChatClient* chatClient = nullptr;

    // ---- references registered by screens
    Handle<InitMenuScript> initMenuScript;
    Handle<FacebookManager> facebookManager;
    Handle<FacebookFriendsMenu> facebookFriendsMenu;
    Handle<BackendManager> backendManager;
    Handle<ControlAvatars> controlAvatars;
    Handle<ConnectionLostController> connectionLost;
    // The screens the backend reports to (online/AccountScreens.h), without their headers.
    Handle<ISignInScreen> signInScreen;
    Handle<IFriendsWindow> friendsWindow;
    Handle<IConnectionLostDialog> connectionLostDialog;
    Handle<IReconnectWindow> reconnectWindow;
    Handle<IMenuScreen> menuScreen;
    Handle<GameObject> dialog;
    Handle<GameObject> invitationDialog;
    Handle<GameObject> tablesCanvas;
    Handle<GameObject> matchPlayerObject;
    Handle<GameObject> backButtonMatchPlayers;
    Handle<GameObject> MatchPlayersCanvas;
    Handle<GameObject> reconnectingWindow;
    Handle<GameObject> FacebookLinkButton;
    Handle<GameObject> myAvatarWidget;
    Handle<GameObject> myNameWidget;
    Handle<GameObject> friendButtonMenu;
    Handle<GameObject> smallMenu;
    Handle<GameObject> coinsTextMenu;
    Handle<GameObject> coinsTextShop;

  private:
    struct ConstructionKey {};

  public:
    explicit GameManager(ConstructionKey);

  private:
    void ResetOpponentSlots();
};

}  // namespace tiravel
