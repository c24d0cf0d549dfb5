/*
 * Fills one shop row from phrase tables that share the pack's index, then lets the common row code
 * decide through ShowOffer how the pack is offered. Buying goes through the same common code, told
 * to use the chat list.
 */
#include "menus/ChatShopController.h"

#include "core/GameManager.h"
#include "core/StaticStrings.h"
#include "platform/UiHelpers.h"

namespace tiravel {

void ChatShopController::fillData(int i) {
    fillData(i, StaticStrings::chatPrices.at(static_cast<std::size_t>(i)));
}

void ChatShopController::fillData(int i, int packPrice) {
    const auto pack = static_cast<std::size_t>(i);
    index = i;
    price = packPrice;
    if (Text* name = chatName.Get()) {
        name->text = StaticStrings::chatNames.at(pack);
    }
    const auto& phrases = StaticStrings::chatMessagesExtended.at(pack);
    for (std::size_t k = 0; k < bubbles.size(); ++k) {
        // Bubbles beyond the pack's last phrase, and empty phrases, are blanked and hidden.
        const bool used = k < phrases.size() && !phrases[k].empty();
        ui::SetLabel(bubbles[k], used ? phrases[k] : std::string());
        ui::Show(bubbles[k], used);
    }
    ShowOffer(GameManager::Instance().myPlayerData.GetChats());
}

void ChatShopController::buyChat() {
    Buy(PackList::Chats);
}

}  // namespace tiravel
