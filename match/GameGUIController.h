#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/MatchEvents.h"
#include "core/PlayerObject.h"
#include "ludo/IMatchFlow.h"
#include "match/MultiDimensionalObject.h"
#include "platform/AudioSource.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Sprite.h"
#include "platform/Text.h"
#include "platform/services/RealtimeClient.h"
#include "platform/services/SocialClient.h"

namespace tiravel {

class IRealtimeClient;
class MatchWallet;
class MatchFinish;
class MatchSocial;
class PlayerAvatarController;
class RefereedMatch;
class TurnEvents;
class UpdatePlayerTimer;

// The controller of the match screen: it turns the participants of the match into seats in an order every
// client derives alike, places them on the four places of the screen (the local player at the bottom),
// takes the stake, waits for every seat to be ready, passes the turn from seat to seat, reacts to the
// other clients' match events, and ends the match with its places and prizes. Its operations are the
// entry points; the work of each part is a piece of its own: the seat plan (SeatPlan), the room's events
// and the local human's rolls and moves (TurnEvents), the finish (MatchFinish) and the in-match social
// part (MatchSocial). What stays here is the flow: set-up, turns, clocks, leavers and leaving.
//
// Two index spaces: a seat index is a position in `playerObjects` (the same on every client); a slot 0..3
// is one of the four places of the screen, slot 0 being the local player's.
class GameGUIController : public Behaviour, public IMatchFlow {
  public:
    static constexpr int kSlots = 4;
    template <class T>
    using PerSlot = std::array<T, kSlots>;

    GameGUIController();
    ~GameGUIController() override;

    // ---- the screen, one entry per slot
    PerSlot<Handle<GameObject>> Players;
    PerSlot<Handle<GameObject>> PlayersTimers;
    PerSlot<Handle<GameObject>> PlayersChatBubbles;
    PerSlot<Handle<GameObject>> PlayersChatBubblesText;
    PerSlot<Handle<GameObject>> PlayersChatBubblesImage;
    PerSlot<Handle<GameObject>> PlayersDices;
    PerSlot<MultiDimensionalObject> PlayersPawns;
    PerSlot<Handle<GameObject>> HomeLockObjects;
    PerSlot<Handle<GameObject>> PlayersAvatarsButton;

    // ---- the rest of the screen
    Handle<GameObject> GameFinishWindow;
    Handle<GameObject> PlayerInfoWindow;
    Handle<GameObject> addedFriendWindow;
    Handle<GameObject> invitiationDialog;
    Handle<GameObject> ChatWindow;
    Handle<GameObject> ChatButton;
    Handle<GameObject> TIPButtonObject;
    Handle<GameObject> TIPObject;
    Handle<GameObject> firstPrizeObject;
    Handle<GameObject> SecondPrizeObject;
    Handle<GameObject> firstPrizeText;
    Handle<GameObject> secondPrizeText;
    Handle<AudioSource> WinSound;
    Handle<AudioSource> oppoTurnSource;
    Handle<Text> superSixCount;
    Handle<Text> immunityCount;
    Handle<GameObject> ScreenShotController;
    // Two seats: the other player sits opposite (slot 2) rather than at slot 1.
    bool SecondPlayerOnDiagonal = true;

    // ---- the match
    std::vector<std::string> PlayersIDs;
    std::vector<std::string> names;
    std::vector<Sprite> avatars;
    std::vector<std::shared_ptr<PlayerObject>> playerObjects;
    int myIndex = 0;
    std::string myId;
    int currentPlayerIndex = 0;
    int ActivePlayersInRoom = 0;
    int requiredToStart = 0;
    bool AllPlayersReady = false;
    std::vector<Handle<GameObject>> ActivePlayers;
    std::vector<Sprite> emojiSprites;
    std::string CurrentPlayerID;
    std::vector<std::shared_ptr<PlayerObject>> playersFinished;
    bool iFinished = false;
    bool FinishWindowActive = false;
    int firstPlacePrize = 0;
    int secondPlacePrize = 0;
    int superSix = 0;
    int immunity = 0;
    // The match ended because no pawn of any seat still playing could move any more.
    bool stalemate = false;

    // ---- what the match flow tells as it happens, before anything it leads to: the match's trace follows
    // the match through it
    // A turn begins: the seat whose turn it is (also one that ends at once, as a leaver's seat goes).
    std::function<void(int seat)> onTurnBegan;
    // A seat takes its place (1 the first).
    std::function<void(int seat, int place)> onPlaceTaken;
    // The match is left for the menu: the scene shows its advert.
    std::function<void()> onLeftForMenu;

