/*
 * Turns one press of the back key into at most one action, tried in a fixed order: leave from the
 * results, answer No to the open question, close a panel, or ask the question.
 */
#include "match/MatchBackKey.h"

#include "match/GameGUIController.h"
#include "match/LeaveMatchDialog.h"
#include "platform/Engine.h"

namespace tiravel {

void MatchBackKey::Update() {
    if (engine().input().GetKeyDown(Key::Back)) {
        Back();
    }
}

void MatchBackKey::Back() {
    if (flow && flow->FinishWindowActive) {
        flow->LeaveGame(true);
        return;
    }
    // The question lies above everything else.
    if (leaveDialog && leaveDialog->isOpen()) {
        leaveDialog->No();
        return;
    }
    if (!CloseTopPanel() && leaveDialog) {
        leaveDialog->Ask();
    }
}

bool MatchBackKey::CloseTopPanel() {
    for (auto panel = panels.rbegin(); panel != panels.rend(); ++panel) {
        // A panel under a hidden parent is skipped too, so the press goes to one that can be seen.
        if (panel->panel && panel->panel->activeInHierarchy()) {
            panel->close();
            return true;
        }
    }
    return false;
}

}  // namespace tiravel
