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

    // The question's two sentences, "{coins}" standing for the stake; the board scene installs the
    // player's language.
    struct Wording {
        std::string leave = "Leave the match?";
        std::string stakeLost = "Your stake of {coins} coins is lost.";
    };
    Wording wording;

    // "Leave the match? Your stake of 500 coins is lost.", without the stake sentence when nothing was
    // staked.
    static std::string Question(int stake, const Wording& wording);
    static std::string Question(int stake);

    void Ask();
    void Yes();
    void No();
    bool isOpen() const { return window && window->activeSelf(); }
};

}  // namespace tiravel
