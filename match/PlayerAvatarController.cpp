/*
 * Changes the look of one seat's panel when its player leaves, loses the connection or takes a
 * place, testing each part before use so that a missing one is passed over.
 */
#include "match/PlayerAvatarController.h"

#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Text.h"

namespace tiravel {

void PlayerAvatarController::PlayerLeftRoom() {
    if (finished) {
        return;
    }
    if (PlayerLeftRoomAudio) {
        PlayerLeftRoomAudio->Play();
    }
    // Cleared for good here, so a later ShowAway(true) cannot bring the away marker back.
    Active = false;
    ShowAway(false);
    SetName("");
    if (MainObject) {
        MainObject->transform().localScale = {0.8f, 0.8f};
    }
    if (leftRoomObject) {
        leftRoomObject->SetActive(true);
    }
}

void PlayerAvatarController::ShowAway(bool away) {
    if (awayObject) {
        awayObject->SetActive(away && Active);
    }
}

void PlayerAvatarController::setPositionSprite(int index) {
    if (!Position) {
        return;
    }
    Position->SetActive(true);
    // Places count from 1: place 3 takes entry 2. Place 0 would wrap to a huge entry, and the test
    // below refuses it.
    const auto entry = static_cast<std::size_t>(index - 1);
    if (index < 1 || entry >= PositionSprites.size()) {
        Log::Warn("No badge picture for place {}", index);
        return;
    }
    if (auto* image = Position->GetComponent<Image>()) {
        image->sprite = PositionSprites[entry];
    }
}

void PlayerAvatarController::SetName(const std::string& text) {
    if (Name) {
        if (auto* label = Name->GetComponent<Text>()) {
            label->text = text;
        }
    }
}

}  // namespace tiravel
