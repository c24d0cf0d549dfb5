/*
 * Words the question asked before leaving a match and acts on the answer; a confirmed leave and
 * one that needs no question both end in the flow's LeaveGame(false).
 */
#include "match/LeaveMatchDialog.h"

#include <string_view>

#include "core/GameManager.h"
#include "match/GameGUIController.h"
#include "platform/UiHelpers.h"

namespace tiravel {

std::string LeaveMatchDialog::Question(int stake, const Wording& wording) {
    std::string text = wording.leave;
    if (stake > 0) {
        std::string stakeLost = wording.stakeLost;
        constexpr std::string_view kCoins = "{coins}";
        // Only the first "{coins}" is replaced, so a stake of 500 gives "Your stake of 500 coins
        // is lost."; wording without the mark is kept as it stands.
        if (const auto at = stakeLost.find(kCoins); at != std::string::npos) {
            stakeLost.replace(at, kCoins.size(), std::to_string(stake));
        }
        text += " " + stakeLost;
    }
    return text;
}

std::string LeaveMatchDialog::Question(int stake) {
    return Question(stake, Wording{});
}

void LeaveMatchDialog::Ask() {
    if (!flow) {
        return;
    }
    // Nothing is at stake for a player who has finished, or for a watcher.
    if (flow->iFinished || flow->FinishWindowActive || GameManager::Instance().watchingMatch) {
        flow->LeaveGame(false);
        return;
    }
    if (question) {
        question->text = Question(GameManager::Instance().payoutCoins, wording);
    }
    ui::Show(window, true);
}

void LeaveMatchDialog::Yes() {
    // The window closes first, and does so even when no flow is set.
    ui::Show(window, false);
    if (flow) {
        flow->LeaveGame(false);
    }
}

void LeaveMatchDialog::No() {
    ui::Show(window, false);
}

}  // namespace tiravel
