/*
 * Fills the shop's rows on opening and again when the server's catalogue arrives. FillRows takes a
 * price from the stored catalogue lists and falls back on StaticStrings where they have none.
 */
#include "menus/ShopWindow.h"

#include "core/StaticStrings.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ScrollList.h"
#include "platform/UiHelpers.h"

namespace tiravel {
namespace {

// Until the catalogue answers, the lists are empty and the fallback applies to all rows.
int PriceAt(const std::vector<std::int64_t>& prices, std::size_t index, int fallback) {
    return index < prices.size() ? static_cast<int>(prices[index]) : fallback;
}

}  // namespace

void ShopWindow::OnEnable() {
    if (Text* text = message.Get()) {
        text->text.clear();
    }
    // Filled before asking, so the rows show prices without waiting for the server.
    FillRows();
    AskCatalogue();
}

void ShopWindow::AskCatalogue() {
    IGameBackend* backend = engine().services().backend;
    if (backend == nullptr) {
        return;
    }
    // The answer may come after the window is gone; the handle then gives null and the answer is
    // dropped.
    Handle<ShopWindow> self(this);
    backend->GetCatalogue(
        [self](const EconomyCatalogue& catalogue) {
            if (ShopWindow* shop = self.Get()) {
                shop->chatPrices_ = catalogue.chatPackPrices;
                shop->emojiPrices_ = catalogue.emojiPackPrices;
                shop->FillRows();
            }
        },
        [](const BackendError& error) {
            Log::Info("The shop shows the game's own prices: {}", error.message);
        });
}

void ShopWindow::FillRows() {
    for (std::size_t i = 0; i < chatRows.size(); ++i) {
        if (ChatShopController* row = chatRows[i].Get()) {
            // The fallback is looked up before PriceAt is called, so StaticStrings needs an entry
            // for each row even when the catalogue has its price.
            row->fillData(static_cast<int>(i), PriceAt(chatPrices_, i, StaticStrings::chatPrices.at(i)));
        }
    }
    for (std::size_t i = 0; i < emojiRows.size(); ++i) {
        if (EmojiShopController* row = emojiRows[i].Get()) {
            row->fillData(static_cast<int>(i), PriceAt(emojiPrices_, i, StaticStrings::emojisPrices.at(i)));
        }
    }
}

// An index that matches no list hides them all. The chosen list is laid out after it has been
// shown.
void ShopWindow::SelectTab(int index) {
    for (std::size_t i = 0; i < lists.size(); ++i) {
        ui::Show(lists[i], static_cast<int>(i) == index);
        if (auto* list = ui::ComponentOf<ScrollList>(lists[i]);
            list != nullptr && static_cast<int>(i) == index) {
            list->Layout();
        }
    }
    if (ChangeStoreTabsColor* colours = tabs.Get()) {
        colours->SetSelectectedTab(index);
    }
}

}  // namespace tiravel
