#pragma once

#include <functional>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Object.h"

namespace tiravel {

class GameGUIController;
class LeaveMatchDialog;

// The back key of the match screen: it closes the top-most open panel, and with none open asks whether to
// leave the match; on the results window it goes back to the menu, as the window's own button does.
class MatchBackKey : public Behaviour {
  public:
    // A panel the back key closes: shown while `panel` is active, closed by `close`.
    struct Panel {
        Handle<GameObject> panel;
        std::function<void()> close;
    };

    // In drawing order: a later panel lies above an earlier one and is closed first.
    std::vector<Panel> panels;
    Handle<LeaveMatchDialog> leaveDialog;
    Handle<GameGUIController> flow;

    // What one press of the back key does.
    void Back();

  protected:
    void Update() override;
    // It only answers the key, which arrives in a frame of its own: a headless driver may pass the frames
    // between in one step.
    bool NeedsEveryFrame() const override { return false; }

  private:
    bool CloseTopPanel();
};

}  // namespace tiravel
