#pragma once

#include <string>

#include "platform/Animator.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"

namespace tiravel {

// The match screen's friend-request dialog: an opponent asked to become friends; accepting adds them on
// the backend.
class InvitationListener2 : public Behaviour {
  public:
    Handle<Animator> animator;
    Handle<GameObject> text;
    std::string senderID;
    std::string roomName;
    std::string type;
    Handle<GameObject> okButton;
    Handle<GameObject> rejectButton;
    Handle<GameObject> acceptButton;
    // Shown once the request is answered.
    Handle<GameObject> addedFriendWindow;
    // The backend id of the player who asked.
    std::string friendID;

    // `name` is the requester's backend id, `id` the requester's display name.
    void showInvitationDialog(const std::string& name, const std::string& id, const std::string& room);
    void accept();
    void hideDialog(const std::string& answer);

  protected:
    void Awake() override;
};

}  // namespace tiravel
