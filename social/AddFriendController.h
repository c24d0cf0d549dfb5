#pragma once

#include <string>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Object.h"

namespace tiravel {

// The in-match menu's friend offer: add the opponent as a backend friend, or leave the match.
class AddFriendController : public Behaviour {
  public:
    static constexpr const char* kShowMenu = "ShowMenuAnimation";
    static constexpr const char* kHideMenu = "hideMenuAnimation";
    // The height of the in-match menu once the offer is gone.
    static constexpr float kMenuHeightWithoutOffer = 260;

    Handle<GameObject> menuObject;

    void showMenu();
    void hideMenu();
    void AddFriend();

    // The backend id of the first other player in the room, or empty.
    static std::string FirstOpponentId(Engine& engine);
    // The offer is gone: its button hidden, the menu shorter.
    static void HideOffer();

  private:
    void PlayOnMenu(const char* clip);
};

// When the board opens: hides the add-friend offer in an offline match and when the opponent already is
// a friend.
class CheckIfPlayerIsFriend : public Behaviour {
  public:
    Handle<GameObject> AddFriendButton;
    Handle<GameObject> mainObject;

  protected:
    void Start() override;
};

}  // namespace tiravel
