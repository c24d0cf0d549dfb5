#pragma once

#include <string>

#include "platform/Behaviour.h"
#include "platform/Button.h"
#include "platform/GameObject.h"
#include "platform/InputField.h"
#include "platform/Object.h"
#include "platform/Text.h"
#include "platform/services/RealtimeClient.h"

namespace tiravel {

// The dialog in which the player types the 8-digit code of a friend's private table. Private tables are
// not listed in the lobby, so the dialog joins the room by its code and then takes the stake and the mode
// the room carries: a room without a table stake or a mode, or a stake above the player's coins, is left
// again with a message.
class EnterPrivateCodeDialogController : public Behaviour, public IRealtimeCallbacks {
  public:
    static constexpr std::size_t kCodeLength = 8;

    Handle<GameObject> inputField;
    Handle<InputField> field;
    Handle<GameObject> confirmationText;
    Handle<GameObject> joinButton;
    Handle<Button> join;
    Handle<GameObject> failedDialog;
    // The text of failedDialog, which says what went wrong.
    Handle<Text> failedText;
    // Shown while the service answers.
    Handle<GameObject> waiting;

    void onValueChanged();
    void JoinByRoomID();

    // Whether `code` is a room code: exactly eight decimal digits.
    static bool IsRoomCode(const std::string& code);

    void OnJoinedRoom() override;
    void OnJoinRoomFailed(int code, const std::string& message) override;

  protected:
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

  private:
    void LeaveAndFail(IRealtimeClient& realtime, const std::string& key);
    void Fail(const std::string& key);
    void StopWaiting();
    bool joining_ = false;
    IRealtimeClient* listeningTo_ = nullptr;
};

}  // namespace tiravel
