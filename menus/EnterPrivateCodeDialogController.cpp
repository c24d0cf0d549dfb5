#include "menus/EnterPrivateCodeDialogController.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/GameManager.h"
#include "core/StaticStrings.h"
#include "menus/InitMenuScript.h"
#include "menus/Language.h"
#include "menus/MenuWindow.h"
#include "online/BackendManager.h"
#include "online/RoomData.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/UiHelpers.h"

namespace tiravel {
namespace {

// The realtime service's refusals of a join (docs/protocol.md).
constexpr int kRoomFull = 32765;
constexpr int kRoomClosed = 32764;

// Keeps ASCII digits and cuts the rest: "1234 56789x" becomes "12345678".
std::string DigitsOf(const std::string& text) {
    std::string digits;
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits),
                 [](char c) { return c >= '0' && c <= '9'; });
    return digits.substr(0, EnterPrivateCodeDialogController::kCodeLength);
}

}  // namespace

// The length alone would let "1234567a" through; its digits are only "1234567", so the comparison
// fails.
bool EnterPrivateCodeDialogController::IsRoomCode(const std::string& code) {
    return code.size() == kCodeLength && DigitsOf(code) == code;
}

void EnterPrivateCodeDialogController::Start() {
    if (!field && inputField) {
        field = inputField->GetComponent<InputField>();
    }
    if (!join && joinButton) {
        join = joinButton->GetComponent<Button>();
    }
    if (Button* button = join.Get()) {
        // A button found only here was still missing for any earlier OnEnable, so it is locked at
        // this point too.
        button->interactable = false;
    }
}

void EnterPrivateCodeDialogController::OnEnable() {
    if (InputField* code = field.Get()) {
        code->SetText("");
    }
    ui::Show(confirmationText, false);
    ui::Show(failedDialog, false);
    ui::Show(waiting, false);
    if (Button* button = join.Get()) {
        button->interactable = false;
    }
}

void EnterPrivateCodeDialogController::OnDestroy() {
    // The realtime client holds this dialog as a callback target, so it must be taken off before
    // the dialog is gone.
    StopWaiting();
}

void EnterPrivateCodeDialogController::onValueChanged() {
    InputField* code = field.Get();
    if (code == nullptr) {
        return;
    }
    // Only digits go into the field, at most eight of them.
    if (const std::string digits = DigitsOf(code->text()); digits != code->text()) {
        // Written only when the text differs: should this write report a change itself, the second
        // pass finds clean text and stops.
        code->SetText(digits);
    }
    const bool complete = IsRoomCode(code->text());
    ui::Show(confirmationText, !complete);
    ui::Show(failedDialog, false);
    if (Button* button = join.Get()) {
        button->interactable = complete && !joining_;
    }
}

void EnterPrivateCodeDialogController::JoinByRoomID() {
    const std::string code = field ? field->text() : std::string();
    if (!IsRoomCode(code) || joining_) {
        return;
    }
    GameManager& game = GameManager::Instance();
    IRealtimeClient* realtime = engine().services().realtime;
    BackendManager* backend = game.backendManager.Get();
    if (realtime == nullptr || !realtime->IsConnected() || backend == nullptr) {
        Fail("codeNoServer");
        return;
    }
    Log::Info("Joining private room {}", code);
    joining_ = true;
    listeningTo_ = realtime;
    realtime->AddCallbackTarget(*this);
    ui::Show(waiting, true);
    if (Button* button = join.Get()) {
        button->interactable = false;
    }
    // The matchmaking joins, so that it reads the room as it does for a challenge: it forgets an earlier
    // attempt's failure, seats the members already in the room and opens its screen.
    game.payoutCoins = 0;
    backend->JoinPrivateRoom(code);
}

void EnterPrivateCodeDialogController::OnJoinedRoom() {
    if (!joining_) {
        return;
    }
    IRealtimeClient* realtime = listeningTo_;
    StopWaiting();
    GameManager& game = GameManager::Instance();
    // The room decides the match: whoever joins plays its stake and its mode.
    const RoomSetup setup = ReadRoomSetup(realtime->RoomCustomProperties());
    if (!setup.privateStake || !setup.privateMode) {
        LeaveAndFail(*realtime, "codeBadRoom");
        return;
    }
    game.payoutCoins = *setup.privateStake;
    if (game.myPlayerData.GetCoins() < *setup.privateStake) {
        LeaveAndFail(*realtime, "codeTooPoor");
        InitMenuScript::ShowNotEnoughCoins();
        return;
    }
    game.mode = *setup.privateMode;
    Log::Info("Joined by id!");
    if (auto* window = gameObject().GetComponent<MenuWindow>()) {
        window->Close();
    }
}

void EnterPrivateCodeDialogController::LeaveAndFail(IRealtimeClient& realtime, const std::string& key) {
    // The matchmaking reads the same room first and, refusing it, has left it already and cleared JoinedByID.
    if (std::exchange(GameManager::Instance().JoinedByID, false)) {
        Log::Warn("Private room {} left again: {}", realtime.RoomName(), key);
        realtime.LeaveRoom();
    }
    Fail(key);
}

void EnterPrivateCodeDialogController::OnJoinRoomFailed(int code, const std::string& message) {
    if (!joining_) {
        return;
    }
    StopWaiting();
    GameManager::Instance().JoinedByID = false;
    Log::Info("Private room not joined: {} {}", code, message);
    // Codes other than the two named refusals are shown as a room that was not found.
    Fail(code == kRoomFull ? "codeFull" : code == kRoomClosed ? "codeClosed" : "codeNotFound");
}

void EnterPrivateCodeDialogController::Fail(const std::string& key) {
    if (Text* text = failedText.Get()) {
        text->text = Language::Tr(key);
    }
    // This hides failedDialog and unlocks the button for another try, so it has to run before the
    // dialog is shown.
    onValueChanged();
    ui::Show(failedDialog, true);
}

// With no join pending this only hides the waiting sign, so OnDestroy can call it in either state.
void EnterPrivateCodeDialogController::StopWaiting() {
    joining_ = false;
    if (listeningTo_ != nullptr) {
        listeningTo_->RemoveCallbackTarget(*this);
        listeningTo_ = nullptr;
    }
    ui::Show(waiting, false);
}

}  // namespace tiravel
