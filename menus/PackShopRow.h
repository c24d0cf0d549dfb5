#pragma once

#include <string>

#include "platform/Behaviour.h"
#include "platform/Button.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Text.h"
#include "platform/services/GameBackend.h"

namespace tiravel {

// What the chat and the emoji shop rows share: the pack's price and its buy button, which shows "Owned"
// once the record holds the pack. A purchase is the server's (buyPack): the row shows it as bought at
// once and takes it back when the server refuses.
class PackShopRow : public Behaviour {
  public:
    Handle<Text> priceText;
    Handle<Text> chatName;
    Handle<Button> button;
    Handle<Text> buttonText;
    // Shown in the button's place once the pack is owned.
    Handle<GameObject> ownedBadge;
    // The shop's line for what went wrong with a purchase.
    Handle<Text> message;
    // The question a purchase asks first (a "Panel/Text" and a "Panel/Confirm" button): coins are spent
    // only once the player said yes.
    Handle<GameObject> confirmWindow;
    int price = 0;
    int index = 0;

  protected:
    // Shows the price and whether the pack is owned.
    void ShowOffer(const std::string& packList);
    void Buy(PackList list);

  private:
    void ShowOwned(bool owned);
    void Purchase(PackList list);
};

}  // namespace tiravel
