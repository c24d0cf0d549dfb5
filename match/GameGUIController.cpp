#include "match/GameGUIController.h"

#include <algorithm>
#include <utility>

#include "BuildConfiguration.h"
#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "core/SceneNames.h"
#include "core/Settings.h"
#include "core/StaticGameVariablesController.h"
#include "core/StaticStrings.h"
#include "ludo/GameDiceController.h"
#include "ludo/LudoPawnController.h"
#include "ludo/Stalemate.h"
#include "match/ConnectionLostController.h"
#include "match/GameFinishWindowController.h"
#include "match/LockstepChecker.h"
#include "match/MatchWallet.h"
#include "match/PlayerAvatarController.h"
#include "match/PlayerInfoController.h"
#include "match/UpdatePlayerTimer.h"
#include "menus/AdManager.h"
#include "online/BackendManager.h"
#include "online/InvitationListener2.h"
#include "platform/BoundCallback.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/ScreenshotShare.h"
#include "platform/UiHelpers.h"
#include "platform/services/GameBackend.h"

namespace tiravel {

namespace {

constexpr double kReadyPollSeconds = 0.1;
constexpr double kPendingInfoPollSeconds = 0.25;

using ui::ComponentOf;
using ui::SetLabel;
using ui::Show;

void SetDiceShadow(const Handle<GameObject>& dice, bool shadow) {
    if (auto* controller = ComponentOf<GameDiceController>(dice)) {
        if (shadow) {
            controller->EnableDiceShadow();
        } else {
            controller->DisableDiceShadow();
        }
    }
}

// Once the room is left: this client owns no room any more, and the match's data is cleared.
void ForgetTheMatch() {
    GameManager& game = GameManager::Instance();
    if (BackendManager* backend = game.backendManager.Get()) {
        backend->roomOwner = false;
    }
    game.roomOwner = false;
    game.resetAllData();
}

}  // namespace

// Tells the controller when another player leaves the room, for as long as it lives.
class GameGUIController::RoomListener : public IRealtimeCallbacks {
  public:
    RoomListener(GameGUIController& owner, IRealtimeClient& client) : owner_(owner), client_(client) {
        client_.AddCallbackTarget(*this);
    }
    ~RoomListener() override { client_.RemoveCallbackTarget(*this); }
    RoomListener(const RoomListener&) = delete;
    RoomListener& operator=(const RoomListener&) = delete;

    void OnPlayerLeftRoom(const RealtimePlayer& player) override {
        owner_.OnRealtimePlayerDisconnected(player);
    }

