/*
 * Runs the matchmaking screen: reset() lays it out from GameManager's type and JoinedByID, and
 * later calls update the room code, the opponent seats and the messages. Seat data and
 * currentPlayersCount live in GameManager; arrivals raise the count and departures lower it.
 * Cancelling a public table is delayed and comes to nothing if somebody has joined meanwhile,
 * while CancelWaitingForPlayer leaves at once. SetMyData opens the screen through reset(), so the
 * match set-up must be in place before MatchPlayer runs.
 */
#include "online/ControlAvatars.h"

#include <algorithm>

#include "core/GameManager.h"
#include "core/StaticStrings.h"
#include "online/BackendManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/UiHelpers.h"
#include "platform/services/Clipboard.h"

namespace tiravel {
namespace {

constexpr double kCancelDelaySeconds = 3.0;
constexpr const char* kCancelInvoke = "cancelGameInvoke";
constexpr const char* kHideNews = "HideNews";
constexpr double kNewsSeconds = 4.0;

using ui::Show;

void Play(const Handle<AudioSource>& sound) {
    if (AudioSource* source = sound.Get()) {
        source->Play();
    }
}

IRealtimeClient* Realtime(Engine& engine) {
    return engine.services().realtime;
}

}  // namespace

void ControlAvatars::Awake() {
    GameManager::Instance().controlAvatars = this;
}

void ControlAvatars::OnEnable() {
    GameManager::Instance().controlAvatars = this;
}

void ControlAvatars::OnDestroy() {
    GameManager& game = GameManager::Instance();
    // A newer screen may have registered itself since, and its registration must survive the
    // destruction of this one.
    if (game.controlAvatars.Get() == this) {
        game.controlAvatars.Reset();
    }
}

// A player who accepted a challenge also has type Private, so JoinedByID is what tells him from
// the player who opened the room.
bool ControlAvatars::OwnerView() {
    const GameManager& game = GameManager::Instance();
    return game.type == MyGameType::Private && !game.JoinedByID;
}

void ControlAvatars::reset() {
    GameManager& game = GameManager::Instance();
    if (Button* start = startButtonPrivate.Get()) {
        start->interactable = false;
    }
    const bool owner = OwnerView();
    if (IRealtimeClient* realtime = Realtime(engine())) {
        if (owner) {
            Log::Info("Timeout infinity");
        } else {
            Log::Info("Timeout 0.2s");
        }
        realtime->SetBackgroundTimeout(owner ? StaticStrings::realtimeDisconnectTimeoutLong
                                             : StaticStrings::realtimeDisconnectTimeout);
    }
    // A private table gets four places too, unless four-player mode is off; only TwoPlayer is
    // fixed at two.
    const bool fourSeats = game.type != MyGameType::TwoPlayer && StaticStrings::isFourPlayerModeEnabled;
    game.requiredPlayers = fourSeats ? 4 : 2;
    Show(RoomIDObject, owner);
    if (owner) {
        if (Text* code = RoomIDText.Get()) {
            code->text = kFetchingCode;
        }
    }
    Show(CancelButton, false);
    // A private table has its own cancel (CancelButton); the public table's waits to see whether anybody
    // came.
    Show(cancelGameButton, game.type != MyGameType::Private);
    for (std::size_t seat = 0; seat < kSeats; ++seat) {
        // The local player takes one of the required places, so there is one opponent seat fewer.
        // With requiredPlayers 4, seats 0, 1 and 2 are used; with 2, seat 0 passes (1 < 2) and
        // seat 1 fails (2 < 2).
        const bool seatUsed = seat + 1 < static_cast<std::size_t>(game.requiredPlayers);
        Show(InviteToJoinButtons[seat], owner && seatUsed);
        Show(OppoAvatar[seat], false);
        Show(OppoProgressBar[seat], seatUsed);
    }
    Show(longTimeMessage, false);
    Show(newsMessage, false);
    Show(FailedToJoinRoomWindow, false);
    Show(matchPlayersCanvas, true);
}

void ControlAvatars::updateRoomID(const std::string& id) {
    GameManager::Instance().privateRoomID = id;
    if (Text* code = RoomIDText.Get()) {
        code->text = id;
    }
}

void ControlAvatars::setCancelButton() {
    if (GameManager::Instance().type == MyGameType::Private) {
        Show(CancelButton, true);
    }
}

void ControlAvatars::PlayerJoined(int index, const std::string& id) {
    GameManager& game = GameManager::Instance();
    Log::Info("PLAYJOINED");
    // Raised before the check below, to balance a departure that was already counted. With the
    // count at 1, an early PlayerDisconnected makes it 0 and this late call brings it back to 1.
    ++game.currentPlayersCount;
    if (std::ranges::find(game.opponentsIDs, id) == game.opponentsIDs.end()) {
        // The player left before his record arrived; PlayerDisconnected already lowered the count.
        return;
    }
    Play(playerJoin);
    // A negative index becomes a huge unsigned value, so the single upper bound check rejects it
    // too.
    const auto seat = static_cast<std::size_t>(index);
    if (seat < kSeats) {
        Show(InviteToJoinButtons[seat], false);
        Show(OppoAvatar[seat], true);
        Show(OppoProgressBar[seat], false);
        if (Image* picture = OppoAvatarImage[seat].Get();
            picture != nullptr && !game.opponentsAvatars[seat].empty()) {
            picture->sprite = game.opponentsAvatars[seat];
        }
    }
    // The server starts the table once it is full, or fills it with computers.
    Log::Info("Current players count: {}", game.currentPlayersCount);
}

void ControlAvatars::PlayerDisconnected(int index) {
    GameManager& game = GameManager::Instance();
    Play(playerLeft);
    --game.currentPlayersCount;
    const auto seat = static_cast<std::size_t>(index);
    if (seat < game.opponentsIDs.size()) {
        // Clearing the id is what lets PlayerJoined recognise a late record as belonging to
        // somebody who has gone.
        game.opponentsIDs[seat].clear();
        game.opponentsNames[seat].clear();
        game.opponentsAvatars[seat] = Sprite();
    }
    if (seat < kSeats) {
        Show(InviteToJoinButtons[seat], OwnerView());
        Show(OppoAvatar[seat], false);
        Show(OppoProgressBar[seat], true);
    }
    Log::Info("Current players count: {}", game.currentPlayersCount);
}

void ControlAvatars::ShowJoinFailed(const std::string& error) {
    Log::Info("Join failed: {}", error);
    if (Text* message = FailedToJoinRoomText.Get(); message != nullptr && !error.empty()) {
        message->text = error;
    }
    Show(FailedToJoinRoomWindow, true);
}

std::string ControlAvatars::ShareText(const std::string& code) {
    return StaticStrings::SharePrivateLinkMessage + " " + code + "\n\n" +
           StaticStrings::SharePrivateLinkMessage2 + " " + StaticStrings::StorePageAddress();
}

// The desktop has no share sheet for text: the invitation goes to the clipboard, ready to be pasted.
void ControlAvatars::ShareCode() {
    const Text* code = RoomIDText.Get();
    if (IClipboard* clipboard = engine().services().clipboard; clipboard != nullptr && code != nullptr) {
        clipboard->SetText(ShareText(code->text));
    }
}

void ControlAvatars::StartGamePrivate() {
    if (BackendManager* backend = GameManager::Instance().backendManager.Get()) {
        backend->StartGame();
    }
}

// Waits three seconds before leaving, so an opponent who is just arriving can still keep the table
// alive. The button is hidden at once, so it can't be pressed again meanwhile.
void ControlAvatars::cancelMatching() {
    Show(cancelGameButton, false);
    Invoke(kCancelInvoke, kCancelDelaySeconds, [this] { cancelGameInvoke(); });
}

void ControlAvatars::cancelGameInvoke() {
    IRealtimeClient* realtime = Realtime(engine());
    // The room count includes the local player, hence the minus one: a count of 1 gives 0 and the
    // room is left, a count of 2 gives 1 and the wait goes on. Without a client or a room it is 0,
    // which does not hold the cancel back.
    const int others = realtime != nullptr && realtime->InRoom() ? realtime->RoomPlayerCount() - 1 : 0;
    Log::Info("Length: {}", others);
    if (others > 0 || foundPlayer) {
        return;
    }
    LeaveRoomAndHide();
    if (realtime != nullptr) {
        realtime->SetBackgroundTimeout(StaticStrings::realtimeDisconnectTimeoutLong);
    }
    Log::Info("Timeout 2");
}

void ControlAvatars::CancelWaitingForPlayer() {
    LeaveRoomAndHide();
}

// Shared by both cancels. Matchmaking is stopped and the screen hidden even when no room was
// entered, since the player may cancel while still searching.
void ControlAvatars::LeaveRoomAndHide() {
    if (IRealtimeClient* realtime = Realtime(engine()); realtime != nullptr && realtime->InRoom()) {
        realtime->LeaveRoom();
    }
    if (BackendManager* backend = GameManager::Instance().backendManager.Get()) {
        backend->StopMatchmaking();
    }
    Show(matchPlayersCanvas, false);
}

void ControlAvatars::showLongTimeMessage() {
    if (!foundPlayer && gameObject().activeInHierarchy()) {
        Show(longTimeMessage, true);
    }
}

void ControlAvatars::hideLongTimeMessage() {
    Show(longTimeMessage, false);
}

bool ControlAvatars::Showing() const {
    const GameObject* screen = matchPlayersCanvas.Get();
    return screen != nullptr && screen->activeInHierarchy();
}

void ControlAvatars::ShowNews(const std::string& text) {
    if (Text* label = newsText.Get()) {
        label->text = text;
    }
    Show(longTimeMessage, false);
    Show(newsMessage, true);
    // An older timer would hide the new text too early: with news at 0 s and again at 3 s, the
    // second would vanish at 4 s, whereas restarting the timer keeps it until 7 s.
    CancelInvoke(kHideNews);
    Invoke(kHideNews, kNewsSeconds, [this] { Show(newsMessage, false); });
}

void SetMyData::MatchPlayer() {
    GameManager& game = GameManager::Instance();
    // The screen opens over whatever window of the menu asked for it.
    gameObject().SetAsLastSibling();
    if (Image* picture = avatar.Get(); picture != nullptr && !game.avatarMy.empty()) {
        picture->sprite = game.avatarMy;
    }
    if (ControlAvatars* screen = controlAvatars.Get()) {
        screen->reset();
    }
}

void SetMyData::setBackButton(bool active) {
    Show(backButton, active);
}

}  // namespace tiravel
