#pragma once

#include <functional>
#include <vector>

#include "menus/PackShopRow.h"
#include "platform/GameObject.h"
#include "platform/Sprite.h"

namespace tiravel {

// One row of the emoji shop: the pictures of one emoji pack, its price and its buy button. Shop index i
// sells sprite pack i + 1 (pack 0 is everyone's).
class EmojiShopController : public PackShopRow {
  public:
    Handle<GameObject> parent;
    // Makes one emoji picture in `parent` (the row's template).
    std::function<GameObject&(GameObject& parent)> emojiTemplate;
    std::vector<Sprite> emojiSprites;
    int emojiPerPack = 0;
    int packsCount = 0;

    void fillData(int i, int packPrice);
    void fillData(int i);
    void buyEmoji();
};

}  // namespace tiravel
