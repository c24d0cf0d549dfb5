#pragma once

#include <string>
#include <vector>

#include "platform/ArtNames.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/Object.h"
#include "platform/Text.h"

namespace tiravel {

class StaticGameVariablesController;

// One avatar button of the profile's grid: the picture and the frame that shows it is chosen.
class ProfilePictureController : public Behaviour {
  public:
    Handle<Image> picture;
    Handle<Image> frame;
};

// The profile screen: a grid of the built-in avatars (and the social picture when known) and the name;
// Save writes both to the player's record and shows them on the menu.
class EditProfileController : public Behaviour {
  public:
    static constexpr Color kChosenFrame = art::kConfirm;
    static constexpr Color kFrame = Color::White();

    Handle<InputField> changeName;
    Handle<GameObject> gridView;
    Handle<GameObject> buttonTemplate;
    std::string avatarIndex = "0";
    Handle<Text> PlayerNameMain;
    Handle<Image> PlayerAvatarMain;
    StaticGameVariablesController* staticController = nullptr;
    std::vector<Handle<Image>> buttons;
    // Says why a name was not saved.
    Handle<GameObject> nameRefused;

    void ClickButton(const std::string& index, Image& border);
    void Save();

  protected:
    void OnEnable() override;

  private:
    void BuildGrid();
    void AddAvatarButton(const Sprite& sprite, const std::string& index);

    // The avatar index of each button, in the order of `buttons`.
    std::vector<std::string> buttonIndices_;
};

}  // namespace tiravel
