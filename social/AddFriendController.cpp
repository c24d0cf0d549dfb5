/*
 * Runs the friend offer in the in-match menu. When the board opens, CheckIfPlayerIsFriend records
 * the menu and the button in GameManager, then withdraws the offer if the match is offline or the
 * backend lists the opponent as a friend. AddFriend sends the request and withdraws the offer once
 * the backend confirms it. Both find the opponent through FirstOpponentId and share HideOffer,
 * which works on the recorded objects.
 */
#include "social/AddFriendController.h"

#include <algorithm>

#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "online/BackendManager.h"
#include "platform/Animator.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/services/GameBackend.h"
#include "platform/services/RealtimeClient.h"

namespace tiravel {

std::string AddFriendController::FirstOpponentId(Engine& engine) {
    IRealtimeClient* realtime = engine.services().realtime;
    if (realtime == nullptr || !realtime->InRoom()) {
        return {};
    }
    for (const RealtimePlayer& player : realtime->PlayerList()) {
        // A room player's `name` is compared with the player's own backend id, so it is the id
        // that is returned here, not a name to display.
        if (player.name != BackendManager::BackendId) {
            return player.name;
        }
    }
    return {};
}

void AddFriendController::HideOffer() {
    GameManager& game = GameManager::Instance();
    if (GameObject* button = game.friendButtonMenu.Get()) {
        button->SetActive(false);
    }
    if (GameObject* menu = game.smallMenu.Get()) {
        // Sets a fixed height instead of subtracting from the current one, so hiding the offer
        // twice gives the same menu.
        menu->transform().sizeDelta.y = kMenuHeightWithoutOffer;
    }
}

void AddFriendController::PlayOnMenu(const char* clip) {
    if (GameObject* menu = menuObject.Get()) {
        if (auto* animator = menu->GetComponent<Animator>()) {
            animator->Play(clip);
        }
    }
}

void AddFriendController::showMenu() {
    PlayOnMenu(kShowMenu);
}

void AddFriendController::hideMenu() {
    PlayOnMenu(kHideMenu);
}

void AddFriendController::AddFriend() {
    PlayOnMenu(kHideMenu);
    if (GameManager::Instance().offlineMode) {
        return;
    }
    IRealtimeClient* realtime = engine().services().realtime;
    IGameBackend* backend = engine().services().backend;
    const std::string opponent = FirstOpponentId(engine());
    if (realtime == nullptr || backend == nullptr || opponent.empty()) {
        return;
    }
    // Sent at once, without waiting for the backend's answer below.
    realtime->RaiseEvent(kFriendAddedCode, EventContent{std::int32_t{1}});
    // The callbacks capture nothing, and HideOffer is static and looks its objects up when it
    // runs, so an answer does not depend on this controller still existing.
    backend->AddFriend(
        opponent,
        [] {
            Log::Info("Added friend successfully");
            HideOffer();
        },
        [](const BackendError& error) { Log::Warn("Error adding friend: {}", error.errorName); });
}

void CheckIfPlayerIsFriend::Start() {
    GameManager& game = GameManager::Instance();
    // Both handles must be stored before HideOffer is called, as it reads them from GameManager.
    game.smallMenu = mainObject;
    game.friendButtonMenu = AddFriendButton;
    if (game.offlineMode) {
        AddFriendController::HideOffer();
        return;
    }
    IGameBackend* backend = engine().services().backend;
    const std::string opponent = AddFriendController::FirstOpponentId(engine());
    if (backend == nullptr || opponent.empty()) {
        return;
    }
    // The offer stays up until the answer comes, and also when the request fails. `opponent` is
    // captured by value because Start has returned by then.
    backend->GetFriendsList(
        true,
        [opponent](const std::vector<FriendInfo>& friends) {
            if (std::ranges::any_of(friends,
                                    [&](const FriendInfo& info) { return info.playerId == opponent; })) {
                Log::Info("Already friends");
                AddFriendController::HideOffer();
            }
        },
        [](const BackendError& error) { Log::Warn("Backend error: {}", error.message); });
}

}  // namespace tiravel
