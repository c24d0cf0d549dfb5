#pragma once

#include <string>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Text.h"

namespace tiravel {

class GameGUIController;

// Asks before a player leaves a running match, since leaving loses the stake: the LEAVE button and the back
// key open it, "Yes" leaves, "No" keeps the match. A player who has already finished loses nothing and is
// not asked.
class LeaveMatchDialog : public Behaviour {
  public:
    Handle<GameObject> window;
    Handle<Text> question;
    Handle<GameGUIController> flow;

    // "Leave the match? Your stake of 500 coins is lost.", without the stake sentence when nothing was
    // staked.
    static std::string Question(int stake);

    void Ask();
    void Yes();
    void No();
    bool isOpen() const { return window && window->activeSelf(); }
};

}  // namespace tiravel
