#include "menus/EnterPrivateCodeDialogController.h"

#include <algorithm>

#include "core/GameManager.h"
#include "core/StaticStrings.h"
#include "menus/GameConfigrationController.h"
#include "menus/InitMenuScript.h"
#include "menus/Language.h"
#include "menus/MenuWindow.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace tiravel {
namespace {

// The realtime service's refusals of a join (docs/protocol.md).
constexpr int kRoomFull = 32765;
constexpr int kRoomClosed = 32764;

void SetShown(const Handle<GameObject>& object, bool shown) {
    if (GameObject* target = object.Get()) {
        target->SetActive(shown);
    }
}

std::string DigitsOf(const std::string& text) {
    std::string digits;
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits),
                 [](char c) { return c >= '0' && c <= '9'; });
    return digits.substr(0, EnterPrivateCodeDialogController::kCodeLength);
}

}  // namespace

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
        button->interactable = false;
    }
}

void EnterPrivateCodeDialogController::OnEnable() {
    if (InputField* code = field.Get()) {
        code->SetText("");
    }
    SetShown(confirmationText, false);
    SetShown(failedDialog, false);
    SetShown(waiting, false);
    if (Button* button = join.Get()) {
        button->interactable = false;
    }
}

void EnterPrivateCodeDialogController::OnDestroy() {
    StopWaiting();
}

void EnterPrivateCodeDialogController::onValueChanged() {
    InputField* code = field.Get();
    if (code == nullptr) {
        return;
    }
    // Only digits go into the field, at most eight of them.
    if (const std::string digits = DigitsOf(code->text()); digits != code->text()) {
        code->SetText(digits);
    }
    const bool complete = IsRoomCode(code->text());
    SetShown(confirmationText, !complete);
    SetShown(failedDialog, false);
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
    game.JoinedByID = true;
    game.payoutCoins = 0;
    IRealtimeClient* realtime = engine().services().realtime;
    if (realtime == nullptr || !realtime->IsConnected()) {
        game.JoinedByID = false;
        Fail("codeNoServer");
        return;
    }
    Log::Info("Joining private room {}", code);
    joining_ = true;
    listeningTo_ = realtime;
    realtime->AddCallbackTarget(*this);
    SetShown(waiting, true);
    if (Button* button = join.Get()) {
        button->interactable = false;
    }
    realtime->JoinRoom(code);
}

void EnterPrivateCodeDialogController::OnJoinedRoom() {
    if (!joining_) {
        return;
    }
    IRealtimeClient* realtime = listeningTo_;
    StopWaiting();
    GameManager& game = GameManager::Instance();
    const RoomProperties properties = realtime->RoomCustomProperties();
    const auto stakeProperty = properties.find("pc");
    const std::int32_t* stake =
        stakeProperty == properties.end() ? nullptr : std::get_if<std::int32_t>(&stakeProperty->second);
    const bool tableStake = stake != nullptr && std::ranges::find(StaticStrings::bidValues, *stake) !=
                                                    StaticStrings::bidValues.end();
    if (!tableStake) {
        Log::Warn("Private room {} has no table stake; left again", realtime->RoomName());
        realtime->LeaveRoom();
        game.JoinedByID = false;
        Fail("codeBadStake");
        return;
    }
    game.payoutCoins = *stake;
    if (game.myPlayerData.GetCoins() < *stake) {
        realtime->LeaveRoom();
        game.JoinedByID = false;
        Fail("codeTooPoor");
        InitMenuScript::ShowNotEnoughCoins();
        return;
    }
    game.type = MyGameType::Private;
    if (GameObject* screen = GameConfiguration.Get()) {
        if (auto* configuration = screen->GetComponent<GameConfigrationController>()) {
            configuration->startGame();
        }
    }
    if (auto* window = gameObject().GetComponent<MenuWindow>()) {
        window->Close();
    }
}

void EnterPrivateCodeDialogController::OnJoinRoomFailed(int code, const std::string& message) {
    if (!joining_) {
        return;
    }
    StopWaiting();
    GameManager::Instance().JoinedByID = false;
    Log::Info("Private room not joined: {} {}", code, message);
    Fail(code == kRoomFull ? "codeFull" : code == kRoomClosed ? "codeClosed" : "codeNotFound");
}

void EnterPrivateCodeDialogController::Fail(const std::string& key) {
    if (Text* text = failedText.Get()) {
        text->text = Language::Tr(key);
    }
    onValueChanged();
    SetShown(failedDialog, true);
}

void EnterPrivateCodeDialogController::StopWaiting() {
    joining_ = false;
    if (listeningTo_ != nullptr) {
        listeningTo_->RemoveCallbackTarget(*this);
        listeningTo_ = nullptr;
    }
    SetShown(waiting, false);
}

}  // namespace tiravel
