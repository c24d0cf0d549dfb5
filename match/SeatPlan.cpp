#include "match/SeatPlan.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/GameManager.h"
#include "ludo/GameDiceController.h"
#include "ludo/LudoPawnController.h"
#include "match/GameGUIController.h"
#include "match/PlayerAvatarController.h"
#include "online/RoomData.h"
#include "platform/BoundCallback.h"
#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/UiHelpers.h"
#include "wire/WireNames.h"

namespace tiravel {

using ui::ComponentOf;
using ui::Show;

// The local player first, then every taken slot of the matchmaking lists in slot order.
void SeatPlan::ReadParticipants() {
    const GameManager& game = GameManager::Instance();
    // A watcher holds no seat: every seat is an "opponent".
    flow_.PlayersIDs.clear();
    flow_.names.clear();
    flow_.avatars.clear();
    if (!game.watchingMatch) {
        flow_.PlayersIDs = {flow_.myId};
        flow_.names = {game.passAndPlay && !game.localSeats.empty() ? game.localSeats.front().name
                                                                    : game.nameMy};
        flow_.avatars = {game.avatarMy};
    }
    for (std::size_t slot = 0; slot < game.opponentsIDs.size(); ++slot) {
        if (game.opponentsIDs[slot].empty()) {
            continue;
        }
        flow_.PlayersIDs.push_back(game.opponentsIDs[slot]);
        flow_.names.push_back(slot < game.opponentsNames.size() ? game.opponentsNames[slot] : std::string());
        flow_.avatars.push_back(slot < game.opponentsAvatars.size() ? game.opponentsAvatars[slot] : Sprite{});
    }
}

// A refereed room names its seats itself ("sd", in seat order): those are the match's, with the names and
// pictures the matchmaking gave them (a seat it did not fill takes the default name).
void SeatPlan::TakeRefereeSeats() {
    IRealtimeClient* realtime = flow_.Realtime();
    if (realtime == nullptr || !realtime->InRoom()) {
        return;
    }
    const RoomProperties properties = realtime->RoomCustomProperties();
    const auto listed = properties.find(std::string(wire::RoomProperty::kSeatIds));
    const auto* text = listed == properties.end() ? nullptr : std::get_if<std::string>(&listed->second);
    if (text == nullptr || text->empty()) {
        return;
    }
    std::vector<std::string> ids;
    for (std::size_t start = 0;;) {
        const std::size_t end = text->find(';', start);
        ids.push_back(text->substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    if (!GameManager::Instance().watchingMatch &&
        std::find(ids.begin(), ids.end(), flow_.myId) == ids.end()) {
        Log::Error("The room's seats \"{}\" do not hold this player; the matchmaking's seats are kept",
                   *text);
        return;
    }
    std::vector<std::string> names;
    std::vector<Sprite> avatars;
    for (const std::string& id : ids) {
        const auto known = std::find(flow_.PlayersIDs.begin(), flow_.PlayersIDs.end(), id);
        const auto at = static_cast<std::size_t>(known - flow_.PlayersIDs.begin());
        names.push_back(known == flow_.PlayersIDs.end() ? std::string(kDefaultOpponentName)
                                                        : flow_.names[at]);
        avatars.push_back(known == flow_.PlayersIDs.end() ? Sprite{} : flow_.avatars[at]);
    }
    flow_.PlayersIDs = std::move(ids);
    flow_.names = std::move(names);
    flow_.avatars = std::move(avatars);
}

void SeatPlan::CreateSeats() {
    flow_.playerObjects.clear();
    for (std::size_t i = 0; i < flow_.PlayersIDs.size(); ++i) {
        // The other human seats of a pass-and-play match are players at this table, not backend accounts.
        const bool localHuman = flow_.PassAndPlay() && i > 0 && !PlayerObject::IsBotId(flow_.PlayersIDs[i]);
        flow_.playerObjects.push_back(
            localHuman
                ? std::make_shared<PlayerObject>(flow_.names[i], flow_.PlayersIDs[i], flow_.avatars[i],
                                                 PlayerObject::LocalHuman{})
                : std::make_shared<PlayerObject>(flow_.names[i], flow_.PlayersIDs[i], flow_.avatars[i]));
    }
}

// Every client sorts the same ids the same way, so seat indices and the turn order agree everywhere. Equal
// ids never swap.
void SeatPlan::SortSeats() {
    const std::size_t count = flow_.playerObjects.size();
    for (std::size_t pass = 0; pass < count; ++pass) {
        for (std::size_t i = 0; i + 1 < count; ++i) {
            if (flow_.playerObjects[i]->id.compare(flow_.playerObjects[i + 1]->id) > 0) {
                std::swap(flow_.playerObjects[i], flow_.playerObjects[i + 1]);
            }
        }
    }
}

void SeatPlan::PlaceSeats() {
    const int seats = static_cast<int>(flow_.playerObjects.size());
    if (seats == 0) {
        return;
    }
    GameGUIController::PerSlot<bool> taken{};
    flow_.ActivePlayers.clear();
    int placement = 0;
    int seat = flow_.myIndex;
    do {
        const int slot = SlotOf(seat, placement);
        if (slot < GameGUIController::kSlots) {
            taken[static_cast<std::size_t>(slot)] = true;
            flow_.ActivePlayers.push_back(flow_.Players[static_cast<std::size_t>(slot)]);
            PlaceSeat(seat, placement, slot);
        }
        ++placement;
        seat = (seat + 1) % seats;
    } while (seat != flow_.myIndex);
    for (std::size_t slot = 0; slot < taken.size(); ++slot) {
        if (!taken[slot]) {
            Show(flow_.Players[slot], false);
            Show(flow_.PlayersDices[slot], false);
            for (const auto& pawn : flow_.PlayersPawns[slot].objectsArray) {
                Show(pawn, false);
            }
        }
    }
}

// The slot of the seat placed `placement`-th. Three seats keep their places of the four-place board, turned
// so that the local player sits at slot 0: every client then sees the same distance between any two seats'
// start squares, so all boards agree on every capture; the place nobody takes stays empty.
int SeatPlan::SlotOf(int seat, int placement) const {
    const int seats = static_cast<int>(flow_.playerObjects.size());
    if (seats == 2 && flow_.SecondPlayerOnDiagonal) {
        return placement == 1 ? 2 : placement;
    }
    if (seats == 3) {
        return (seat - flow_.myIndex + GameGUIController::kSlots) % GameGUIController::kSlots;
    }
    return placement;
}

void SeatPlan::PlaceSeat(int seat, int placement, int slot) {
    PlayerObject& player = *flow_.playerObjects[static_cast<std::size_t>(seat)];
    const auto s = static_cast<std::size_t>(slot);
    player.timer = flow_.PlayersTimers[s];
    player.ChatBubble = flow_.PlayersChatBubbles[s];
    player.ChatBubbleText = flow_.PlayersChatBubblesText[s];
    player.ChatbubbleImage = flow_.PlayersChatBubblesImage[s];
    player.dice = flow_.PlayersDices[s];
    // In pass-and-play every human seat rolls its own dice on this device; a watcher rolls none.
    if (auto* dice = ComponentOf<GameDiceController>(player.dice);
        dice != nullptr && (flow_.PassAndPlay() || GameManager::Instance().watchingMatch)) {
        dice->isMyDice = flow_.IsLocalHuman(player);
    }
    player.homeLockObjects = flow_.HomeLockObjects[s];
    const auto& pawns = flow_.PlayersPawns[s].objectsArray;
    for (std::size_t i = 0; i < player.pawns.size(); ++i) {
        player.pawns[i] = i < pawns.size() ? pawns[i] : Handle<GameObject>();
        if (auto* pawn = ComponentOf<LudoPawnController>(player.pawns[i])) {
            pawn->setPlayerIndex(seat);
        }
    }
    if (seat != flow_.myIndex) {
        if (auto* button = ComponentOf<Button>(flow_.PlayersAvatarsButton[s])) {
            button->onClick.RemoveAllListeners();
            button->onClick.AddListener(
                BindTo(flow_, [id = player.id](GameGUIController& flow) { flow.ButtonClick(id); }));
        }
    }
    if (static_cast<std::size_t>(placement) < flow_.ActivePlayers.size()) {
        player.AvatarObject = flow_.ActivePlayers[static_cast<std::size_t>(placement)];
    }
    if (auto* panel = flow_.AvatarOf(player)) {
        panel->SetName(player.name);
        if (!player.avatar.empty()) {
            if (auto* picture = ComponentOf<Image>(panel->Avatar)) {
                picture->sprite = player.avatar;
            }
        }
    }
    if (seat == flow_.myIndex && flow_.playerObjects.size() == 2 && flow_.SecondPlayerOnDiagonal) {
        GameManager::Instance().myPlayerIndex = seat;
    }
}

}  // namespace tiravel
