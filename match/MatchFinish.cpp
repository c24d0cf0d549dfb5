#include "match/MatchFinish.h"

#include <algorithm>

#include "core/MatchEvents.h"
#include "core/StaticStrings.h"
#include "ludo/Stalemate.h"
#include "match/GameFinishWindowController.h"
#include "match/GameGUIController.h"
#include "match/MatchWallet.h"
#include "match/PlayerAvatarController.h"
#include "match/TurnEvents.h"
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Log.h"
#include "platform/UiHelpers.h"

namespace tiravel {

using ui::ComponentOf;
using ui::Show;

// The seats in the order they finished; once the match is over without a flow_.stalemate the one seat left
// playing is the last place.
std::vector<std::string> MatchFinish::FinishingOrder() const {
    std::vector<std::string> order;
    for (const auto& seat : flow_.playersFinished) {
        order.push_back(seat->id);
    }
    std::vector<std::string> playing;
    for (const auto& seat : flow_.playerObjects) {
        if (flow_.IsPlaying(*seat) && std::find(order.begin(), order.end(), seat->id) == order.end()) {
            playing.push_back(seat->id);
        }
    }
    if (!flow_.stalemate && playing.size() == 1) {
        order.push_back(playing.front());
    }
    return order;
}

void MatchFinish::ReportFinishingOrder() {
    if (flow_.wallet_) {
        flow_.wallet_->Report(FinishingOrder(), flow_.stalemate);
    }
}

void MatchFinish::SetFinishGame(const std::string& id, bool me) {
    if (me && flow_.iFinished) {
        return;
    }
    const int position = flow_.GetPlayerPosition(id);
    if (position < 0) {
        Log::Warn("Finish of {} ignored: no seat of this match", id);
        return;
    }
    const auto& seat = flow_.playerObjects[static_cast<std::size_t>(position)];
    PlayerAvatarController* panel = flow_.AvatarOf(*seat);
    // A seat finishes once and a seat that left takes no place; late or repeated notices change nothing.
    if ((!me || flow_.PassAndPlay()) && panel != nullptr && (panel->finished || !panel->Active)) {
        Log::Warn("Finish of {} ignored: the seat no longer plays", id);
        return;
    }
    Log::Info("SET FINISH");
    --flow_.ActivePlayersInRoom;
    TakePlace(seat);
    if (panel != nullptr) {
        panel->SetName("");
        panel->Active = false;
        panel->finished = true;
    }
    Show(seat->dice, false);
    const int place = static_cast<int>(flow_.playersFinished.size());
    if (place == 1 && panel != nullptr) {
        Show(panel->Crown, true);
        if (auto* pop = ComponentOf<Animator>(panel->Crown)) {
            pop->Play("Crown");
        }
    }
    if (me) {
        if (IRealtimeClient* realtime = flow_.Realtime()) {
            realtime->SetBackgroundTimeout(StaticStrings::realtimeDisconnectTimeoutLong);
        }
        // In pass-and-play the device's players have finished when its last human seat has.
        flow_.iFinished =
            !flow_.PassAndPlay() ||
            std::none_of(flow_.playerObjects.begin(), flow_.playerObjects.end(), [&](const auto& other) {
                return flow_.IsLocalHuman(*other) && flow_.IsPlaying(*other);
            });
        if (flow_.ActivePlayersInRoom >= 0) {
            flow_.RaiseEvent(Code(MatchEventCode::FinishedGame),
                             FinishedGameEvent{flow_.LocalRoomName()}.Encode());
            Log::Info("set finish call finish turn");
            flow_.SendFinishTurn();
        }
        PayOut(place);
    } else if (flow_.CurrentSeat().isBot) {
        flow_.SendFinishTurn();
    }
    if (panel != nullptr) {
        panel->setPositionSprite(place);
    }
    CheckPlayersIfShouldFinishGame();
    flow_.turnEvents_->ApplyTurnEvents();  // a finish held back by this computer's turn
}

void MatchFinish::TakePlace(const std::shared_ptr<PlayerObject>& seat) {
    flow_.playersFinished.push_back(seat);
    if (flow_.onPlaceTaken) {
        flow_.onPlaceTaken(flow_.GetPlayerPosition(seat->id), static_cast<int>(flow_.playersFinished.size()));
    }
}

// The server pays the places from the local player's report; the local record takes its answer.
void MatchFinish::PayOut(int place) {
    if (place == 1 && flow_.WinSound) {
        flow_.WinSound->Play();
    }
    ReportFinishingOrder();
}

void MatchFinish::CheckPlayersIfShouldFinishGame() {
    if (flow_.FinishWindowActive) {
        return;
    }
    // Every human seat is this device's: the last seat still playing, human or computer, takes the last
    // place; until then the others play on, also when only computer seats are left.
    if (flow_.PassAndPlay()) {
        if (flow_.ActivePlayersInRoom == 1) {
            PlaceLastSeatAndFinish();
        } else if (flow_.ActivePlayersInRoom <= 0) {
            flow_.StopTimers();
            ShowGameFinishWindow();
        }
        return;
    }
    flow_.turnEvents_->TakeDeparturesOfLastSeat();
    if (flow_.ActivePlayersInRoom == 1) {
        if (!flow_.iFinished) {
            StopAndFinishGame();
        } else if (CheckIfOtherPlayerIsBot()) {
            AddBotToListOfWinners();
            StopAndFinishGame();
        }
        // A human still playing after the local player: that player's own client ends the match.
        return;
    }
    if (flow_.ActivePlayersInRoom <= 0) {
        StopAndFinishGame();
        return;
    }
    if (flow_.iFinished) {
        Show(flow_.TIPButtonObject, true);
    }
}

void MatchFinish::PlaceLastSeatAndFinish() {
    const auto last = std::find_if(flow_.playerObjects.begin(), flow_.playerObjects.end(),
                                   [&](const auto& seat) { return flow_.IsPlaying(*seat); });
    if (last != flow_.playerObjects.end()) {
        --flow_.ActivePlayersInRoom;
        TakePlace(*last);
        if (PlayerAvatarController* panel = flow_.AvatarOf(**last)) {
            panel->SetName("");
            panel->Active = false;
            panel->finished = true;
            panel->setPositionSprite(static_cast<int>(flow_.playersFinished.size()));
        }
        Show((*last)->dice, false);
    }
    flow_.iFinished = true;
    flow_.StopTimers();
    ShowGameFinishWindow();
}

bool MatchFinish::CheckIfOtherPlayerIsBot() {
    for (const auto& seat : flow_.playerObjects) {
        PlayerAvatarController* panel = flow_.AvatarOf(*seat);
        if (seat->isBot && panel != nullptr && panel->Active && !panel->finished) {
            panel->finished = true;
            return true;
        }
    }
    return false;
}

void MatchFinish::AddBotToListOfWinners() {
    for (const auto& seat : flow_.playerObjects) {
        const PlayerAvatarController* panel = flow_.AvatarOf(*seat);
        if (seat->isBot && panel != nullptr && panel->Active) {
            TakePlace(seat);
        }
    }
}

void MatchFinish::StopAndFinishGame() {
    flow_.StopTimers();
    SetFinishGame(flow_.LocalRoomName(), true);
    ShowGameFinishWindow();
}

// Every client judges the same match state at the same turn start, so every client reaches
// the same verdict after the same move.
bool MatchFinish::EndIfStalemate() {
    if (flow_.FinishWindowActive) {
        return false;
    }
    std::vector<const PlayerObject*> playing;
    for (const auto& seat : flow_.playerObjects) {
        if (flow_.IsPlaying(*seat)) {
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
void MatchFinish::EndInStalemate() {
    Log::Info("No pawn can move any more");
    flow_.stalemate = true;
    flow_.StopTimers();
    ReportFinishingOrder();
    if (auto* window = ComponentOf<GameFinishWindowController>(flow_.GameFinishWindow)) {
        window->ShowStalemate();
    }
    ShowGameFinishWindow();
}

void MatchFinish::ShowGameFinishWindow() {
    if (flow_.FinishWindowActive) {
        return;
    }
    flow_.FinishWindowActive = true;
    ReportFinishingOrder();
    std::vector<std::shared_ptr<PlayerObject>> otherPlayers;
    for (const auto& seat : flow_.playerObjects) {
        const PlayerAvatarController* panel = flow_.AvatarOf(*seat);
        if (panel != nullptr && panel->Active && !panel->finished) {
            otherPlayers.push_back(seat);
        }
    }
    if (auto* window = ComponentOf<GameFinishWindowController>(flow_.GameFinishWindow)) {
        window->showWindow(flow_.playersFinished, otherPlayers, flow_.firstPlacePrize,
                           flow_.secondPlacePrize);
    }
}

}  // namespace tiravel
