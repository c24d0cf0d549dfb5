#pragma once

#include <string>

#include "platform/Animator.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Text.h"
#include "platform/services/RealtimeClient.h"

namespace tiravel {

// The menu's challenge dialog: a friend invites the player to his private room. Accepting joins that room
// (leaving the one the player waits in first); the stake played is the room's own, read when it is entered.
// Declining changes nothing.
class InvitationListener : public Behaviour, public IRealtimeCallbacks {
  public:
    Handle<Animator> animator;
    Handle<Text> text;
    Handle<Text> payoutCoinsText;
    Handle<GameObject> okButton;
    Handle<GameObject> rejectButton;
    Handle<GameObject> acceptButton;
    // The challenge's stake as text (shown only), and the room to join.
    std::string senderID;
    std::string roomName;
    // The backend id of the friend who sent the challenge, told when it is declined.
    std::string senderPlayerId;
    std::string type;
    bool leftRoom = false;
    bool Joined = false;

    void showInvitationDialog(int type, const std::string& name, const std::string& id,
                              const std::string& room, int tableNumber);
    // "accepted" accepts; any other answer declines.
    void hideDialog(const std::string& answer);
    void JoinRoom(const std::string& answer);
    // Whether the dialog waits for an answer.
    bool Shown() const { return shown_; }
    // The challenge's room is gone: the dialog closes unanswered.
    void Expire();

    void OnConnectedToMaster() override;
    static constexpr const char* kAccepted = "accepted";

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

  private:
    void Play(const char* animation);
    // Whether the player's coins cover the challenge's stake; shows the not-enough-coins dialog if not.
    bool CanPayTheStake() const;

    std::string answer_;
    bool shown_ = false;
    IRealtimeClient* listened_ = nullptr;
};

}  // namespace tiravel
