/*
 * Lets the player pick an avatar and a name, holding the pick in avatarIndex until Save. Opening
 * reloads the record's values and marks the matching button; a click changes only the pick and the
 * frame colours. Save checks name and avatar together, then updates the record, the game's copies
 * and the menu's labels before closing the window.
 */
#include "menus/EditProfileController.h"

#include <optional>

#include "core/GameManager.h"
#include "core/StaticGameVariablesController.h"
#include "menus/MenuWindow.h"
#include "menus/PlayerNames.h"
#include "platform/Button.h"
#include "platform/Engine.h"

namespace tiravel {
void EditProfileController::OnEnable() {
    GameManager& game = GameManager::Instance();
    avatarIndex = game.myPlayerData.GetAvatarIndex();
    staticController = StaticGameVariablesController::Find(engine());
    if (InputField* field = changeName.Get()) {
        field->SetText(game.nameMy);
    }
    if (GameObject* refused = nameRefused.Get()) {
        refused->SetActive(false);
    }
    // Comes last, because the grid reads both avatarIndex and staticController.
    BuildGrid();
}

// The grid is made once per screen; every opening marks the avatar the record holds.
void EditProfileController::BuildGrid() {
    if (!gridView || !buttonTemplate) {
        return;
    }
    if (buttons.empty()) {
        const GameManager& game = GameManager::Instance();
        if (!game.facebookAvatar.empty()) {
            AddAvatarButton(game.facebookAvatar, "fb");
        }
        if (staticController != nullptr) {
            for (std::size_t i = 0; i < staticController->avatars.size(); ++i) {
                AddAvatarButton(staticController->avatars[i], std::to_string(i));
            }
        }
    }
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (Image* frame = buttons[i].Get()) {
            // Matched by index text, not by slot: with a social picture in slot 0, built-in avatar
            // "0" sits in slot 1.
            frame->color = buttonIndices_[i] == avatarIndex ? kChosenFrame : kFrame;
        }
    }
}

// Makes one button from the template's transform: a frame, a smaller picture inside it, and a
// click that reports the avatar's index.
void EditProfileController::AddAvatarButton(const Sprite& sprite, const std::string& index) {
    GameObject& button = engine().CreateObject("Avatar " + index, gridView.Get());
    button.transform() = buttonTemplate->transform();
    // The grid places its buttons in rows of the template's size.
    const std::size_t slot = buttons.size();
    constexpr std::size_t kPerRow = 4;
    const Vec2 size = buttonTemplate->transform().sizeDelta;
    const float gap = 24;
    // Four tiles and three gaps: tiles 100 wide give 4 * 100 + 3 * 24 = 472, so the first centre
    // is at x = -236 + 50 = -186. Slot 5 is column 1 of row 1, at x = -186 + 124 = -62.
    const float rowWidth = static_cast<float>(kPerRow) * size.x + (kPerRow - 1) * gap;
    button.transform().anchoredPosition = {
        -rowWidth / 2 + size.x / 2 + static_cast<float>(slot % kPerRow) * (size.x + gap),
        -gridView->transform().sizeDelta.y / 2 + size.y / 2 +
            static_cast<float>(slot / kPerRow) * (size.y + gap)};
    auto& frame = button.AddComponent<Image>();
    frame.sprite = Sprite{"circle", nullptr};
    GameObject& pictureObject = button.CreateChild("Picture");
    pictureObject.transform().sizeDelta = size * 0.86f;
    auto& picture = pictureObject.AddComponent<Image>();
    picture.sprite = sprite;
    // The picture lies over the button's middle, so it takes no hits itself and leaves them to the
    // button.
    picture.raycastTarget = false;
    auto& controller = button.AddComponent<ProfilePictureController>();
    controller.picture = &picture;
    controller.frame = &frame;
    button.AddComponent<Button>().onClick.AddListener([this, index, &frame] { ClickButton(index, frame); });
    // Both lists grow together, so that one position names the same button in each.
    buttons.emplace_back(&frame);
    buttonIndices_.push_back(index);
}

// Clears all the frames before colouring the clicked one, which is itself in the list and would
// otherwise be cleared again.
void EditProfileController::ClickButton(const std::string& index, Image& border) {
    avatarIndex = index;
    for (const Handle<Image>& frame : buttons) {
        if (Image* image = frame.Get()) {
            image->color = kFrame;
        }
    }
    border.color = kChosenFrame;
}

void EditProfileController::Save() {
    GameManager& game = GameManager::Instance();
    // The cleaned name is the one checked, stored and shown, so text that cleans down to nothing
    // is refused below.
    const std::string name = PlayerNames::Clean(changeName ? changeName->text() : std::string());
    std::optional<Sprite> avatar;
    if (avatarIndex == "fb" && !game.facebookAvatar.empty()) {
        avatar = game.facebookAvatar;
    } else if (staticController != nullptr) {
        if (const auto index =
                MyPlayerData::ParseBuiltInAvatarIndex(avatarIndex, staticController->avatars.size())) {
            avatar = staticController->avatars[*index];
        }
    }
    // Both checks come before the first write: a refusal leaves the record and the menu as they
    // were and the window open. An avatar without a picture is refused with the same notice.
    if (name.empty() || !avatar) {
        if (GameObject* refused = nameRefused.Get()) {
            refused->SetActive(true);
        }
        return;
    }
    game.myPlayerData.UpdateUserData({{std::string(MyPlayerData::AvatarIndexKey), avatarIndex},
                                      {std::string(MyPlayerData::PlayerName), name}});
    game.nameMy = name;
    game.avatarMy = *avatar;
    if (Text* label = PlayerNameMain.Get()) {
        label->text = name;
    }
    if (Image* image = PlayerAvatarMain.Get()) {
        image->sprite = *avatar;
    }
    if (auto* window = gameObject().GetComponent<MenuWindow>()) {
        window->Close();
    }
}

}  // namespace tiravel
