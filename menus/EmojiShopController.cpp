/*
 * Fills one emoji row from the shared sprite list, then leaves the offer and the purchase to the
 * common row code.
 */
#include "menus/EmojiShopController.h"

#include "core/GameManager.h"
#include "core/StaticGameVariablesController.h"
#include "core/StaticStrings.h"
#include "platform/Engine.h"
#include "platform/Image.h"

namespace tiravel {

void EmojiShopController::fillData(int i) {
    fillData(i, StaticStrings::emojisPrices.at(static_cast<std::size_t>(i)));
}

void EmojiShopController::fillData(int i, int packPrice) {
    // Without a holder the counts keep their old values, at first 0, so no pictures are made but
    // the price and the offer still show.
    if (const auto* holder = StaticGameVariablesController::Find(engine())) {
        emojiSprites = holder->emoji;
        emojiPerPack = holder->emojiPerPack;
        packsCount = holder->packsCount;
    }
    index = i;
    price = packPrice;
    GameObject* pictures = parent.Get();
    if (pictures != nullptr && emojiTemplate && pictures->childCount() == 0) {
        for (int k = 0; k < emojiPerPack; ++k) {
            // With 6 emoji per pack, row 0 starts at sprite 6 and row 1 at 12; places past the
            // list's end are skipped.
            const auto at = static_cast<std::size_t>(emojiPerPack * (i + 1) + k);
            if (at < emojiSprites.size()) {
                emojiTemplate(*pictures).GetComponent<Image>()->sprite = emojiSprites[at];
            }
        }
    }
    ShowOffer(GameManager::Instance().myPlayerData.GetEmoji());
}

void EmojiShopController::buyEmoji() {
    Buy(PackList::Emoji);
}

}  // namespace tiravel
