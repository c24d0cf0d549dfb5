/*
 * Shows a challenge to a private room and carries out the player's answer. hideDialog closes the
 * dialog, then either declines through BackendManager or goes on to JoinRoom. A player who already
 * waits in a room has to leave it first, so the join pauses there and OnConnectedToMaster resumes
 * it from answer_, leftRoom, Joined and the stored challenge. showInvitationDialog does not fill
 * senderPlayerId, so its caller has to set it for a decline to name the sender.
 */
#include "online/InvitationListener.h"

#include "core/GameManager.h"
#include "core/StaticStrings.h"
#include "online/AccountScreens.h"
#include "online/BackendManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/TextFields.h"

namespace tiravel {

void InvitationListener::Awake() {
    if (IRealtimeClient* realtime = engine().services().realtime) {
        listened_ = realtime;
        realtime->AddCallbackTarget(*this);
    }
}

void InvitationListener::OnEnable() {
    GameManager::Instance().invitationDialog = &gameObject();
    if (!animator) {
        animator = gameObject().GetComponent<Animator>();
    }
}

void InvitationListener::OnDestroy() {
    // The client is touched only while the engine still offers the one Awake registered with;
    // otherwise listened_ could point to one that is gone.
    if (listened_ != nullptr && engine().services().realtime == listened_) {
        listened_->RemoveCallbackTarget(*this);
    }
}

void InvitationListener::Play(const char* animation) {
    if (Animator* player = animator.Get()) {
        player->Play(animation);
    }
}

void InvitationListener::showInvitationDialog(int /*type*/, const std::string& name, const std::string& id,
                                              const std::string& room, int /*tableNumber*/) {
    if (engine().settings().GetInt(StaticStrings::PrivateRoomKey, 0) != 0) {
        Log::Info("Invitations OFF");
        return;
    }
    // Both flags are cleared together: with Joined false and an old leftRoom still true, the next
    // reconnection could join before the player has answered.
    leftRoom = false;
    Joined = false;
    if (Text* stake = payoutCoinsText.Get()) {
        stake->text = id;
    }
    if (GameObject* reject = rejectButton.Get()) {
        reject->SetActive(true);
    }
    if (GameObject* accept = acceptButton.Get()) {
        accept->SetActive(true);
    }
    if (GameObject* ok = okButton.Get()) {
        ok->SetActive(false);
    }
    senderID = id;
    roomName = room;
    type = "invited";
    if (Text* message = text.Get()) {
        message->text = name + " invite you to private room.";
    }
    shown_ = true;
    Play("InvitationDialogShow");
}

// Only an accepted challenge touches the match set-up or the room the player waits in.
void InvitationListener::hideDialog(const std::string& answer) {
    answer_ = answer;
    shown_ = false;
    Play("InvitationDialogHide");
    GameManager& game = GameManager::Instance();
    if (answer != kAccepted) {
        if (BackendManager* backend = game.backendManager.Get()) {
            backend->DeclineChallenge(senderPlayerId, roomName);
        }
        return;
    }
    // Checked before the room the player waits in is left for it.
    if (!CanPayTheStake()) {
        return;
    }
    game.type = MyGameType::Private;
    game.JoinedByID = true;
    IRealtimeClient* realtime = engine().services().realtime;
    if (realtime != nullptr && realtime->InRoom()) {
        // Set before leaving, because the join goes on in OnConnectedToMaster, which checks this
        // flag.
        leftRoom = true;
        realtime->LeaveRoom();
        return;
    }
    JoinRoom(answer);
}

void InvitationListener::Expire() {
    // An empty answer also stops a join that still waits for the reconnection, as JoinRoom returns
    // on anything but kAccepted.
    answer_.clear();
    shown_ = false;
    Play("InvitationDialogHide");
}

bool InvitationListener::CanPayTheStake() const {
    // Text that is not a number counts as unaffordable. A stake of "500" passes with exactly 500
    // coins and fails with 499.
    const auto stake = ParseNumber<int>(senderID);
    if (stake && GameManager::Instance().myPlayerData.GetCoins() >= *stake) {
        return true;
    }
    Log::Info("Not enough coins for the challenge's stake of {}", senderID);
    if (IMenuScreen* menu = GameManager::Instance().menuScreen.Get()) {
        menu->TellNotEnoughCoins();
    }
    return false;
}

void InvitationListener::OnConnectedToMaster() {
    // A connection can also come about without a challenge; leftRoom picks out the one that
    // follows an accepted challenge, and Joined lets it through once.
    if (!Joined && leftRoom) {
        Joined = true;
        JoinRoom(answer_);
    }
}

void InvitationListener::JoinRoom(const std::string& answer) {
    if (answer != kAccepted) {
        return;
    }
    GameManager& game = GameManager::Instance();
    BackendManager* backend = game.backendManager.Get();
    if (backend == nullptr) {
        return;
    }
    // The coins may have changed between the answer and the reconnection, so they are checked
    // again just before joining.
    if (!CanPayTheStake()) {
        return;
    }
    // OnLeftRoom cleared the set-up: this is still an accepted challenge.
    game.type = MyGameType::Private;
    game.JoinedByID = true;
    backend->JoinPrivateRoom(roomName, true);
    BackendManager::OpenMatchmakingScreen();
    Log::Info("Joined by id!");
}

}  // namespace tiravel
