/*
 * Shows a friend request to the player and, on acceptance, asks the backend to add the sender.
 * showInvitationDialog stores the request in the object's fields, and accept takes no arguments,
 * so it relies on that call having come first. Awake registers the object with GameManager, and
 * the dialog appears and leaves through named animator clips.
 */
#include "online/InvitationListener2.h"

#include "core/GameManager.h"
#include "platform/BoundCallback.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/UiHelpers.h"
#include "platform/services/GameBackend.h"

namespace tiravel {

using ui::Show;

void InvitationListener2::Awake() {
    GameManager::Instance().invitationDialog = &gameObject();
    animator = gameObject().GetComponent<Animator>();
}

void InvitationListener2::showInvitationDialog(const std::string& name, const std::string& id,
                                               const std::string& room) {
    // accept sends this value to the backend, while id goes into the label, so swapping the two
    // would add a friend by display name.
    friendID = name;
    Show(rejectButton, true);
    Show(acceptButton, true);
    senderID = id;
    roomName = room;
    type = "invited";
    if (text) {
        if (auto* label = text->GetComponent<Text>()) {
            label->text = id + " want to add you to Friends";
        }
    }
    if (animator) {
        animator->Play("AddFriendAnimation");
    }
}

void InvitationListener2::accept() {
    if (animator) {
        animator->Play("InvitationDialogHide");
    }
    // The hide animation has already been requested here, so the dialog closes even when no
    // backend is connected and nothing is sent.
    IGameBackend* backend = engine().services().backend;
    if (backend == nullptr) {
        Log::Info("Error adding friend: no backend is connected");
        return;
    }
    backend->AddFriend(friendID,
                       BindTo(*this,
                              [](InvitationListener2& dialog) {
                                  Show(dialog.addedFriendWindow, true);
                                  Log::Info("Added friend successfully");
                              }),
                       BindTo(*this, [](InvitationListener2& dialog, const BackendError& error) {
                           Show(dialog.addedFriendWindow, true);
                           Log::Info("Error adding friend: {}", error.errorName);
                       }));
}

void InvitationListener2::hideDialog(const std::string& /*answer*/) {
    if (animator) {
        animator->Play("InvitationDialogHide");
    }
}

}  // namespace tiravel
