/*
 * Builds the question from the stake, shows or hides the window and hands the decision to
 * GameGUIController. With the player finished, Ask leaves at once without opening it; with no flow
 * it opens nothing, since Yes could not leave.
 */
#include "match/LeaveMatchDialog.h"

#include "core/GameManager.h"
#include "match/GameGUIController.h"
#include "platform/UiHelpers.h"

namespace tiravel {

std::string LeaveMatchDialog::Question(int stake) {
    std::string text = "Leave the match?";
    if (stake > 0) {
        text += " Your stake of " + std::to_string(stake) + " coins is lost.";
    }
    return text;
}

void LeaveMatchDialog::Ask() {
    if (!flow) {
        return;
    }
    if (flow->iFinished || flow->FinishWindowActive) {
        flow->LeaveGame(false);
        return;
    }
    if (question) {
        question->text = Question(GameManager::Instance().payoutCoins);
    }
    ui::Show(window, true);
}

void LeaveMatchDialog::Yes() {
    // Hidden before the flow is tested, so the window closes even with no match to leave.
    ui::Show(window, false);
    if (flow) {
        flow->LeaveGame(false);
    }
}

void LeaveMatchDialog::No() {
    ui::Show(window, false);
}

}  // namespace tiravel
