/*
 * Fills the results rows from two seat lists, finished seats first, and hides the prizes and place
 * numbers that do not apply. The two early-end notices set flags that share one label. The
 * stalemate flag also changes how the rows are drawn, so ShowStalemate has to run before
 * showWindow. Awake hides the rows, and each seat listed turns its own back on.
 */
#include "match/GameFinishWindowController.h"

#include "core/GameManager.h"
#include "core/StaticStrings.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/UiHelpers.h"

namespace tiravel {

namespace {

using ui::At;
using ui::SetLabel;
using ui::Show;

bool IsLocalPlayer(const PlayerObject& seat) {
    const GameManager& game = GameManager::Instance();
    // A negative index turns into a huge size_t here, so the bound check below rejects it too.
    const auto mine = static_cast<std::size_t>(game.myPlayerIndex);
    return mine < game.playerObjects.size() && game.playerObjects[mine]->id == seat.id;
}

}  // namespace

void GameFinishWindowController::Awake() {
    for (std::size_t row = 0; row < AvatarsMain.size(); ++row) {
        Show(At(AvatarsMain, row), false);
    }
}

void GameFinishWindowController::showWindow(const std::vector<std::shared_ptr<PlayerObject>>& finished,
                                            const std::vector<std::shared_ptr<PlayerObject>>& others,
                                            int first, int second) {
    if (second == 0) {
        Show(At(PrizeMainObjects, 1), false);
    }
    SetLabel(At(prizeText, 0), std::to_string(first));
    SetLabel(At(prizeText, 1), std::to_string(second));
    Show(socialShareButton, engine().settings().GetString(SettingsKeys::LoggedType) == "Facebook");
    if (Window) {
        Window->SetActive(true);
    }
    std::string order;
    for (std::size_t r = 0; r < finished.size(); ++r) {
        ShowRow(r, *finished[r]);
        order += (order.empty() ? "" : " ") + finished[r]->id;
    }
    for (std::size_t j = 0; j < others.size(); ++j) {
        const std::size_t r = finished.size() + j;
        // A stalemate pays no prize to a seat without a place.
        if (r == 1 || stalemate_) {
            // Row 1 holds a seat that has not finished, so the second prize is not shown as won;
            // in a stalemate row 0 can lose its prize as well.
            Show(At(PrizeMainObjects, r), false);
        }
        ShowRow(r, *others[j]);
        // Several players still playing share the places that are left, and a stalemate gives none: no
        // number for them.
        if (others.size() >= 2 || stalemate_) {
            // With one finished seat and three others, rows 1 to 3 lose their numbers; a lone
            // other seat keeps its number unless the match is a stalemate.
            Show(At(placeIndicators, r), false);
        }
        order += (order.empty() ? "" : " ") + others[j]->id;
    }
    // The rows from the top, so that the devices of one match can be compared.
    Log::Debug("Results shown, finishing order: {}", order);
}

void GameFinishWindowController::ShowStalemate() {
    stalemate_ = true;
    ShowNotice();
}

void GameFinishWindowController::ShowDiceCheckFailed() {
    diceCheckFailed_ = true;
    ShowNotice();
}

void GameFinishWindowController::ShowNotice() {
    if (!notice) {
        return;
    }
    notice->SetActive(true);
    if (auto* label = notice->GetComponent<Text>()) {
        // Rebuilt from both flags on each call, so the causes can arrive in either order and the
        // stalemate line stays on top.
        std::string text = stalemate_ ? stalemateText : std::string();
        if (diceCheckFailed_) {
            text += (text.empty() ? "" : "\n") + diceCheckFailedText;
        }
        label->text = text;
    }
}

void GameFinishWindowController::ShowRow(std::size_t row, const PlayerObject& seat) {
    Show(At(AvatarsMain, row), true);
    // An empty avatar leaves the picture already on the row.
    if (auto* image = ui::ComponentOf<Image>(At(AvatarsImage, row));
        image != nullptr && !seat.avatar.empty()) {
        image->sprite = seat.avatar;
    }
    SetLabel(At(Names, row), seat.name);
    if (IsLocalPlayer(seat)) {
        Show(At(Backgrounds, row), true);
    }
}

}  // namespace tiravel
