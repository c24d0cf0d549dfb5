#include "match/GameGUIController.h"

#include <algorithm>
#include <utility>

#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "core/SceneNames.h"
#include "core/Settings.h"
#include "core/StaticGameVariablesController.h"
#include "core/StaticStrings.h"
#include "ludo/GameDiceController.h"
#include "ludo/LudoPawnController.h"
#include "match/ConnectionLostController.h"
#include "match/LockstepChecker.h"
#include "match/MatchFinish.h"
#include "match/MatchSocial.h"
#include "match/MatchWallet.h"
#include "match/PlayerAvatarController.h"
#include "match/PlayerInfoController.h"
#include "match/RecordReplay.h"
#include "match/RefereedMatch.h"
#include "match/SeatPlan.h"
#include "match/TurnEvents.h"
#include "match/UpdatePlayerTimer.h"
#include "online/BackendManager.h"
#include "platform/BoundCallback.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/UiHelpers.h"
#include "platform/services/GameBackend.h"
#include "rules/MatchState.h"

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

// ---------------------------------------------------------------- lifecycle

GameGUIController::GameGUIController()
    : social_(std::make_unique<MatchSocial>(*this)), finish_(std::make_unique<MatchFinish>(*this)) {}
GameGUIController::~GameGUIController() = default;

void GameGUIController::Awake() {
    turnEvents_ = std::make_unique<TurnEvents>(*this, Realtime());
}

void GameGUIController::OnDestroy() {
    turnEvents_.reset();
    referee_.reset();
}

