#pragma once

#include <vector>

#include "menus/ChangeStoreTabsColor.h"
#include "menus/ChatShopController.h"
#include "menus/EmojiShopController.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/services/GameBackend.h"

namespace tiravel {

// The shop window: its tabs (coins, chat packs, emoji packs) and their lists. Each time it opens, every
// row is filled again from the record, at the prices of the server's catalogue once it answered.
class ShopWindow : public Behaviour {
  public:
    static constexpr int kCoinsTab = 0;
    static constexpr int kChatsTab = 1;
    static constexpr int kEmojiTab = 2;

    Handle<ChangeStoreTabsColor> tabs;
    std::vector<Handle<GameObject>> lists;
    std::vector<Handle<ChatShopController>> chatRows;
    std::vector<Handle<EmojiShopController>> emojiRows;
    Handle<Text> message;

    void SelectTab(int index);
    // Fills every row again, at the catalogue's prices when known.
    void FillRows();

  protected:
    void OnEnable() override;

  private:
    void AskCatalogue();
    std::vector<std::int64_t> chatPrices_;
    std::vector<std::int64_t> emojiPrices_;
};

}  // namespace tiravel
