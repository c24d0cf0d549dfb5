/*
 * Chooses the window's buttons by whether index 0, the local player, is shown, and logs the win
 * counts.
 */
#include "match/PlayerInfoController.h"

#include "platform/Log.h"

namespace tiravel {

void PlayerInfoController::ShowButtonsFor(int shownIndex) {
    const bool me = shownIndex == 0;
    if (addFriendButton) {
        addFriendButton->SetActive(!me);
    }
    if (editProfileButton) {
        editProfileButton->SetActive(me);
    }
}

// Called by the base FillData only when a record is there.
void PlayerInfoController::LogCounts(int wins, int games) const {
    Log::Info("WON: {}", wins);
    Log::Info("played: {}", games);
}

}  // namespace tiravel
