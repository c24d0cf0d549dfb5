// Back into a running match (after a lost connection, a restart of the game or of the server) and watching
// a friend's: the service hands over the match's record, which the board plays before the live events.
#include <string>

#include "core/GameManager.h"
#include "core/PlayerObject.h"
#include "online/AccountScreens.h"
#include "online/BackendManager.h"
#include "online/RoomData.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "wire/WireNames.h"

namespace tiravel {
namespace {

constexpr double kRecordsPollSeconds = 0.1;

bool MatchIsGone(const std::string& error) {
    return error == "MatchOver" || error == "NotInMatch";
}

// What the player reads when a match cannot be entered, by the service's error.
std::string_view EntryFailureKey(const std::string& error) {
    if (MatchIsGone(error)) {
        return "matchEntryOver";
    }
    return error == "GameFull" ? "watchFull" : "matchEntryFailed";
}

}  // namespace

std::optional<RunningMatch> BackendManager::MatchToReturnTo() const {
    const IRealtimeClient* realtime = listenedRealtime_;
    return realtime != nullptr && realtime->IsConnected() ? realtime->MatchToRejoin() : std::nullopt;
}

void BackendManager::ReturnToMatch() {
    IRealtimeClient* realtime = Realtime();
    const std::optional<RunningMatch> match = MatchToReturnTo();
    if (realtime == nullptr || !match) {
        Log::Warn("No running match to return to");
        return;
    }
    Log::Info("Returning to match {} of room {}", match->matchId, match->room);
    realtime->RejoinMatch(match->matchId);
}

void BackendManager::RepairBoard() {
    IRealtimeClient* realtime = Realtime();
    const RoomProperties properties =
        realtime != nullptr ? realtime->RoomCustomProperties() : RoomProperties{};
    const auto found = properties.find(std::string(wire::RoomProperty::kMatchId));
    const auto* matchId = found == properties.end() ? nullptr : std::get_if<std::string>(&found->second);
    if (matchId == nullptr) {
        Log::Warn("The board cannot be rebuilt: the room names no match");
        return;
    }
    Log::Warn("Rebuilding the board of match {} from its record", *matchId);
    realtime->RejoinMatch(*matchId);
}

void BackendManager::WatchFriend(const std::string& friendId) {
    if (IRealtimeClient* realtime = Realtime()) {
        Log::Info("Watching the match of {}", friendId);
        realtime->WatchMatch(friendId);
    }
}

void BackendManager::OfferReturnToMatch() {
    if (IMenuScreen* menu = GameManager::Instance().menuScreen.Get()) {
        menu->OfferReturnToMatch(MatchToReturnTo().has_value());
    }
}

void BackendManager::OnMatchEntered(const MatchRecord& record) {
    IRealtimeClient* realtime = Realtime();
    if (realtime == nullptr) {
        return;
    }
    Log::Info("Entered room {} with {} recorded events", realtime->RoomName(), record.events.size());
    if (reconnecting_) {
        FinishReconnecting();
    }
    OpenRecordedMatch(record, realtime->Watching());
}

void BackendManager::OnMatchEntryFailed(const std::string& error) {
    Log::Warn("The running match could not be entered: {}", error);
    GameManager& game = GameManager::Instance();
    if (reconnectingInMatch_) {
        if (!MatchIsGone(error)) {
            return;  // the connection failed again: the reconnecting goes on
        }
        // The match ended, or went on without this player: the menu, reached through the lobby, where the
        // balance is read again.
        reconnectingInMatch_ = false;
        LeaveMatchForMenu();
        if (IRealtimeClient* realtime = Realtime()) {
            realtime->JoinLobby();
        }
        return;
    }
    OfferReturnToMatch();
    if (IMenuScreen* menu = game.menuScreen.Get()) {
        menu->TellPlayer(menu->TextOf(EntryFailureKey(error)));
    }
}

void BackendManager::OpenRecordedMatch(const MatchRecord& record, bool watching) {
    IRealtimeClient* realtime = Realtime();
    // The room says what it plays ("m" or "pc"), the record's start the rest as the server wrote it.
    RoomProperties properties = realtime->RoomCustomProperties();
    for (const auto& [key, value] : record.properties) {
        properties.insert_or_assign(key, value);
    }
    const std::optional<RunningMatchSetup> setup = ReadRunningMatch(properties);
    if (!setup) {
        Log::Error("The room's record names no table and seats: the match cannot be played");
        realtime->LeaveRoom();
        OnMatchEntryFailed("MalformedReply");
        return;
    }
    GameManager& game = GameManager::Instance();
    game.resetAllData();
    game.mode = setup->mode;
    game.type = setup->type;
    game.payoutCoins = setup->stake;
    game.requiredPlayers = static_cast<int>(setup->seats.size());
    game.firstPlayerInGame = setup->firstSeat;
    game.watchingMatch = watching;
    // As at the start: the server plays the computer seats, and "bt" holds only their delays.
    roomBotSequence = ReadRoomSetup(properties).botMoves;
    // A watcher sees every seat as another's; a returning player takes his own again.
    std::vector<std::string> others;
    for (const std::string& seat : setup->seats) {
        if (watching || seat != LocalPlayerId()) {
            others.push_back(seat);
        }
    }
    game.opponentsIDs.assign(std::max(others.size(), GameManager::kOpponentSeats), "");
    game.opponentsNames.assign(game.opponentsIDs.size(), "");
    game.opponentsAvatars.assign(game.opponentsIDs.size(), Sprite{});
    int computers = 0;
    for (std::size_t slot = 0; slot < others.size(); ++slot) {
        game.opponentsIDs[slot] = others[slot];
        if (PlayerObject::IsBotId(others[slot])) {
            game.opponentsNames[slot] = "Computer " + std::to_string(++computers);
        } else {
            RequestOpponentRecord(others[slot], static_cast<int>(slot));
        }
    }
    game.recordToReplay = record;
    recordEvents_ =
        EventSubscription(*realtime, [](std::uint8_t code, const EventContent& content, int sender) {
            if (auto& pending = GameManager::Instance().recordToReplay) {
                pending->events.push_back({0, code, content, sender});
            }
        });
    // The board opens once the seats have their names and pictures (or their defaults, after a while).
    StartRoutine(0, [this]() -> Wait {
        if (!pendingRecords_.empty()) {
            return Wait::Seconds(kRecordsPollSeconds);
        }
        LoadGameScene();
        return Wait::Done();
    });
}

}  // namespace tiravel
