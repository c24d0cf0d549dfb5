/*
 * Takes a shop row from its offer to a purchase. ShowOffer fills in the price and the owned state;
 * Buy compares the coins held with the price, asks in the confirm window and hands over to
 * Purchase, which marks the row as owned and calls the backend. The answer arrives in a callback
 * that leaves the row alone on success, and on an error sets its state again and reports the
 * reason.
 */
#include "menus/PackShopRow.h"

#include "core/GameManager.h"
#include "menus/InitMenuScript.h"
#include "menus/Language.h"
#include "menus/MenuWindow.h"
#include "menus/PriceText.h"
#include "online/BackendManager.h"
#include "platform/Log.h"
#include "platform/UiHelpers.h"

namespace tiravel {

void PackShopRow::ShowOffer(const std::string& packList) {
    if (Text* text = priceText.Get()) {
        text->text = PriceText(price);
    }
    ShowOwned(MyPlayerData::OwnsPack(packList, index));
}

void PackShopRow::ShowOwned(bool owned) {
    if (Button* buy = button.Get()) {
        buy->interactable = !owned;
        buy->gameObject().SetActive(!owned);
    }
    ui::Show(ownedBadge, owned);
    if (Text* text = buttonText.Get()) {
        text->text = Language::Tr(owned ? "owned" : "buy");
    }
}

void PackShopRow::Buy(PackList list) {
    if (Text* text = message.Get()) {
        text->text.clear();
    }
    // Exactly the price is enough: at a price of 250, a player with 250 coins goes on to the
    // question and one with 249 gets the dialog.
    if (GameManager::Instance().myPlayerData.GetCoins() < price) {
        InitMenuScript::ShowNotEnoughCoins(InitMenuScript::CoinsFor::Pack);
        return;
    }
    auto* window = ui::ComponentOf<MenuWindow>(confirmWindow);
    auto* confirm = confirmWindow ? ui::ComponentOf<Button>(confirmWindow->Find("Panel/Confirm")) : nullptr;
    if (window == nullptr || confirm == nullptr) {
        Purchase(list);
        return;
    }
    const std::string name = chatName ? chatName->text : std::string();
    ui::SetLabel(confirmWindow->Find("Panel/Text"),
                 Language::TrWith(Language::TrWith("buyConfirm", "pack", name), "price", PriceText(price)));
    Handle<PackShopRow> self(this);
    // Listeners add up: one left over from a question closed without a yes would buy as well on
    // the next press.
    confirm->onClick.RemoveAllListeners();
    confirm->onClick.AddListener([self, window, list] {
        window->Close();
        if (PackShopRow* row = self.Get()) {
            row->Purchase(list);
        }
    });
    window->Open();
}

void PackShopRow::Purchase(PackList list) {
    BackendManager* backend = GameManager::Instance().backendManager.Get();
    if (backend == nullptr) {
        return;
    }
    // This has to come before the request: without a connected backend BackendManager calls done
    // before it returns, and a row marked after that would stay owned despite the refusal.
    ShowOwned(true);
    Handle<PackShopRow> self(this);
    const auto done = [self](const std::optional<BackendError>& error) {
        PackShopRow* row = self.Get();
        if (row == nullptr || !error) {
            return;
        }
        // A pack that is already owned keeps its badge although the request failed; other errors
        // bring the button back.
        row->ShowOwned(error->errorName == "PackAlreadyOwned");
        if (error->errorName == "InsufficientBalance") {
            InitMenuScript::ShowNotEnoughCoins(InitMenuScript::CoinsFor::Pack);
        } else if (Text* text = row->message.Get()) {
            text->text = error->errorName == "NotOffered" ? Language::Tr("shopOffline")
                                                          : Language::Tr("buyRefused") + " " + error->message;
        }
    };
    if (list == PackList::Chats) {
        backend->updateBoughtChats(index, done);
    } else {
        backend->UpdateBoughtEmojis(index, done);
    }
}

}  // namespace tiravel
