#pragma once

#include <vector>

#include "menus/PackShopRow.h"
#include "platform/GameObject.h"

namespace tiravel {

// One row of the chat shop: a phrase pack with its name, its phrases in bubbles, its price, and its buy
// button. The row buys its own pack at its own price (there is no emoji purchase on a chat row).
class ChatShopController : public PackShopRow {
  public:
    // Six bubbles, each with its text as its first child.
    std::vector<Handle<GameObject>> bubbles;

    // Fills the row for chat pack i, at the price the shop knows (the server's when it answered).
    void fillData(int i, int packPrice);
    void fillData(int i);
    void buyChat();
};

}  // namespace tiravel
