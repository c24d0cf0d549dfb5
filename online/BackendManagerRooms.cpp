// Rooms and matchmaking: public tables found or opened in one step of the service, private rooms by code,
// seats from each player's record, and the start of the match. The server referees every room: it decides
// the start (174, or 173 and its computer seats first; a private room's 171 once its owner asked) and
// stakes every seat, and this client follows.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <utility>

#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "core/SceneNames.h"
#include "core/StaticStrings.h"
#include "online/AccountScreens.h"
#include "online/BackendManager.h"
#include "online/ControlAvatars.h"
#include "online/RoomData.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/services/PictureDownloader.h"
#include "wire/WireNames.h"

namespace tiravel {
namespace {

namespace key = wire::RoomProperty;
constexpr double kLobbyPollSeconds = 0.05;
constexpr double kBotDelaySpread = 0.9;
constexpr int kPrivateRoomSeats = 4;
constexpr int kRoomCodeDigits = 8;
constexpr int kLowestBotNumber = 100000;
constexpr int kHighestBotNumber = 999998;
constexpr const char* kRetryRoom = "RetryRoom";
constexpr std::string_view kInsufficientBalance = "InsufficientBalance";

// One timer name per seat, so StopRoomTimers can cancel the pending computers by counting through
// the seats.
std::string AddBotName(int seat) {
    return "AddBot" + std::to_string(seat);
}
// Named by player id rather than by seat, because the reply that cancels this timer is matched by
// id as well.
std::string FillSeatName(const std::string& id) {
    return "FillSeat" + id;
}

std::string LocalDateTime() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // The text takes 19 characters and its terminator, which fits the 32 bytes.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// May be null when no matchmaking screen is there, so callers test the result before using it.
ControlAvatars* Screen() {
    return GameManager::Instance().controlAvatars.Get();
}

bool IsPrivateTable() {
    return GameManager::Instance().type == MyGameType::Private;
}

}  // namespace

IRealtimeClient* BackendManager::Realtime() {
    return engine().services().realtime;
}

void BackendManager::ListenToRoomEvents(IRealtimeClient& realtime) {
    // The handler holds Self() instead of this, so an event that arrives after the object is gone
    // finds null and is dropped.
    roomEvents_ = EventSubscription(
        realtime, [self = Self()](std::uint8_t code, const EventContent& content, int sender) {
            if (BackendManager* me = self.Get()) {
                me->OnEvent(code, content, sender);
            }
        });
}

// ---------------------------------------------------------------- asking for a room

void BackendManager::JoinRoomAndStartGame() {
    GameManager::Instance().JoinedByID = false;
    // What an earlier challenge left behind must not reach a public search, and a zero count gives
    // the search its full number of attempts.
    pendingChallenge_.reset();
    joiningChallenge_ = false;
    seeking_ = RoomKind::Table;
    roomAttempts_ = 0;
    lastRoomFailure.clear();
    AskForRoomWhenInLobby();
}

// Unlike the public search this leaves pendingChallenge_ alone, since OnCreatedRoom sends that
// challenge once the room exists. It also asks at once instead of waiting for the lobby.
void BackendManager::CreatePrivateRoom() {
    GameManager::Instance().JoinedByID = false;
    seeking_ = RoomKind::Private;
    roomAttempts_ = 0;
    lastRoomFailure.clear();
    AskForRoom();
}

void BackendManager::JoinPrivateRoom(const std::string& code, bool fromChallenge) {
    pendingChallenge_.reset();
    joiningChallenge_ = fromChallenge;
    GameManager& game = GameManager::Instance();
    game.type = MyGameType::Private;
    game.JoinedByID = true;
    // With nothing sought, RetryRoomOrGiveUp returns at once: a join by code is tried a single
    // time, and OnJoinRoomFailed reports the failure. JoinedByID above is what makes OnJoinedRoom
    // read the room's stake and mode.
    seeking_ = RoomKind::None;
    lastRoomFailure.clear();
    if (IRealtimeClient* realtime = Realtime()) {
        Log::Info("Trying to join room: {}", code);
        realtime->JoinRoom(code);
    }
}

void BackendManager::AskForRoomWhenInLobby() {
    // A wait still running is stopped first, so two calls in a row end in one request rather than
    // two.
    if (lobbyWait_ != 0) {
        StopRoutine(lobbyWait_);
    }
    lobbyWait_ = StartRoutine(0.0, [this]() -> Wait {
        if (!isInLobby || !isInMaster) {
            return Wait::Seconds(kLobbyPollSeconds);
        }
        // Cleared before asking: if the request failed at once and began a new wait, clearing
        // afterwards would lose that wait's handle.
        lobbyWait_ = 0;
        AskForRoom();
        return Wait::Done();
    });
}

void BackendManager::AskForRoom() {
    IRealtimeClient* realtime = Realtime();
    if (realtime == nullptr) {
        return;
    }
    GameManager& game = GameManager::Instance();
    // Counted before the request goes out, because a failure reads this count to pick its delay. A
    // call without a realtime client returns above and uses up no attempt.
    ++roomAttempts_;
    RoomOptions options;
    if (seeking_ == RoomKind::Table) {
        // The server draws the first seat and the computer seats' delays when it starts the match.
        const std::string filter = MatchFilter(game.mode, game.type, game.payoutCoins);
        options.maxPlayers = game.requiredPlayers;
        options.lobbyProperties = {std::string(key::kMatchFilter), std::string(key::kVersion)};
        options.customProperties = {{std::string(key::kMatchFilter), filter}};
        Log::Info("Create Room: {}", filter);
        // The same filter is the search condition and the property of a room opened when none
        // fits, so players who chose the same mode, type and stake find each other.
        realtime->JoinOrCreateRoom({{std::string(key::kMatchFilter), filter}}, options);
        return;
    }
    std::string code;
    for (int digit = 0; digit < kRoomCodeDigits; ++digit) {
        // The upper bound is excluded, so each draw gives 0 to 9 and a 7 becomes '7'. The code
        // stays text and may begin with zeros. A retry comes through here again and draws a new
        // code, so a name that was refused is not simply repeated.
        code += static_cast<char>('0' + engine().random().Range(0, 10));
    }
    // Hidden: a code reaches only those it is given. The room carries its stake and its mode.
    options.maxPlayers = kPrivateRoomSeats;
    options.isVisible = false;
    options.customProperties = {{std::string(key::kPrivateStake), game.payoutCoins},
                                {std::string(key::kPrivateMode), std::string(ToString(game.mode))}};
    Log::Info("Private room name: {}", code);
    realtime->CreateRoom(code, options);
}

void BackendManager::RetryRoomOrGiveUp(const std::string& why) {
    // A failure that arrives after the search was stopped, or after a room was entered, starts
    // nothing new.
    if (seeking_ == RoomKind::None) {
        return;
    }
    if (roomAttempts_ >= kRoomAttempts) {
        Log::Error("No room after {} attempts: {}", roomAttempts_, why);
        // Stopped before the player is told: this clears seeking_, so a late failure cannot revive
        // the search.
        StopMatchmaking();
        TellRoomFailure("The table could not be opened. Please try again later.");
        return;
    }
    // The count is at least 1 here because AskForRoom has raised it: the first failure takes entry
    // 0 of the delays, the second entry 1. The check above keeps the index below kRoomAttempts -
    // 1.
    const double wait = kRoomRetryBackoff[static_cast<std::size_t>(roomAttempts_ - 1)];
    Invoke(kRetryRoom, wait, [this] {
        // What is sought is read when the timer fires. A public table waits for the lobby again,
        // which a lost connection may have taken away, while a private room is asked for directly.
        if (seeking_ == RoomKind::Table) {
            AskForRoomWhenInLobby();
        } else {
            AskForRoom();
        }
    });
}

void BackendManager::TellRoomFailure(const std::string& message) {
    // Kept as well as shown, so the reason can still be read when no screen is open.
    lastRoomFailure = message;
    if (ControlAvatars* screen = Screen()) {
        screen->ShowJoinFailed(message);
    }
}

void BackendManager::OnCreateRoomFailed(int code, const std::string& message) {
    Log::Info("Failed to create room ({} {})", code, message);
    RetryRoomOrGiveUp(message);
}

void BackendManager::OnJoinRandomFailed(int code, const std::string& message) {
    // Only logged; the retries and their count hang on OnCreateRoomFailed.
    Log::Info("Random join failed ({} {})", code, message);
}

void BackendManager::OnJoinRoomFailed(int code, const std::string& message) {
    Log::Info("Failed to join room ({} {})", code, message);
    // A public player is not told of a failed join but goes back to searching, with the attempts
    // counted from zero.
    if (!IsPrivateTable()) {
        JoinRoomAndStartGame();
        return;
    }
    GameManager::Instance().JoinedByID = false;
    IMenuScreen* menu = GameManager::Instance().menuScreen.Get();
    // Read and cleared in one step, so the flag explains this failure and not a later one by code.
    // Without a menu to look up the text, the key itself is shown.
    const bool challengeGone = std::exchange(joiningChallenge_, false);
    TellRoomFailure(challengeGone ? (menu ? menu->TextOf("challengeGone") : std::string("challengeGone")) : message);
}

// Ends the search and its timers but does not leave a room already entered; that takes a separate
// LeaveRoom.
void BackendManager::StopMatchmaking() {
    seeking_ = RoomKind::None;
    roomAttempts_ = 0;
    if (lobbyWait_ != 0) {
        StopRoutine(lobbyWait_);
        lobbyWait_ = 0;
    }
    CancelInvoke(kRetryRoom);
    StopRoomTimers();
}

void BackendManager::StopRoomTimers() {
    for (int seat = 0; seat < static_cast<int>(GameManager::kOpponentSeats); ++seat) {
        CancelInvoke(AddBotName(seat));
    }
    // The timer names are built from the ids in this map, so it may be cleared only after the
    // loop. Once it is empty, a record that still arrives finds no entry and is ignored.
    for (const auto& [id, seat] : pendingRecords_) {
        CancelInvoke(FillSeatName(id));
    }
    pendingRecords_.clear();
}

// ---------------------------------------------------------------- entering and leaving

void BackendManager::OnCreatedRoom() {
    // OnJoinedRoom tests this flag: the creator skips reading the room's setup and seating
    // members, since he chose the setup himself and is alone.
    roomOwner = true;
    GameManager& game = GameManager::Instance();
    game.roomOwner = true;
    game.currentPlayersCount = 1;
    if (ControlAvatars* screen = Screen()) {
        if (IRealtimeClient* realtime = Realtime()) {
            screen->updateRoomID(realtime->RoomName());
        }
    }
    if (pendingChallenge_ && IsPrivateTable()) {
        // The challenge is taken out before it is sent, so a room created later does not send it
        // again.
        const auto [id, name] = *std::exchange(pendingChallenge_, std::nullopt);
        ChallengeFriendToTable(id, name);
    }
}

void BackendManager::OnJoinedRoom() {
    IRealtimeClient* realtime = Realtime();
    if (realtime == nullptr) {
        return;
    }
    // Entering a room ends the search, so a create failure that comes in late is ignored by
    // RetryRoomOrGiveUp.
    seeking_ = RoomKind::None;
    roomAttempts_ = 0;
    joiningChallenge_ = false;
    readySenders_.clear();
    GameManager& game = GameManager::Instance();
    // Only someone who came by a code or a challenge takes over the room's setup. A public player
    // already chose mode and stake through the filter.
    if (game.JoinedByID && !roomOwner) {
        // False means the room is being left again, so no screen opens and nobody is seated.
        if (!TakePrivateRoomSetup(*realtime)) {
            return;
        }
        // The screen opens before the members already here are seated on it, whichever way the player
        // came (a code, a challenge).
        OpenMatchmakingScreen();
    }
    game.avatarOpponent = Sprite();
    Log::Info("Players in room {}", realtime->RoomPlayerCount());
    game.currentPlayersCount = 1;
    if (ControlAvatars* screen = Screen()) {
        screen->setCancelButton();
    }
    // game.roomOwner also becomes true for a player who finds himself alone, whereas the roomOwner
    // member is set only by OnCreatedRoom. The early return below looks at the member.
    if (realtime->RoomPlayerCount() == 1) {
        game.roomOwner = true;
    }
    if (roomOwner) {
        return;
    }
    if (GameObject* back = game.backButtonMatchPlayers.Get()) {
        back->SetActive(false);
    }
    const std::string& me = LocalPlayerId();
    for (const RealtimePlayer& member : realtime->PlayerList()) {
        // The list includes the local player, who has no opponent slot. The others take the free
        // slots in list order, and whoever comes later is seated by OnPlayerEnteredRoom.
        if (member.name != me) {
            SeatPlayer(member.name);
        }
    }
}

// A private room decides the match: the joiner plays its mode and its stake, or leaves again (false).
bool BackendManager::TakePrivateRoomSetup(IRealtimeClient& realtime) {
    GameManager& game = GameManager::Instance();
    const RoomSetup setup = ReadRoomSetup(realtime.RoomCustomProperties());
    game.type = MyGameType::Private;
    std::string problem;
    // Both values are optional, and this test has to come first because the next one reads the
    // stake. A balance equal to the stake is enough: 500 coins may enter a room for 500.
    if (!setup.privateStake || !setup.privateMode) {
        problem = "This room has no valid table stake or mode.";
    } else if (game.myPlayerData.GetCoins() < *setup.privateStake) {
        problem = "Not enough coins for this room's stake.";
    }
    if (!problem.empty()) {
        Log::Warn("Private room {} left again: {}", realtime.RoomName(), problem);
        realtime.LeaveRoom();
        game.JoinedByID = false;
        TellRoomFailure(problem);
        return false;
    }
    // Written only after every check has passed, so a refused room does not change the stake or
    // the mode already chosen.
    game.payoutCoins = *setup.privateStake;
    game.mode = *setup.privateMode;
    return true;
}

void BackendManager::OpenMatchmakingScreen() {
    GameManager& game = GameManager::Instance();
    GameObject* root = game.matchPlayerObject.Get();
    // The screen's own SetMyData is preferred. Without the object or that component the registered
    // controller is reset instead, and with neither nothing opens.
    if (auto* screen = root != nullptr ? root->GetComponent<SetMyData>() : nullptr) {
        screen->MatchPlayer();
    } else if (ControlAvatars* controller = game.controlAvatars.Get()) {
        controller->reset();
    }
}

// Calls StopRoomTimers rather than StopMatchmaking, which would also clear seeking_ and end the
// lobby wait of a search that is already under way.
void BackendManager::OnLeftRoom() {
    Log::Info("OnLeftRoom called");
    roomOwner = false;
    // The next match's search may have started before the service confirmed the leave.
    StopRoomTimers();
    ExpireChallenges();
    readySenders_.clear();
    GameManager& game = GameManager::Instance();
    game.roomOwner = false;
    game.resetAllData();
}

void BackendManager::OnRoomPropertiesUpdate(const RoomProperties& /*changed*/) {
    // Nothing is taken over here, because StartFromServer reads the room's properties afresh when
    // the match begins.
    Log::Info("Custom properties changed: {}", LocalDateTime());
}

// The server could not take this player's stake at the start and took him out of the room.
void BackendManager::OnRemovedFromRoom(const std::string& error) {
    Log::Warn("Removed from the room by the server: {}", error);
    // Comes before the error is looked at, so whatever the reason, no retry or seat timer outlives
    // the removal.
    StopMatchmaking();
    if (error != kInsufficientBalance) {
        TellRoomFailure("The table could not be joined. Please try again later.");
        return;
    }
    GameManager::Instance().stakeRefused = true;  // the menu tells the player he cannot pay the stake
    // Set directly instead of through TellRoomFailure, since the matchmaking screen gives way to
    // the menu at once.
    lastRoomFailure = "Not enough coins for the table's stake";
    engine().scenes().LoadScene(SceneNames::MenuScene);
}

// ---------------------------------------------------------------- seats

int BackendManager::GetFirstFreeSlot() const {
    const GameManager& game = GameManager::Instance();
    // The local player has no slot, so four players use slots 0 to 2 and two players only slot 0.
    // The array's own size caps this, and -1 means that every seat is taken.
    const int seats = std::min<int>(game.requiredPlayers - 1, static_cast<int>(game.opponentsIDs.size()));
    for (int seat = 0; seat < seats; ++seat) {
        if (game.opponentsIDs[static_cast<std::size_t>(seat)].empty()) {
            return seat;
        }
    }
    return -1;
}

void BackendManager::SeatPlayer(const std::string& name) {
    const int seat = GetFirstFreeSlot();
    if (seat < 0) {
        Log::Warn("No free seat for {}; ignored", name);
        return;
    }
    // The slot is claimed before the record is asked for. The next player therefore gets another
    // slot, and the reply can check that this one still belongs to the same id.
    GameManager::Instance().opponentsIDs[static_cast<std::size_t>(seat)] = name;
    RequestOpponentRecord(name, seat);
}

void BackendManager::OnPlayerEnteredRoom(const RealtimePlayer& player) {
    OnRealtimePlayerConnected(player);
}

void BackendManager::OnPlayerLeftRoom(const RealtimePlayer& player) {
    OnRealtimePlayerDisconnected(player);
}

void BackendManager::OnRealtimePlayerConnected(const RealtimePlayer& player) {
    Log::Info("New player joined {}", player.name);
    Log::Info("Players Count: {}", GameManager::Instance().currentPlayersCount);
    if (ControlAvatars* screen = Screen()) {
        if (Button* start = screen->startButtonPrivate.Get()) {
            // Someone else is in the room now, so a private match can be started;
            // OnRealtimePlayerDisconnected takes this back when the owner is alone again.
            start->interactable = true;
        }
    }
    SeatPlayer(player.name);
}

void BackendManager::OnRealtimePlayerDisconnected(const RealtimePlayer& player) {
    GameManager& game = GameManager::Instance();
    // Set before the screen is looked for, so the loss is noted even when no matchmaking screen is
    // open.
    game.opponentDisconnected = true;
    ControlAvatars* screen = Screen();
    if (screen == nullptr) {
        return;
    }
    Log::Info("PLAYER DISCONNECTED {}", player.name);
    if (Button* start = screen->startButtonPrivate.Get()) {
        const IRealtimeClient* realtime = Realtime();
        // The count includes the local player: 2 keeps the button usable, 1 or a missing client
        // disables it.
        start->interactable = realtime != nullptr && realtime->RoomPlayerCount() > 1;
    }
    const auto seat = std::ranges::find(game.opponentsIDs, player.name);
    // Free slots hold empty ids, so an empty name would match the first free slot and report a
    // player who was never there.
    if (player.name.empty() || seat == game.opponentsIDs.end()) {
        Log::Warn("PLAYER DISCONNECTED for {}, who has no seat; ignored", player.name);
        return;
    }
    // The distance from the beginning is the slot number, the same one PlayerJoined was given.
    screen->PlayerDisconnected(static_cast<int>(seat - game.opponentsIDs.begin()));
}

void BackendManager::OnMasterClientSwitched(const RealtimePlayer& newMaster) {
    Log::Info("The room's master is now {}", newMaster.name);
    // Only a private room that has not started breaks up with its owner. In a public room or a
    // running match a new master is merely logged.
    if (Screen() != nullptr && IsPrivateTable() && !GameManager::Instance().gameSceneStarted) {
        if (IRealtimeClient* realtime = Realtime()) {
            realtime->LeaveRoom();
        }
        TellRoomFailure("The room's owner has left.");
    }
}

// ---------------------------------------------------------------- opponents' records

void BackendManager::RequestOpponentRecord(const std::string& id, int seat) {
    IGameBackend* backend = Backend();
    // Entered, and its timer started, before the backend is tested: with no backend the seat still
    // gets its defaults after kRecordWaitSeconds.
    pendingRecords_[id] = seat;
    // A record that never comes, or lacks what a seat needs, must not keep the match waiting for ever.
    Invoke(FillSeatName(id), kRecordWaitSeconds, [this, id] { FillSeatWithDefaults(id); });
    if (backend == nullptr) {
        return;
    }
    const int avatarCount = static_cast<int>(avatarSprites.size());
    backend->GetUserData(
        id,
        [self = Self(), id, avatarCount](const UserDataMap& data) {
            BackendManager* me = self.Get();
            // The entry works as a ticket: the reply and the timer both look for it, and whichever
            // comes first removes it, so a seat is filled once. The empty iterator for a missing
            // object is never compared, because the null test below comes first.
            const auto pending =
                me == nullptr ? std::map<std::string, int>::iterator() : me->pendingRecords_.find(id);
            if (me == nullptr || pending == me->pendingRecords_.end()) {
                return;
            }
            const OpponentRecord record = ReadOpponentRecord(data, avatarCount);
            // The entry and its timer stay in place, so an incomplete record ends in the defaults.
            // The error callback relies on the same timer.
            if (!record.complete) {
                Log::Error("ERROR: the record of {} lacks the keys of a seat", id);
                return;
            }
            // Copied out first, since erasing the entry invalidates the iterator.
            const int seat = pending->second;
            me->pendingRecords_.erase(pending);
            me->CancelInvoke(FillSeatName(id));
            me->getOpponentData(record, seat, id);
        },
        [id](const BackendError& error) { Log::Error("Get user data error: {} ({})", error.message, id); });
}

void BackendManager::FillSeatWithDefaults(const std::string& id) {
    const auto pending = pendingRecords_.find(id);
    // No entry means the record arrived in time or the room's timers were stopped.
    if (pending == pendingRecords_.end()) {
        return;
    }
    const int seat = pending->second;
    pendingRecords_.erase(pending);
    Log::Warn("The record of {} could not be read in time: seat {} takes the defaults", id, seat);
    // An empty record brings the default name and takes the same path as a real one, so the screen
    // still hears that the player has joined.
    getOpponentData(OpponentRecord{}, seat, id);
}

void BackendManager::getOpponentData(const OpponentRecord& record, int seat, const std::string& id) {
    GameManager& game = GameManager::Instance();
    const auto slot = static_cast<std::size_t>(seat);
    // The slot may have changed hands while the record was on its way; a late reply must not
    // rename whoever sits there now.
    if (game.opponentsIDs[slot] == id) {
        game.opponentsNames[slot] = record.name.empty() ? std::string(kDefaultOpponentName) : record.name;
    }
    // The seat is announced only when the download answers, so this branch returns before the
    // PlayerJoined call below.
    if (record.facebookPicture && !record.pictureUrl.empty()) {
        loadImageOpponent(record.pictureUrl, seat, id);
        return;
    }
    Log::Info("GET OPPONENT DATA: {}", record.avatarIndex);
    // The cast turns a negative index into a huge one, so this single comparison refuses both -1
    // and an index past the end.
    if (game.opponentsIDs[slot] == id &&
        static_cast<std::size_t>(record.avatarIndex) < avatarSprites.size()) {
        game.opponentsAvatars[slot] = avatarSprites[static_cast<std::size_t>(record.avatarIndex)];
    }
    if (ControlAvatars* screen = Screen()) {
        screen->PlayerJoined(seat, id);
    }
}

void BackendManager::loadImageOpponent(const std::string& url, int seat, const std::string& id) {
    // Captures the seat and the id but no pointer; the game and the screen are looked up when the
    // picture arrives, as the screen may have closed by then.
    const auto joined = [seat, id](const Sprite& picture) {
        GameManager& game = GameManager::Instance();
        const auto slot = static_cast<std::size_t>(seat);
        if (game.opponentsIDs[slot] == id) {
            game.opponentsAvatars[slot] = picture;
        }
        if (ControlAvatars* screen = Screen()) {
            screen->PlayerJoined(seat, id);
        }
    };
    IPictureDownloader* pictures = engine().services().pictures;
    if (pictures == nullptr) {
        // Without a downloader the player joins with an empty picture, so the seat does not stay
        // unannounced.
        joined(Sprite());
        return;
    }
    pictures->Download(url, [self = Self(), joined](const Sprite& picture) {
        if (self.Get() != nullptr) {
            joined(picture);
        }
    });
}

// ---------------------------------------------------------------- computer players

// The server filled the free seats with computers (its 173): each appears a moment after the last.
void BackendManager::AddBots() {
    Log::Info("Add Bots with delay");
    const GameManager& game = GameManager::Instance();
    for (int seat = 0; seat < game.requiredPlayers - 1; ++seat) {
        // Seats taken by members are skipped, and AddBot checks again when its timer fires.
        if (game.opponentsIDs[static_cast<std::size_t>(seat)].empty()) {
            AddBot(seat);
        }
    }
}

void BackendManager::AddBot(int seat) {
    // Seat 0 appears after 0 to 0.9 s, seat 1 after 1 to 1.9 s and seat 2 after 2 to 2.9 s. A
    // spread below one second keeps them in seat order.
    const double wait = seat + engine().random().Range(0.0f, static_cast<float>(kBotDelaySpread));
    Invoke(AddBotName(seat), wait, [this, seat] {
        GameManager& game = GameManager::Instance();
        const auto slot = static_cast<std::size_t>(seat);
        // A member may have taken the seat during the wait; he keeps it and no computer is added.
        if (!game.opponentsIDs[slot].empty()) {
            return;
        }
        Random& random = engine().random();
        if (avatarSprites.size() > 1) {
            game.opponentsAvatars[slot] = avatarSprites[static_cast<std::size_t>(
                random.Range(0, static_cast<int>(avatarSprites.size()) - 1))];
        }
        game.opponentsIDs[slot] = "_BOT" + std::to_string(seat);
        game.opponentsNames[slot] =
            "Guest" + std::to_string(random.Range(kLowestBotNumber, kHighestBotNumber + 1));
        Log::Info("Name: {}", game.opponentsNames[slot]);
        if (ControlAvatars* screen = Screen()) {
            screen->PlayerJoined(seat, game.opponentsIDs[slot]);
        }
    });
}

// ---------------------------------------------------------------- the start

// A private room's owner asks the server to start it; the server's own 171 starts it for every member.
void BackendManager::StartGame() {
    IRealtimeClient* realtime = Realtime();
    // A member who is not the master, or a public table, sends nothing. The owner's own scene does
    // not open here either, but when the server's event comes back through OnEvent.
    if (realtime == nullptr || !IsPrivateTable() || !realtime->IsMasterClient()) {
        return;
    }
    realtime->RaiseEvent(Code(MatchEventCode::BeginPrivateGame), std::monostate{});
}

// The server's start (actor 0): the room holds what it set for the match ("fp", "bt", "sd", "mi", "dc").
void BackendManager::StartFromServer() {
    IRealtimeClient* realtime = Realtime();
    if (realtime == nullptr) {
        return;
    }
    const RoomSetup setup = ReadRoomSetup(realtime->RoomCustomProperties());
    roomBotSequence = setup.botMoves;
    // The first player and the computer moves are stored before the scene is loaded, so they are
    // in place when it opens. A second start event would store them again, but LoadGameScene would
    // not load twice.
    GameManager::Instance().firstPlayerInGame = setup.firstPlayer;
    ExpireChallenges();  // a started room takes nobody in any more
    LoadGameScene();
}

// The start and the computer players come only from the server; a ready event counts once per member.
void BackendManager::OnEvent(std::uint8_t eventCode, const EventContent& /*content*/, int sender) {
    Log::Debug("Received event: {} Sender ID: {}", eventCode, sender);
    // Taken from the sender's actor number and not from the content, which this handler ignores.
    const bool fromServer = sender == kServerActor;
    switch (static_cast<MatchEventCode>(eventCode)) {
        case MatchEventCode::BeginPrivateGame:
        case MatchEventCode::StartGame:
            if (!fromServer) {
                Log::Warn("Dropped a start from {}: only the server starts a match", sender);
                return;
            }
            StartFromServer();
            break;
        case MatchEventCode::StartWithBots:
            if (!fromServer) {
                Log::Warn("Dropped computer players announced by {}: only the server seats them", sender);
                return;
            }
            AddBots();
            break;
        case MatchEventCode::ReadyToPlay:
            // With ready events from actors 2, 3 and 3 the count reaches 2. The list is emptied on
            // entering and on leaving a room, so a member counts again in the next one.
            if (std::ranges::find(readySenders_, sender) != readySenders_.end()) {
                Log::Warn("Dropped a second ready event from {}", sender);
                return;
            }
            readySenders_.push_back(sender);
            ++GameManager::Instance().readyPlayersCount;
            break;
        // Other codes also arrive on this subscription and need nothing from matchmaking.
        default:
            break;
    }
}

}  // namespace tiravel