void GameGUIController::Start() {
    GameManager& game = GameManager::Instance();
    passAndPlay_ = game.passAndPlay;
    requiredToStart = game.requiredPlayers;
    ShowPowerUps();
    if (game.type == MyGameType::Private) {
        requiredToStart = 2;
    }

    currentPlayerIndex = 0;
    if (auto* pictures = StaticGameVariablesController::Find(engine())) {
        emojiSprites = pictures->emoji;
    }
    myId = BackendManager::LocalPlayerId();

    SeatPlan seatPlan(*this);
    seatPlan.ReadParticipants();
    const bool refereed = !game.offlineMode && !PassAndPlay() && Realtime() != nullptr &&
                          Realtime()->InRoom() &&
                          RefereedMatch::IsRefereedRoom(Realtime()->RoomCustomProperties());
    if (refereed) {
        seatPlan.TakeRefereeSeats();
    }
    TakeStakeAndCountGame();
    seatPlan.CreateSeats();
    seatPlan.SortSeats();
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
    // A returning player's nonce and ready event went out when the match began; a watcher sends neither.
    const bool entering = game.recordToReplay.has_value();
    if (refereed) {
        referee_ = RefereedMatch::ForRoom(*this, Realtime(), myIndex);
        if (!entering) {
            referee_->SendNonce();  // before the ready event: the first roll seals the list
        }
    }
    game.refereedMatch = referee_ != nullptr;
    if (!entering) {
        RaiseEvent(Code(MatchEventCode::ReadyToPlay), ReadyToPlayEvent{}.Encode());
    }
    seatPlan.PlaceSeats();

    // The first seat comes from the room; an index beyond this match's seats wraps rather than failing.
    const int seats = static_cast<int>(playerObjects.size());
    currentPlayerIndex = seats > 0 ? ((game.firstPlayerInGame % seats) + seats) % seats : 0;
    game.currentPlayer =
        playerObjects.empty() ? nullptr : playerObjects[static_cast<std::size_t>(currentPlayerIndex)];
    game.playerObjects = playerObjects;
    if (game.miniGame) {
        game.miniGame->BeginMatch();
    }

    SetUpPrizes();
    SetUpHomeLocks();
    if (game.recordToReplay) {
        const MatchRecord record = std::move(*game.recordToReplay);
        game.recordToReplay.reset();
        ResumeFromRecord(record);
        return;
    }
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
    // Friends passing one device around play for no coins, and a watcher stakes nothing.
    IGameBackend* backend = PassAndPlay() || game.watchingMatch ? nullptr : engine().services().backend;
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

// Online, the server plays them.
bool GameGUIController::ComputerSeatsCanPlay() const {
    if (referee_) {
        return true;
    }
    const GameManager& game = GameManager::Instance();
    // The board's match state keeps at most kComputerSequenceCapacity entries of it.
    const bool sequence = !game.botDelays.empty() && game.botDiceValues.size() == game.botDelays.size() &&
                          game.botDelays.size() <= rules::kComputerSequenceCapacity;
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

// The seats whose players have left come off the board after the replay, as the server took them off.
void GameGUIController::ResumeFromRecord(const MatchRecord& record) {
    RecordReplay replay(*this);
    replay.Play(record, currentPlayerIndex);
    if (auto* lockstep = gameObject().GetComponent<LockstepChecker>()) {
        lockstep->ResumeAfter(replay.turns() - 1);
    }
    CountReadySeats();
    AllPlayersReady = true;
    CheckPlayersIfShouldFinishGame();
    if (!FinishWindowActive) {
        SetTurn();
    }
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
    if (turnEvents_->TakeDepartedSeat()) {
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
        if (referee_) {
            turnEvents_->ApplyTurnEvents();  // the server's roll and move for it may be here already
        }
    } else {
        SetOpponentTurn();
        turnEvents_->ApplyTurnEvents();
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

// The next seat after `current` that still plays, as the board's rules keep the turn order (a seat that
// finished or left plays no more); at most one round of the seats.
void GameGUIController::setCurrentPlayerIndex(int current) {
    const int seats = static_cast<int>(playerObjects.size());
    GameManager& game = GameManager::Instance();
    const IMiniGame* board = game.miniGame.Get();
    currentPlayerIndex = board != nullptr ? board->NextSeat(current) : (current + 1) % seats;
    game.currentPlayer = playerObjects[static_cast<std::size_t>(currentPlayerIndex)];
}

void GameGUIController::SendFinishTurn() {
    if (FinishWindowActive || ActivePlayersInRoom < 2) {
        return;
    }
    if (CurrentSeat().isBot) {
        if (!referee_) {
            BotDelay();  // a refereed match's computer turns end with the server's turn end
        }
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
    RaiseEvent(Code(MatchEventCode::NextPlayerTurn), NextPlayerTurnEvent{myIndex, TurnNumber()}.Encode());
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

void GameGUIController::OnEvent(std::uint8_t eventcode, const EventContent& content, int senderid) {
    turnEvents_->OnEvent(eventcode, content, senderid);
}

bool GameGUIController::PlayLocalRoll(int value) {
    turnEvents_->PlayLocalRoll(value);
    return true;
}

bool GameGUIController::PlayLocalMove(int pawn, int steps) {
    turnEvents_->PlayLocalMove(pawn, steps);
    return true;
}

bool GameGUIController::RequestRoll(std::optional<int> superDice) {
    if (!referee_) {
        return false;
    }
    referee_->RequestRoll(TurnNumber(), currentPlayerIndex, superDice);
    return true;
}

void GameGUIController::OfferRollAgain() {
    GameManager& game = GameManager::Instance();
    if (AllPlayersReady && !FinishWindowActive && IsLocalHuman(CurrentSeat()) && game.miniGame) {
        game.miniGame->setMyTurn();
    }
}

std::optional<std::uint32_t> GameGUIController::PlayingRollIndex() const {
    return turnEvents_->PlayingRollIndex();
}

int GameGUIController::TurnNumber() const {
    const auto* lockstep = gameObject().GetComponent<LockstepChecker>();
    return lockstep != nullptr ? lockstep->turn() : 0;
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
    social_->AddFriend();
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

void GameGUIController::FacebookShare() {
    social_->FacebookShare();
}

void GameGUIController::ShareCallback(const ShareLinkResult& result) {
    social_->ShareCallback(result);
}

void GameGUIController::ShareScreenShot() {
    social_->ShareScreenShot();
}

// ---------------------------------------------------------------- finishing

void GameGUIController::FinishedGame() {
    // In a refereed match every finish is the server's news (178): a pawn's walk home may end on this
    // screen after the turn has passed on, when the current seat is another's.
    if (referee_) {
        return;
    }
    const PlayerObject& seat = CurrentSeat();
    SetFinishGame(seat.id, PassAndPlay() ? IsLocalHuman(seat) : seat.id == LocalRoomName());
}

void GameGUIController::SetFinishGame(const std::string& id, bool me) {
    finish_->SetFinishGame(id, me);
}

void GameGUIController::CheckPlayersIfShouldFinishGame() {
    finish_->CheckPlayersIfShouldFinishGame();
}

bool GameGUIController::CheckIfOtherPlayerIsBot() {
    return finish_->CheckIfOtherPlayerIsBot();
}

void GameGUIController::AddBotToListOfWinners() {
    finish_->AddBotToListOfWinners();
}

void GameGUIController::StopAndFinishGame() {
    finish_->StopAndFinishGame();
}

void GameGUIController::ShowGameFinishWindow() {
    finish_->ShowGameFinishWindow();
}

bool GameGUIController::EndIfStalemate() {
    return finish_->EndIfStalemate();
}

int GameGUIController::GetPlayerPosition(const std::string& id) const {
    for (std::size_t i = 0; i < playerObjects.size(); ++i) {
        if (playerObjects[i]->id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool GameGUIController::IsLocalHuman(const PlayerObject& seat) const {
    return PassAndPlay() ? !seat.isBot : IsLocalSeat(seat);
}

bool GameGUIController::PassAndPlay() const {
    return passAndPlay_;
}

bool GameGUIController::IsPlaying(const PlayerObject& seat) const {
    const PlayerAvatarController* panel = AvatarOf(seat);
    return panel == nullptr || (panel->Active && !panel->finished);
}

// ---------------------------------------------------------------- leavers and leaving

// The room tells of a departure at once, while what the player sent before he left may still wait here for
// its turn: the departure waits behind it.
void GameGUIController::OnRealtimePlayerDisconnected(const RealtimePlayer& player) {
    Log::Info("Player disconnected: {}", player.name);
    turnEvents_->OnPlayerLeft(player.name);
}

void GameGUIController::ShowSeatAway(const std::string& name, bool away) {
    const int seat = GetPlayerPosition(name);
    if (PlayerAvatarController* panel =
            seat < 0 ? nullptr : AvatarOf(*playerObjects[static_cast<std::size_t>(seat)])) {
        Log::Info("Seat {} ({}) {}", seat, name, away ? "is away" : "is back");
        panel->ShowAway(away);
    }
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
    if (IMiniGame* board = GameManager::Instance().miniGame.Get()) {
        board->SeatLeft(i);
    }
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
    if (onLeftForMenu) {
        onLeftForMenu();
    }
    if (!GameManager::Instance().watchingMatch) {
        SettingsStore& settings = engine().settings();
        settings.SetInt(SettingsKeys::GamesPlayed, settings.GetInt(SettingsKeys::GamesPlayed, 1) + 1);
        settings.Save();
    }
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