  private:
    GameGUIController& owner_;
    IRealtimeClient& client_;
};

// ---------------------------------------------------------------- lifecycle

GameGUIController::GameGUIController() = default;
GameGUIController::~GameGUIController() = default;

void GameGUIController::Awake() {
    if (IRealtimeClient* realtime = Realtime()) {
        events_ = EventSubscription(*realtime, [this](std::uint8_t code, const EventContent& content,
                                                      int sender) { OnEvent(code, content, sender); });
        roomListener_ = std::make_unique<RoomListener>(*this, *realtime);
    }
}

void GameGUIController::OnDestroy() {
    events_.Reset();
    roomListener_.reset();
}

void GameGUIController::Start() {
    GameManager& game = GameManager::Instance();
    passAndPlay_ = game.passAndPlay;
    requiredToStart = game.requiredPlayers;
    ShowPowerUps();
    if (game.type == MyGameType::Private) {
        requiredToStart = 2;
    }
    RaiseEvent(Code(MatchEventCode::ReadyToPlay), ReadyToPlayEvent{}.Encode());

    currentPlayerIndex = 0;
    if (auto* pictures = StaticGameVariablesController::Find(engine())) {
        emojiSprites = pictures->emoji;
    }
    myId = BackendManager::LocalPlayerId();

    ReadParticipants();
    TakeStakeAndCountGame();
    CreateSeats();
    SortSeats();
    ActivePlayersInRoom = static_cast<int>(playerObjects.size());
    if (Settings::DebugLogEnabled()) {
        for (const auto& seat : playerObjects) {
            Log::Info("Seat id: {}", seat->id);
        }
    }
    const auto mine = std::find_if(playerObjects.begin(), playerObjects.end(),
                                   [&](const auto& seat) { return seat->id == myId; });
    myIndex = mine == playerObjects.end() ? 0 : static_cast<int>(mine - playerObjects.begin());
    game.myPlayerIndex = myIndex;
    PlaceSeats();

    // The first seat comes from the room; an index beyond this match's seats wraps rather than failing.
    const int seats = static_cast<int>(playerObjects.size());
    currentPlayerIndex = seats > 0 ? ((game.firstPlayerInGame % seats) + seats) % seats : 0;
    game.currentPlayer =
        playerObjects.empty() ? nullptr : playerObjects[static_cast<std::size_t>(currentPlayerIndex)];
    game.playerObjects = playerObjects;

    SetUpPrizes();
    SetUpHomeLocks();
    CountReadySeats();
    if (!ComputerSeatsCanPlay()) {
        AbandonMatch("the room's computer-player sequence was refused; computer seats cannot play");
        return;
    }
    CheckPlayersIfShouldFinishGame();
    WaitForReadyPlayers();
}

// ---------------------------------------------------------------- set-up

void GameGUIController::ShowPowerUps() {
    const MyPlayerData& record = GameManager::Instance().myPlayerData;
    superSix = record.GetSuperSix();
    if (superSixCount) {
        superSixCount->text = std::to_string(superSix);
    }
    immunity = record.GetImmunity();
    if (immunityCount) {
        immunityCount->text = std::to_string(immunity);
    }
}

// The server takes the stake and counts the match, by the room of an online match or as an offline match
// of these seats. A player the server finds without the coins leaves as a leaver, told why.
void GameGUIController::TakeStakeAndCountGame() {
    GameManager& game = GameManager::Instance();
    // Friends passing one device around play for no coins.
    IGameBackend* backend = PassAndPlay() ? nullptr : engine().services().backend;
    wallet_ = std::make_unique<MatchWallet>(engine(), backend, game.myPlayerData);
    auto notEnoughCoins = BindTo(*this, [](GameGUIController& flow) {
        Log::Info("Leaving the match: not enough coins for its stake");
        flow.LeaveGame(false);
        GameManager::Instance().stakeRefused = true;
    });
    IRealtimeClient* realtime = Realtime();
    if (game.offlineMode || realtime == nullptr) {
        wallet_->OpenOffline(static_cast<int>(PlayersIDs.size()), std::move(notEnoughCoins));
    } else {
        wallet_->OpenOnline(realtime->RoomName(), std::move(notEnoughCoins));
    }
}

// The seats in the order they finished; once the match is over without a stalemate the one seat left
// playing is the last place.
std::vector<std::string> GameGUIController::FinishingOrder() const {
    std::vector<std::string> order;
    for (const auto& seat : playersFinished) {
        order.push_back(seat->id);
    }
    std::vector<std::string> playing;
    for (const auto& seat : playerObjects) {
        if (IsPlaying(*seat) && std::find(order.begin(), order.end(), seat->id) == order.end()) {
            playing.push_back(seat->id);
        }
    }
    if (!stalemate && playing.size() == 1) {
        order.push_back(playing.front());
    }
    return order;
}

void GameGUIController::ReportFinishingOrder() {
    if (wallet_) {
        wallet_->Report(FinishingOrder(), stalemate);
    }
}

// The local player first, then every taken slot of the matchmaking lists in slot order.
void GameGUIController::ReadParticipants() {
    const GameManager& game = GameManager::Instance();
    PlayersIDs = {myId};
    names = {game.passAndPlay && !game.localSeats.empty() ? game.localSeats.front().name : game.nameMy};
    avatars = {game.avatarMy};
    for (std::size_t slot = 0; slot < game.opponentsIDs.size(); ++slot) {
        if (game.opponentsIDs[slot].empty()) {
            continue;
        }
        PlayersIDs.push_back(game.opponentsIDs[slot]);
        names.push_back(slot < game.opponentsNames.size() ? game.opponentsNames[slot] : std::string());
        avatars.push_back(slot < game.opponentsAvatars.size() ? game.opponentsAvatars[slot] : Sprite{});
    }
}

void GameGUIController::CreateSeats() {
    playerObjects.clear();
    for (std::size_t i = 0; i < PlayersIDs.size(); ++i) {
        // The other human seats of a pass-and-play match are players at this table, not backend accounts.
        const bool localHuman = PassAndPlay() && i > 0 && !PlayerObject::IsBotId(PlayersIDs[i]);
        playerObjects.push_back(localHuman
                                    ? std::make_shared<PlayerObject>(names[i], PlayersIDs[i], avatars[i],
                                                                     PlayerObject::LocalHuman{})
                                    : std::make_shared<PlayerObject>(names[i], PlayersIDs[i], avatars[i]));
    }
}

// Every client sorts the same ids the same way, so seat indices and the turn order agree everywhere. Equal
// ids never swap.
void GameGUIController::SortSeats() {
    const std::size_t count = playerObjects.size();
    for (std::size_t pass = 0; pass < count; ++pass) {
        for (std::size_t i = 0; i + 1 < count; ++i) {
            if (playerObjects[i]->id.compare(playerObjects[i + 1]->id) > 0) {
                std::swap(playerObjects[i], playerObjects[i + 1]);
            }
        }
    }
}

void GameGUIController::PlaceSeats() {
    const int seats = static_cast<int>(playerObjects.size());
    if (seats == 0) {
        return;
    }
    PerSlot<bool> taken{};
    ActivePlayers.clear();
    int placement = 0;
    int seat = myIndex;
    do {
        const int slot = SlotOf(seat, placement);
        if (slot < kSlots) {
            taken[static_cast<std::size_t>(slot)] = true;
            ActivePlayers.push_back(Players[static_cast<std::size_t>(slot)]);
            PlaceSeat(seat, placement, slot);
        }
        ++placement;
        seat = (seat + 1) % seats;
    } while (seat != myIndex);
    for (std::size_t slot = 0; slot < taken.size(); ++slot) {
        if (!taken[slot]) {
            Show(Players[slot], false);
            Show(PlayersDices[slot], false);
            for (const auto& pawn : PlayersPawns[slot].objectsArray) {
                Show(pawn, false);
            }
        }
    }
}

// The slot of the seat placed `placement`-th. Three seats keep their places of the four-place board, turned
// so that the local player sits at slot 0: every client then sees the same distance between any two seats'
// start squares, so all boards agree on every capture; the place nobody takes stays empty.
int GameGUIController::SlotOf(int seat, int placement) const {
    const int seats = static_cast<int>(playerObjects.size());
    if (seats == 2 && SecondPlayerOnDiagonal) {
        return placement == 1 ? 2 : placement;
    }
    if (seats == 3) {
        return (seat - myIndex + kSlots) % kSlots;
    }
    return placement;
}

void GameGUIController::PlaceSeat(int seat, int placement, int slot) {
    PlayerObject& player = *playerObjects[static_cast<std::size_t>(seat)];
    const auto s = static_cast<std::size_t>(slot);
    player.timer = PlayersTimers[s];
    player.ChatBubble = PlayersChatBubbles[s];
    player.ChatBubbleText = PlayersChatBubblesText[s];
    player.ChatbubbleImage = PlayersChatBubblesImage[s];
    player.dice = PlayersDices[s];
    if (auto* dice = ComponentOf<GameDiceController>(player.dice); dice != nullptr && PassAndPlay()) {
        dice->isMyDice = IsLocalHuman(player);  // every human seat rolls its own dice on this device
    }
    player.homeLockObjects = HomeLockObjects[s];
    const auto& pawns = PlayersPawns[s].objectsArray;
    for (std::size_t i = 0; i < player.pawns.size(); ++i) {
        player.pawns[i] = i < pawns.size() ? pawns[i] : Handle<GameObject>();
        if (auto* pawn = ComponentOf<LudoPawnController>(player.pawns[i])) {
            pawn->setPlayerIndex(seat);
        }
    }
    if (seat != myIndex) {
        if (auto* button = ComponentOf<Button>(PlayersAvatarsButton[s])) {
            button->onClick.RemoveAllListeners();
            button->onClick.AddListener(
                BindTo(*this, [id = player.id](GameGUIController& flow) { flow.ButtonClick(id); }));
        }
    }
    if (static_cast<std::size_t>(placement) < ActivePlayers.size()) {
        player.AvatarObject = ActivePlayers[static_cast<std::size_t>(placement)];
    }
    if (auto* panel = AvatarOf(player)) {
        panel->SetName(player.name);
        if (!player.avatar.empty()) {
            if (auto* picture = ComponentOf<Image>(panel->Avatar)) {
                picture->sprite = player.avatar;
            }
        }
    }
    if (seat == myIndex && playerObjects.size() == 2 && SecondPlayerOnDiagonal) {
        GameManager::Instance().myPlayerIndex = seat;
    }
}

void GameGUIController::SetUpPrizes() {
    const int stake = GameManager::Instance().payoutCoins;
    switch (ActivePlayersInRoom) {
        case 2:
            firstPlacePrize = 2 * stake;
            secondPlacePrize = 0;
            break;
        case 3:
            firstPlacePrize = 2 * stake;
            secondPlacePrize = stake;
            break;
        case 4:
            firstPlacePrize = 3 * stake;
            secondPlacePrize = stake;
            break;
        default:
            firstPlacePrize = stake;
            secondPlacePrize = 0;
            break;
    }
    SetLabel(firstPrizeText, std::to_string(firstPlacePrize));
    SetLabel(secondPrizeText, std::to_string(secondPlacePrize));
    if (secondPlacePrize == 0 && SecondPrizeObject) {
        SecondPrizeObject->SetActive(false);
        if (firstPrizeObject) {
            firstPrizeObject->transform().anchoredPosition = SecondPrizeObject->transform().anchoredPosition;
        }
    }
}

void GameGUIController::SetUpHomeLocks() {
    GameManager& game = GameManager::Instance();
    const bool locked = game.mode == MyGameMode::Master || game.mode == MyGameMode::Quick;
    if (locked) {
        for (const auto& seat : playerObjects) {
            Show(seat->homeLockObjects, true);
        }
    }
    game.needToKillOpponentToEnterHome = locked;
}

// Computer seats are ready at once. A human seat whose player is not in the room (any more) is counted as
// ready, so that nobody waits for it, and treated as gone. The local player is never missing.
void GameGUIController::CountReadySeats() {
    GameManager& game = GameManager::Instance();
    std::vector<std::string> inRoom;
    if (IRealtimeClient* realtime = Realtime(); realtime != nullptr && realtime->InRoom()) {
        for (const auto& member : realtime->PlayerList()) {
            inRoom.push_back(member.name);
        }
    }
    // Computer seats, and the other human seats of a pass-and-play match, are ready on this device.
    for (const auto& seat : playerObjects) {
        if (PlayerObject::IsBotId(seat->id) || (IsLocalHuman(*seat) && !IsLocalSeat(*seat))) {
            ++game.readyPlayersCount;
        }
    }
    for (std::size_t i = 0; i < playerObjects.size(); ++i) {
        const PlayerObject& seat = *playerObjects[i];
        if (PlayerObject::IsBotId(seat.id) || IsLocalHuman(seat) ||
            std::find(inRoom.begin(), inRoom.end(), seat.id) != inRoom.end()) {
            continue;
        }
        ++game.readyPlayersCount;
        Log::Info("Ready players: {}", game.readyPlayersCount);
        setPlayerDisconnected(static_cast<int>(i));
    }
}

bool GameGUIController::ComputerSeatsCanPlay() const {
    const GameManager& game = GameManager::Instance();
    const bool sequence = !game.botDelays.empty() && game.botDiceValues.size() == game.botDelays.size();
    return sequence || std::none_of(playerObjects.begin(), playerObjects.end(),
                                    [](const auto& seat) { return seat->isBot; });
}

// A match that cannot be played is left at once rather than stalling silently: the player sees the
// connection-lost dialog and is back in the menu.
void GameGUIController::AbandonMatch(const std::string& reason) {
    Log::Error("Leaving the match: {}", reason);
    if (IRealtimeClient* realtime = Realtime()) {
        realtime->LeaveRoom();
    }
    ForgetTheMatch();
    if (ConnectionLostController* dialog = GameManager::Instance().connectionLost.Get()) {
        dialog->showDialog();
    }
    engine().scenes().LoadScene(SceneNames::MenuScene);
}

void GameGUIController::WaitForReadyPlayers() {
    StartRoutine(kReadyPollSeconds, [this]() -> Wait {
        if (GameManager::Instance().readyPlayersCount < requiredToStart) {
            return Wait::Seconds(kReadyPollSeconds);
        }
        AllPlayersReady = true;
        SetTurn();
        return Wait::Done();
    });
}

// ---------------------------------------------------------------- turns

void GameGUIController::SetTurn() {
    if (playerObjects.empty()) {
        return;
    }
    SettleWalks();
    if (onTurnBegan) {
        onTurnBegan(currentPlayerIndex);
    }
    if (EndIfStalemate()) {
        return;
    }
    if (auto* lockstep = gameObject().GetComponent<LockstepChecker>()) {
        lockstep->TurnBegins(currentPlayerIndex);
    }
    // Counted as a turn first: a client that waited in this turn when the news came counted it too.
    if (TakeDepartedSeat()) {
        return;
    }
    if (Settings::DebugLogEnabled()) {
        Log::Info("SET TURN CALLED");
    }
    for (const auto& seat : playerObjects) {
        SetDiceShadow(seat->dice, true);
    }
    PlayerObject& current = CurrentSeat();
    SetDiceShadow(current.dice, false);
    GameManager::Instance().currentPlayer = playerObjects[static_cast<std::size_t>(currentPlayerIndex)];
    if (IsLocalHuman(current)) {
        SetMyTurn();
    } else if (current.isBot) {
        BotTurn();
    } else {
        SetOpponentTurn();
        ApplyTurnEvents();
    }
}

void GameGUIController::SetMyTurn() {
    GameManager& game = GameManager::Instance();
    game.isMyTurn = true;
    if (game.miniGame) {
        game.miniGame->setMyTurn();
    }
    StartTimer();
}

void GameGUIController::SetOpponentTurn() {
    Log::Debug("Opponent turn");
    if (oppoTurnSource) {
        oppoTurnSource->Play();
    }
    GameManager::Instance().isMyTurn = false;
    StartTimer();
}

void GameGUIController::BotTurn() {
    if (oppoTurnSource) {
        oppoTurnSource->Play();
    }
    GameManager& game = GameManager::Instance();
    game.isMyTurn = false;
    Log::Debug("Bot Turn");
    StartTimer();
    if (game.miniGame) {
        game.miniGame->BotTurn(true);
    }
}

// The next seat after `current` that still plays; at most one round of the seats.
void GameGUIController::setCurrentPlayerIndex(int current) {
    const int seats = static_cast<int>(playerObjects.size());
    GameManager& game = GameManager::Instance();
    int next = current + 1;
    for (int scanned = 0; scanned < seats; ++scanned, ++next) {
        currentPlayerIndex = next % seats;
        game.currentPlayer = playerObjects[static_cast<std::size_t>(currentPlayerIndex)];
        const PlayerAvatarController* panel = AvatarOf(CurrentSeat());
        if (panel == nullptr || panel->Active) {
            return;
        }
    }
}

void GameGUIController::SendFinishTurn() {
    if (FinishWindowActive || ActivePlayersInRoom < 2) {
        return;
    }
    if (CurrentSeat().isBot) {
        BotDelay();
        return;
    }
    if (PassAndPlay()) {
        // The seat that played gives its dice up before the next seat, maybe another human here, takes its
        // own.
        if (IMiniGame* miniGame = GameManager::Instance().miniGame.Get()) {
            miniGame->setOpponentTurn();
        }
        setCurrentPlayerIndex(currentPlayerIndex);
        SetTurn();
        return;
    }
    RaiseEvent(Code(MatchEventCode::NextPlayerTurn), NextPlayerTurnEvent{myIndex}.Encode());
    Log::Debug("PLAYER BEFORE: {}", currentPlayerIndex);
    setCurrentPlayerIndex(myIndex);
    Log::Debug("PLAYER AFTER: {} isbot: {}", currentPlayerIndex, CurrentSeat().isBot ? "True" : "False");
    SetTurn();
    if (IMiniGame* miniGame = GameManager::Instance().miniGame.Get()) {
        miniGame->setOpponentTurn();
    }
}

void GameGUIController::BotDelay() {
    if (FinishWindowActive) {
        return;
    }
    setCurrentPlayerIndex(currentPlayerIndex);
    SetTurn();
}

// ---------------------------------------------------------------- clocks

void GameGUIController::StartTimer() {
    for (std::size_t i = 0; i < playerObjects.size(); ++i) {
        Show(playerObjects[i]->timer, static_cast<int>(i) == currentPlayerIndex);
    }
}

void GameGUIController::StopTimers() {
    for (const auto& seat : playerObjects) {
        Show(seat->timer, false);
    }
}

void GameGUIController::PauseTimers() {
    if (auto* clock = playerObjects.empty() ? nullptr : ComponentOf<UpdatePlayerTimer>(CurrentSeat().timer)) {
        clock->Pause();
    }
}

void GameGUIController::restartTimer() {
    if (auto* clock = playerObjects.empty() ? nullptr : ComponentOf<UpdatePlayerTimer>(CurrentSeat().timer)) {
        clock->restartTimer();
    }
}

// ---------------------------------------------------------------- events

// The service stamps every event with its sender: an event that speaks for a player is taken only from
// that player.
void GameGUIController::OnEvent(std::uint8_t eventcode, const EventContent& content, int senderid) {
    Log::Debug("received event: {}", eventcode);
    const std::string sender = SenderName(senderid);
    if (eventcode == Code(EnumGame::DiceRoll) || eventcode == Code(EnumGame::PawnMove)) {
        QueueTurnEvent({eventcode, content, sender});
        return;
    }
    switch (static_cast<MatchEventCode>(eventcode)) {
        case MatchEventCode::NextPlayerTurn:
        case MatchEventCode::FinishedGame:
            QueueTurnEvent({eventcode, content, sender});
            break;
        case MatchEventCode::SendChatMessage:
            OnChatMessage(content, sender);
            break;
        case MatchEventCode::SendChatEmojiMessage:
            OnChatEmoji(content, sender);
            break;
        case MatchEventCode::AddFriend:
            OnAddFriend(content, sender);
            break;
        default:
            break;
    }
}

// A client can be behind the others (a computer's move or a walk still under way, a slower clock), so a
// roll, a move, a turn end or a finish can come before its turn here. They are kept in the order they came
// (each sender's in its sending order, and a sender acts only after the events that led to its turn) and
// each is taken once this client's turn has reached the seat it is for: none is dropped for being early.
void GameGUIController::QueueTurnEvent(TurnEvent event) {
    turnEvents_.push_back(std::move(event));
    ApplyTurnEvents();
}

void GameGUIController::ApplyTurnEvents() {
    if (applyingTurnEvents_) {
        return;  // the turn an applied event begins comes back here through the loop below
    }
    applyingTurnEvents_ = true;
    while (!turnEvents_.empty()) {
        const TurnEventState state = StateOf(turnEvents_.front());
        if (state == TurnEventState::Early) {
            break;
        }
        const TurnEvent event = std::move(turnEvents_.front());
        turnEvents_.pop_front();
        Apply(event);
    }
    applyingTurnEvents_ = false;
}

// Void: the event can never be taken (malformed, the match is over, its seat has left, it speaks for a
// seat that is not its sender's); the handler it goes to drops it and says why. So no event another
// player crafts can hold up the events behind it.
GameGUIController::TurnEventState GameGUIController::StateOf(const TurnEvent& event) const {
    if (event.departure) {
        return TurnEventState::Ready;  // taking it decides when the seat comes off the board
    }
    if (FinishWindowActive) {
        return TurnEventState::Void;
    }
    if (event.code == Code(MatchEventCode::FinishedGame)) {
        return FinishStateOf(event);
    }
    const int seats = static_cast<int>(playerObjects.size());
    std::optional<int> seat;
    if (event.code == Code(EnumGame::DiceRoll)) {
        if (const auto roll = DiceRollEvent::Decode(event.content, seats)) {
            seat = roll->player;
        }
    } else if (event.code == Code(EnumGame::PawnMove)) {
        if (const auto move = PawnMoveEvent::Decode(event.content, seats)) {
            seat = move->player;
        }
    } else if (const auto turnEnd = NextPlayerTurnEvent::Decode(event.content, seats)) {
        seat = turnEnd->player;
    }
    if (!seat) {
        return TurnEventState::Ready;
    }
    const PlayerObject& player = *playerObjects[static_cast<std::size_t>(*seat)];
    const PlayerAvatarController* panel = AvatarOf(player);
    if (player.id != event.sender || (panel != nullptr && !panel->Active && !panel->finished)) {
        return TurnEventState::Void;
    }
    const auto& current = GameManager::Instance().currentPlayer;
    // Before the ready wait is over the first seat is chosen but its turn has not begun here.
    if (!AllPlayersReady) {
        return TurnEventState::Early;
    }
    if (current && current.get() == &player && *seat == currentPlayerIndex) {
        return TurnEventState::Ready;
    }
    // While another player's turn runs here, that player's events come first: one for a third seat is
    // stale (a duplicate) or false. Only a computer's turn, the local player's or the wait before the first
    // turn can have events of the next seats come early.
    const bool remoteTurn = current && !current->isBot && !IsLocalHuman(*current);
    return remoteTurn ? TurnEventState::Void : TurnEventState::Early;
}

// A player finishes on his own turn (his last pawn home), or when his client has placed him last. Turns of
// humans reach this client in the order their events were sent, but a computer's turns are played here
// without events, and the finisher's client may be ahead: a computer's last move may still be to come. So
// a finish that comes during a computer's turn waits until that turn has ended or the computer has
// finished here.
GameGUIController::TurnEventState GameGUIController::FinishStateOf(const TurnEvent& event) const {
    const auto finish = FinishedGameEvent::Decode(event.content);
    const auto& current = GameManager::Instance().currentPlayer;
    if (!finish || !AllPlayersReady || !current || !current->isBot || !IsPlaying(*current)) {
        return TurnEventState::Ready;  // the handler drops what it cannot take
    }
    const bool seated = std::any_of(playerObjects.begin(), playerObjects.end(),
                                    [&](const auto& seat) { return seat->id == finish->playerName; });
    return seated ? TurnEventState::Early : TurnEventState::Ready;
}

void GameGUIController::Apply(const TurnEvent& event) {
    if (event.departure) {
        TakeDeparture(event.sender);
    } else if (event.code == Code(MatchEventCode::NextPlayerTurn)) {
        OnNextPlayerTurn(event.content, event.sender);
    } else if (event.code == Code(MatchEventCode::FinishedGame)) {
        OnFinishedGame(event.content, event.sender);
    } else if (IMiniGame* miniGame = GameManager::Instance().miniGame.Get()) {
        miniGame->ReplayTurnEvent(event.code, event.content, HumanSeatOf(event.sender));
    }
}

// Clients of one match are at different points of it when a player leaves: one still replays his last
// turn, another plays the computers' turns after it. Taking his pawns off the board when the news comes
// would change the board at a different point on each, and the computers' choices with it. So the seat
// stays until his next turn begins, which is the same point on every client, and no client keeps waiting
// for him: in his own turn it goes at once.
void GameGUIController::TakeDeparture(const std::string& name) {
    const int seat = GetPlayerPosition(name);
    if (seat >= 0 && DepartureWaitsForItsTurn(seat)) {
        departedSeats_.push_back(seat);
        return;
    }
    if (seat >= 0) {
        setPlayerDisconnected(seat);
    }
    if (!AnotherClientRemains(seat)) {
        // Nobody is left to keep in step with: the seats of the players who left go now.
        for (const int left : std::exchange(departedSeats_, {})) {
            setPlayerDisconnected(left);
        }
    }
    CheckPlayersIfShouldFinishGame();
}

bool GameGUIController::DepartureWaitsForItsTurn(int seat) const {
    return AllPlayersReady && !FinishWindowActive && seat != currentPlayerIndex &&
           IsPlaying(*playerObjects[static_cast<std::size_t>(seat)]) && AnotherClientRemains(seat);
}

bool GameGUIController::AnotherClientRemains(int leaver) const {
    for (std::size_t i = 0; i < playerObjects.size(); ++i) {
        const PlayerObject& seat = *playerObjects[i];
        const PlayerAvatarController* panel = AvatarOf(seat);
        const bool gone = panel != nullptr && !panel->Active && !panel->finished;
        const bool left = static_cast<int>(i) == leaver ||
                          std::find(departedSeats_.begin(), departedSeats_.end(), static_cast<int>(i)) !=
                              departedSeats_.end();
        if (!seat.isBot && !IsLocalHuman(seat) && !gone && !left) {
            return true;
        }
    }
    return false;
}

bool GameGUIController::TakeDepartedSeat() {
    const auto departed = std::find(departedSeats_.begin(), departedSeats_.end(), currentPlayerIndex);
    if (departed == departedSeats_.end()) {
        return false;
    }
    departedSeats_.erase(departed);
    setPlayerDisconnected(currentPlayerIndex);  // gives the next seat its turn while two or more play
    CheckPlayersIfShouldFinishGame();
    return true;
}

int GameGUIController::HumanSeatOf(const std::string& name) const {
    for (std::size_t i = 0; i < playerObjects.size(); ++i) {
        if (!playerObjects[i]->isBot && playerObjects[i]->id == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void GameGUIController::OnNextPlayerTurn(const EventContent& content, const std::string& sender) {
    const auto event = NextPlayerTurnEvent::Decode(content, static_cast<int>(playerObjects.size()));
    if (!event) {
        return;
    }
    const PlayerObject& seat = *playerObjects[static_cast<std::size_t>(event->player)];
    if (seat.id != sender) {
        Log::Warn("Dropped next-turn event for seat {} from {}: not that seat's player", event->player,
                  sender);
        return;
    }
    const PlayerAvatarController* panel = AvatarOf(seat);
    // A player who has just finished still ends the turn he finished in (his client passes it on after
    // its finish event), so that turn is passed here too; a seat that left ends nothing.
    const bool active = panel == nullptr || panel->Active || panel->finished;
    if (active && event->player == currentPlayerIndex && !FinishWindowActive) {
        setCurrentPlayerIndex(event->player);
        SetTurn();
    }
}

void GameGUIController::OnChatMessage(const EventContent& content, const std::string& sender) {
    const auto event = ChatMessageEvent::Decode(content);
    if (!event) {
        return;
    }
    Log::Info("Received message {} from {}", event->phrase, event->playerName);
    if (!NamesItsSender(event->playerName, sender, "chat message")) {
        return;
    }
    for (const auto& seat : playerObjects) {
        if (seat->id == event->playerName) {
            ShowInBubble(*seat, &event->phrase, nullptr);
        }
    }
}

void GameGUIController::OnChatEmoji(const EventContent& content, const std::string& sender) {
    const auto event = ChatEmojiEvent::Decode(content);
    if (!event) {
        return;
    }
    Log::Info("Received message {} from {}", event->emoji, event->playerName);
    if (!NamesItsSender(event->playerName, sender, "chat emoji")) {
        return;
    }
    if (emojiSprites.empty()) {
        return;
    }
    // An index beyond the pictures shows the last one.
    const auto index = std::min(static_cast<std::size_t>(event->emoji), emojiSprites.size() - 1);
    for (const auto& seat : playerObjects) {
        if (seat->id == event->playerName) {
            ShowInBubble(*seat, nullptr, &emojiSprites[index]);
        }
    }
}

void GameGUIController::ShowInBubble(const PlayerObject& seat, const std::string* phrase,
                                     const Sprite* emoji) {
    Show(seat.ChatBubbleText, phrase != nullptr);
    Show(seat.ChatbubbleImage, emoji != nullptr);
    if (phrase != nullptr) {
        SetLabel(seat.ChatBubbleText, *phrase);
    }
    if (emoji != nullptr) {
        if (auto* picture = ComponentOf<Image>(seat.ChatbubbleImage)) {
            picture->sprite = *emoji;
        }
    }
    if (auto* animator = ComponentOf<Animator>(seat.ChatBubble)) {
        animator->Play("MessageBubbleAnimation");
    }
}

void GameGUIController::OnAddFriend(const EventContent& content, const std::string& sender) {
    if (engine().settings().GetInt(StaticStrings::FriendsRequestesKey, 0) != 0) {
        Log::Info("Invitations OFF");
        return;
    }
    const auto event = AddFriendEvent::Decode(content);
    if (!event) {
        return;
    }
    if (!NamesItsSender(event->playerName, sender, "friend request")) {
        return;
    }
    if (event->targetId != LocalRoomName()) {
        return;
    }
    if (auto* dialog = ComponentOf<InvitationListener2>(invitiationDialog)) {
        dialog->showInvitationDialog(event->playerName, event->displayName, "");
    }
}

void GameGUIController::OnFinishedGame(const EventContent& content, const std::string& sender) {
    const auto event = FinishedGameEvent::Decode(content);
    if (!event) {
        return;
    }
    if (!NamesItsSender(event->playerName, sender, "finish")) {
        return;
    }
    // The finishing move may still walk here: its arrival (a pair splitting at home) comes first, as it
    // did on the finisher's own client.
    SettleWalks();
    SetFinishGame(event->playerName, false);
}

bool GameGUIController::NamesItsSender(const std::string& named, const std::string& sender,
                                       std::string_view what) {
    if (named == sender) {
        return true;
    }
    Log::Warn("Dropped {} naming {} from {}", what, named, sender);
    return false;
}

std::string GameGUIController::SenderName(int actorNumber) const {
    if (IRealtimeClient* realtime = Realtime()) {
        for (const auto& member : realtime->PlayerList()) {
            if (member.actorNumber == actorNumber) {
                return member.name;
            }
        }
    }
    return "";
}

// ---------------------------------------------------------------- buttons

void GameGUIController::ButtonClick(const std::string& id) {
    if (playerObjects.empty()) {
        return;
    }
    auto found = std::find_if(playerObjects.begin(), playerObjects.end(),
                              [&](const auto& seat) { return seat->id == id; });
    const std::shared_ptr<PlayerObject>& seat = found == playerObjects.end() ? playerObjects.front() : *found;
    CurrentPlayerID = id;
    const PlayerAvatarController* panel = AvatarOf(*seat);
    if (panel != nullptr && panel->Active) {
        ShowSeatInfo(seat);
    }
}

// A human's record comes from the backend and may not have arrived yet: the window opens with the name and
// picture and dashes for the numbers, and fills in when the record arrives while it still shows that seat.
void GameGUIController::ShowSeatInfo(const std::shared_ptr<PlayerObject>& seat) {
    auto* window = ComponentOf<PlayerInfoController>(PlayerInfoWindow);
    if (window == nullptr) {
        return;
    }
    window->ShowPlayerInfo(seat->avatar, seat->name, seat->data ? &*seat->data : nullptr);
    if (seat->data) {
        return;
    }
    std::weak_ptr<PlayerObject> pending = seat;
    StartRoutine(kPendingInfoPollSeconds, [this, pending, id = seat->id]() -> Wait {
        const auto waited = pending.lock();
        auto* info = ComponentOf<PlayerInfoController>(PlayerInfoWindow);
        if (!waited || info == nullptr || !info->IsShowing() || CurrentPlayerID != id) {
            return Wait::Done();
        }
        if (!waited->data) {
            return Wait::Seconds(kPendingInfoPollSeconds);
        }
        info->FillData(waited->avatar, waited->name, &*waited->data);
        return Wait::Done();
    });
}

void GameGUIController::AddFriendButtonClick() {
    if (CurrentPlayerID.find("_BOT") != std::string::npos) {
        Log::Info("Add Friend - It's bot!");
        Show(addedFriendWindow, true);
        return;
    }
    IGameBackend* backend = engine().services().backend;
    if (backend == nullptr) {
        Log::Error("Error adding friend: no backend is connected");
        Show(addedFriendWindow, true);
        return;
    }
    const std::string target = CurrentPlayerID;
    backend->AddFriend(
        target,
        BindTo(*this,
               [target](GameGUIController& flow) {
                   flow.RaiseEvent(
                       Code(MatchEventCode::AddFriend),
                       AddFriendEvent{flow.LocalRoomName(), GameManager::Instance().nameMy, target}.Encode());
                   Show(flow.addedFriendWindow, true);
                   Log::Info("Added friend successfully");
               }),
        BindTo(*this, [](GameGUIController& flow, const BackendError& error) {
            Show(flow.addedFriendWindow, true);
            Log::Info("Error adding friend: {}", error.code);
        }));
}

void GameGUIController::ShowHideChatWindow() {
    if (!ChatWindow) {
        return;
    }
    const bool open = ChatWindow->activeSelf();
    ChatWindow->SetActive(!open);
    SetLabel(ChatButton, open ? "CHAT" : "X");
}

void GameGUIController::TIPButton() {
    if (TIPObject) {
        TIPObject->SetActive(!TIPObject->activeSelf());
    }
}

std::string GameGUIController::StorePageLink() {
    return build::kStorePagePrefix + StaticStrings::AndroidPackageName;
}

void GameGUIController::FacebookShare() {
    if (engine().settings().GetString(SettingsKeys::LoggedType) != "Facebook") {
        return;
    }
    ISocialClient* social = engine().services().social;
    if (social == nullptr) {
        Log::Info("ShareLink Error: no social client");
        return;
    }
    social->ShareLink({StorePageLink(), StaticStrings::facebookShareLinkTitle, "", ""},
                      BindTo(*this, &GameGUIController::ShareCallback));
}

void GameGUIController::ShareCallback(const ShareLinkResult& result) {
    if (result.cancelled || !result.error.empty()) {
        Log::Info("ShareLink Error: {}", result.error);
        return;
    }
    // Only a post that exists earns the reward, and only once per match however often the player shares.
    if (result.postId.empty()) {
        Log::Info("ShareLink Error: no post id came back");
        return;
    }
    Log::Info("{}", result.postId);
    if (shareRewarded_) {
        return;
    }
    IGameBackend* backend = engine().services().backend;
    if (backend == nullptr || !wallet_ || !wallet_->staked()) {
        Log::Info("ShareLink success; a match played without coins earns no reward");
        return;
    }
    shareRewarded_ = true;
    backend->ClaimShareReward(
        result.postId, wallet_->matchId(),
        [record = &GameManager::Instance().myPlayerData](const WalletReply& reply) {
            record->ApplyServerValues(reply.values);
            Log::Info("ShareLink success!");
        },
        [](const BackendError& error) { Log::Info("The share reward was refused: {}", error.message); });
}

void GameGUIController::ShareScreenShot() {
    if (auto* share = ComponentOf<ScreenshotShare>(ScreenShotController)) {
        share->CaptureAndShare(StaticStrings::ShareScreenShotText + " " + StorePageLink());
    }
}

// ---------------------------------------------------------------- finishing

void GameGUIController::FinishedGame() {
    const PlayerObject& seat = CurrentSeat();
    SetFinishGame(seat.id, PassAndPlay() ? IsLocalHuman(seat) : seat.id == LocalRoomName());
}

void GameGUIController::SetFinishGame(const std::string& id, bool me) {
    if (me && iFinished) {
        return;
    }
    const int position = GetPlayerPosition(id);
    if (position < 0) {
        Log::Warn("Finish of {} ignored: no seat of this match", id);
        return;
    }
    const auto& seat = playerObjects[static_cast<std::size_t>(position)];
    PlayerAvatarController* panel = AvatarOf(*seat);
    // A seat finishes once and a seat that left takes no place; late or repeated notices change nothing.
    if ((!me || PassAndPlay()) && panel != nullptr && (panel->finished || !panel->Active)) {
        Log::Warn("Finish of {} ignored: the seat no longer plays", id);
        return;
    }
    Log::Info("SET FINISH");
    --ActivePlayersInRoom;
    TakePlace(seat);
    if (panel != nullptr) {
        panel->SetName("");
        panel->Active = false;
        panel->finished = true;
    }
    Show(seat->dice, false);
    const int place = static_cast<int>(playersFinished.size());
    if (place == 1 && panel != nullptr) {
        Show(panel->Crown, true);
        if (auto* pop = ComponentOf<Animator>(panel->Crown)) {
            pop->Play("Crown");
        }
    }
    if (me) {
        if (IRealtimeClient* realtime = Realtime()) {
            realtime->SetBackgroundTimeout(StaticStrings::realtimeDisconnectTimeoutLong);
        }
        // In pass-and-play the device's players have finished when its last human seat has.
        iFinished = !PassAndPlay() ||
                    std::none_of(playerObjects.begin(), playerObjects.end(), [&](const auto& other) {
                        return IsLocalHuman(*other) && IsPlaying(*other);
                    });
        if (ActivePlayersInRoom >= 0) {
            RaiseEvent(Code(MatchEventCode::FinishedGame), FinishedGameEvent{LocalRoomName()}.Encode());
            Log::Info("set finish call finish turn");
            SendFinishTurn();
        }
        PayOut(place);
    } else if (CurrentSeat().isBot) {
        SendFinishTurn();
    }
    if (panel != nullptr) {
        panel->setPositionSprite(place);
    }
    CheckPlayersIfShouldFinishGame();
    ApplyTurnEvents();  // a finish held back by this computer's turn
}

void GameGUIController::TakePlace(const std::shared_ptr<PlayerObject>& seat) {
    playersFinished.push_back(seat);
    if (onPlaceTaken) {
        onPlaceTaken(GetPlayerPosition(seat->id), static_cast<int>(playersFinished.size()));
    }
}

// The server pays the places from the local player's report; the local record takes its answer.
void GameGUIController::PayOut(int place) {
    if (place == 1 && WinSound) {
        WinSound->Play();
    }
    ReportFinishingOrder();
}

int GameGUIController::GetPlayerPosition(const std::string& id) const {
    for (std::size_t i = 0; i < playerObjects.size(); ++i) {
        if (playerObjects[i]->id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void GameGUIController::CheckPlayersIfShouldFinishGame() {
    if (FinishWindowActive) {
        return;
    }
    // Every human seat is this device's: the last seat still playing, human or computer, takes the last
    // place; until then the others play on, also when only computer seats are left.
    if (PassAndPlay()) {
        if (ActivePlayersInRoom == 1) {
            PlaceLastSeatAndFinish();
        } else if (ActivePlayersInRoom <= 0) {
            StopTimers();
            ShowGameFinishWindow();
        }
        return;
    }
    if (ActivePlayersInRoom == 1) {
        if (!iFinished) {
            StopAndFinishGame();
        } else if (CheckIfOtherPlayerIsBot()) {
            AddBotToListOfWinners();
            StopAndFinishGame();
        }
        // A human still playing after the local player: that player's own client ends the match.
        return;
    }
    if (ActivePlayersInRoom <= 0) {
        StopAndFinishGame();
        return;
    }
    if (iFinished) {
        Show(TIPButtonObject, true);
    }
}

void GameGUIController::PlaceLastSeatAndFinish() {
    const auto last = std::find_if(playerObjects.begin(), playerObjects.end(),
                                   [&](const auto& seat) { return IsPlaying(*seat); });
    if (last != playerObjects.end()) {
        --ActivePlayersInRoom;
        TakePlace(*last);
        if (PlayerAvatarController* panel = AvatarOf(**last)) {
            panel->SetName("");
            panel->Active = false;
            panel->finished = true;
            panel->setPositionSprite(static_cast<int>(playersFinished.size()));
        }
        Show((*last)->dice, false);
    }
    iFinished = true;
    StopTimers();
    ShowGameFinishWindow();
}

bool GameGUIController::IsLocalHuman(const PlayerObject& seat) const {
    return PassAndPlay() ? !seat.isBot : IsLocalSeat(seat);
}

bool GameGUIController::PassAndPlay() const {
    return passAndPlay_;
}

bool GameGUIController::CheckIfOtherPlayerIsBot() {
    for (const auto& seat : playerObjects) {
        PlayerAvatarController* panel = AvatarOf(*seat);
        if (seat->isBot && panel != nullptr && panel->Active && !panel->finished) {
            panel->finished = true;
            return true;
        }
    }
    return false;
}

void GameGUIController::AddBotToListOfWinners() {
    for (const auto& seat : playerObjects) {
        const PlayerAvatarController* panel = AvatarOf(*seat);
        if (seat->isBot && panel != nullptr && panel->Active) {
            TakePlace(seat);
        }
    }
}

void GameGUIController::StopAndFinishGame() {
    StopTimers();
    SetFinishGame(LocalRoomName(), true);
    ShowGameFinishWindow();
}

bool GameGUIController::IsPlaying(const PlayerObject& seat) const {
    const PlayerAvatarController* panel = AvatarOf(seat);
    return panel == nullptr || (panel->Active && !panel->finished);
}

// A client can take the turn end of another player's client while it still shows that player's last walk.
// The walk ends first, with what its arrival makes (captures, pairs), so the turn begins on the same board
// and after the same events on every client.
void GameGUIController::SettleWalks() {
    std::vector<const PlayerObject*> seats;
    for (const auto& seat : playerObjects) {
        seats.push_back(seat.get());
    }
    Stalemate::SettleWalks(seats);
}

// Every client judges the same board at the same turn start (its walks ended), so every client reaches
// the same verdict after the same move.
bool GameGUIController::EndIfStalemate() {
    if (FinishWindowActive) {
        return false;
    }
    std::vector<const PlayerObject*> playing;
    for (const auto& seat : playerObjects) {
        if (IsPlaying(*seat)) {
            playing.push_back(seat.get());
        }
    }
    if (playing.empty() || !Stalemate::NoPawnCanMove(playing)) {
        return false;
    }
    EndInStalemate();
    return true;
}

// The places already given stand; the seats still playing are listed without a place.
void GameGUIController::EndInStalemate() {
    Log::Info("No pawn can move any more");
    stalemate = true;
    StopTimers();
    ReportFinishingOrder();
    if (auto* window = ComponentOf<GameFinishWindowController>(GameFinishWindow)) {
        window->ShowStalemate();
    }
    ShowGameFinishWindow();
}

void GameGUIController::ShowGameFinishWindow() {
    if (FinishWindowActive) {
        return;
    }
    FinishWindowActive = true;
    ReportFinishingOrder();
    std::vector<std::shared_ptr<PlayerObject>> otherPlayers;
    for (const auto& seat : playerObjects) {
        const PlayerAvatarController* panel = AvatarOf(*seat);
        if (panel != nullptr && panel->Active && !panel->finished) {
            otherPlayers.push_back(seat);
        }
    }
    if (auto* window = ComponentOf<GameFinishWindowController>(GameFinishWindow)) {
        window->showWindow(playersFinished, otherPlayers, firstPlacePrize, secondPlacePrize);
    }
}

// ---------------------------------------------------------------- leavers and leaving

// The room tells of a departure at once, while what the player sent before he left may still wait here for
// its turn: the departure waits behind it.
void GameGUIController::OnRealtimePlayerDisconnected(const RealtimePlayer& player) {
    Log::Info("Player disconnected: {}", player.name);
    QueueTurnEvent({0, {}, player.name, true});
}

void GameGUIController::setPlayerDisconnected(int i) {
    --requiredToStart;
    if (FinishWindowActive) {
        return;
    }
    const PlayerObject& seat = *playerObjects[static_cast<std::size_t>(i)];
    PlayerAvatarController* panel = AvatarOf(seat);
    const bool hadFinished = panel != nullptr && panel->finished;
    if (!hadFinished) {
        --ActivePlayersInRoom;
    }
    Log::Info("Active players: {}", ActivePlayersInRoom);
    if (panel != nullptr) {
        panel->PlayerLeftRoom();
    }
    Show(seat.dice, false);
    // The leaver's pawns leave the board before the next turn begins, so that the turn (and its stalemate
    // verdict) sees the board without them.
    if (!hadFinished) {
        for (const auto& pawn : seat.pawns) {
            if (auto* controller = ComponentOf<LudoPawnController>(pawn)) {
                controller->GoToInitPosition(false);
            }
        }
    }
    if (i == currentPlayerIndex && ActivePlayersInRoom >= 2) {
        setCurrentPlayerIndex(i);
        if (AllPlayersReady) {
            SetTurn();
        }
    }
}

// Leaving writes nothing to the backend: a player who leaves before finishing has lost the stake.
void GameGUIController::LeaveGame(bool finishWindow) {
    if (iFinished && !finishWindow) {
        ShowGameFinishWindow();
        return;
    }
    AdManager::Ensure(engine()).ShowInterstitial();
    SettingsStore& settings = engine().settings();
    settings.SetInt(SettingsKeys::GamesPlayed, settings.GetInt(SettingsKeys::GamesPlayed, 1) + 1);
    settings.Save();
    LeaveMatchFor(SceneNames::MenuScene);
}

void GameGUIController::WatchAgain() {
    GameManager& game = GameManager::Instance();
    if (!FinishWindowActive || game.lastMatchTrace.empty()) {
        Log::Warn("No finished match to watch again");
        return;
    }
    game.replayTrace = game.lastMatchTrace;
    game.replayMatch = 1;
    LeaveMatchFor(SceneNames::ReplayScene);
}

void GameGUIController::LeaveMatchFor(std::string_view scene) {
    engine().scenes().LoadScene(scene);
    if (IRealtimeClient* realtime = Realtime()) {
        realtime->SetBackgroundTimeout(StaticStrings::realtimeDisconnectTimeoutLong);
        realtime->LeaveRoom();
    }
    ForgetTheMatch();
}

// ---------------------------------------------------------------- helpers

PlayerAvatarController* GameGUIController::AvatarOf(const PlayerObject& seat) const {
    return ComponentOf<PlayerAvatarController>(seat.AvatarObject);
}

void GameGUIController::RaiseEvent(std::uint8_t code, const EventContent& content) const {
    if (IRealtimeClient* realtime = Realtime()) {
        realtime->RaiseEvent(code, content);
    }
}

IRealtimeClient* GameGUIController::Realtime() const {
    return engine().services().realtime;
}

// The service knows every player by the backend id.
std::string GameGUIController::LocalRoomName() const {
    return myId;
}

}  // namespace tiravel