    // ---- turns
    void SetTurn();
    void setCurrentPlayerIndex(int current);
    int GetCurrentPlayerIndex() const override { return currentPlayerIndex; }
    // The turn played on this client is over.
    void SendFinishTurn() override;
    void BotDelay();
    void SetMyTurn();
    void SetOpponentTurn();
    void BotTurn();

    // ---- clocks
    void StartTimer();
    void StopTimers();
    void PauseTimers() override;
    void restartTimer() override;

    // ---- events of the other room members, and the local human's roll and move, which go the same way
    void OnEvent(std::uint8_t eventcode, const EventContent& content, int senderid);
    bool PlayLocalRoll(int value) override;
    bool PlayLocalMove(int pawn, int steps) override;
    bool RequestRoll(std::optional<int> superDice) override;
    // A roll the server refused (a super dice it could not spend) is still due: the dice is offered again.
    void OfferRollAgain();
    // The refereed part of an online match in a room the server referees; nullptr otherwise.
    const RefereedMatch* Referee() const { return referee_.get(); }
    // The number of the current turn, counted from 1 at the first; 0 before it.
    int TurnNumber() const;
    // The stream index of the refereed roll being played; nothing for the local super dice.
    std::optional<std::uint32_t> PlayingRollIndex() const;

    // ---- buttons
    void ButtonClick(const std::string& id);
    void AddFriendButtonClick();
    void ShowHideChatWindow();
    void TIPButton();
    void FacebookShare();
    void ShareCallback(const ShareLinkResult& result);
    void ShareScreenShot();

    // ---- finishing, leavers and leaving
    void FinishedGame() override;
    void SetFinishGame(const std::string& id, bool me);
    int GetPlayerPosition(const std::string& id) const;
    void CheckPlayersIfShouldFinishGame();
    bool CheckIfOtherPlayerIsBot();
    void AddBotToListOfWinners();
    void StopAndFinishGame();
    void ShowGameFinishWindow();
    bool EndIfStalemate();
    void OnRealtimePlayerDisconnected(const RealtimePlayer& player);
    // The seat of room member `name` waits for him (his connection dropped), or he is back.
    void ShowSeatAway(const std::string& name, bool away);
    void setPlayerDisconnected(int i);
    void LeaveGame(bool finishWindow);
    // The results window's "Watch again": leaves the match and replays its trace.
    void WatchAgain();

    // A seat played on this device by a human: the local player's, or in pass-and-play every human seat.
    bool IsLocalHuman(const PlayerObject& seat) const;
    bool PassAndPlay() const;
    // The panel of a seat, or nullptr before the seat is placed.
    PlayerAvatarController* AvatarOf(const PlayerObject& seat) const;

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    // The pieces of the match flow.
    friend class MatchFinish;
    friend class MatchSocial;
    friend class RecordReplay;
    friend class RefereedMatch;
    friend class SeatPlan;
    friend class TurnEvents;

    // set-up, in this order
    void ShowPowerUps();
    void TakeStakeAndCountGame();
    void SetUpPrizes();
    void SetUpHomeLocks();
    void CountReadySeats();
    // Computer seats play from the room's pre-drawn sequence; without a usable one they never roll.
    bool ComputerSeatsCanPlay() const;
    void AbandonMatch(const std::string& reason);
    void WaitForReadyPlayers();
    // A match entered while it runs: its record is played on the board, and the match goes on from there.
    void ResumeFromRecord(const MatchRecord& record);

    // Leaves the room and the match's state behind and opens `scene`.
    void LeaveMatchFor(std::string_view scene);
    // The seat takes turns: neither finished nor gone.
    bool IsPlaying(const PlayerObject& seat) const;
    void ShowSeatInfo(const std::shared_ptr<PlayerObject>& seat);
    void RaiseEvent(std::uint8_t code, const EventContent& content) const;
    IRealtimeClient* Realtime() const;
    std::string LocalRoomName() const;
    bool IsLocalSeat(const PlayerObject& seat) const { return seat.id == myId; }
    PlayerObject& CurrentSeat() const {
        return *playerObjects.at(static_cast<std::size_t>(currentPlayerIndex));
    }

    std::unique_ptr<TurnEvents> turnEvents_;
    std::unique_ptr<MatchSocial> social_;
    std::unique_ptr<MatchFinish> finish_;
    std::unique_ptr<MatchWallet> wallet_;
    std::unique_ptr<RefereedMatch> referee_;
    // Every human seat of this match is played on this device.
    bool passAndPlay_ = false;
};

}  // namespace tiravel
