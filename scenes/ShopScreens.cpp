/*
 * Assembles the fortune wheel and shop windows on the menu's canvas and wires them to the
 * components that run them. Each public builder creates a window and its component, then lets
 * helpers add objects and store their addresses in the component's fields, so an object must exist
 * before its address is copied or its name looked up. Clicks then go to the components. Chat and
 * emoji rows are built at once from StaticStrings, while store products get their rows through a
 * callback.
 */
#include "scenes/ShopScreens.h"

#include <array>
#include <string>

#include "core/StaticGameVariablesController.h"
#include "core/StaticStrings.h"
#include "menus/ChangeStoreTabsColor.h"
#include "menus/ChatShopController.h"
#include "menus/CoinPurchaseWindow.h"
#include "menus/EmojiShopController.h"
#include "menus/FortuneWheelManager.h"
#include "menus/InitMenuScript.h"
#include "menus/Language.h"
#include "menus/PriceText.h"
#include "menus/ShopWindow.h"
#include "menus/UpdateCoinsFrameValue.h"
#include "platform/ScrollList.h"
#include "scenes/MenuBuilder.h"
#include "scenes/MenuScene.h"

namespace tiravel {
namespace {

using namespace menuui;

constexpr Color kSpinOrange{243, 156, 18, 255};
constexpr Color kBubble{226, 236, 250, 255};

// A coin with an amount beside it, on a dark pill.
Text& CoinFrame(GameObject& parent, Vec2 position) {
    // Positions are offsets between centres: the coin spans x -195 to -105 and the amount -100 to
    // 180, inside a frame that ends at 210 on either side. The function returns the Amount text,
    // so a caller that wants the frame finds it by the name Coins.
    GameObject& frame = Place(parent.CreateChild("Coins"), position, {420, 110});
    AddImage(frame, art::Button(), kNavy);
    AddPicture(frame, "Coin", art::Coin(), Color::White(), {-150, 0}, {90, 90});
    return Builder::Plain(frame, "Amount", "0", 52, kGold, {40, -2}, {280, 90}, true);
}

// The window must already carry a MenuWindow, as those from Builder::Window do. The handler keeps
// that component's address, so the component has to live as long as the entry can be clicked.
void OpenOnClick(GameObject& entry, GameObject& window) {
    MenuWindow* menuWindow = window.GetComponent<MenuWindow>();
    OnClick(entry, [menuWindow] { menuWindow->Open(); });
}

// The wheel as the game is configured, until the server's catalogue gives the sectors in force.
void ConfigureSectors(FortuneWheelManager& wheel) {
    // The weights add up to 436, so they are not percentages: as relative shares, 5000 has 1 part
    // in 436 and the two 100 sectors together have 200. The eight entries match the 8 given to
    // art::Wheel in BuildWheelFace, so change both together. They are appended, so a second call
    // on the same wheel would add them again.
    constexpr std::array<std::pair<int, int>, 8> kSectors{
        {{100, 100}, {250, 80}, {500, 50}, {100, 100}, {1000, 20}, {250, 80}, {2500, 5}, {5000, 1}}};
    for (const auto& [coins, weight] : kSectors) {
        FortuneWheelSector sector;
        sector.coins = coins;
        sector.RewardValue = std::to_string(coins);
        sector.Probability = weight;
        wheel.Sectors.push_back(std::move(sector));
    }
}

void BuildWheelFace(GameObject& panel, FortuneWheelManager& wheel) {
    GameObject& holder = Place(panel.CreateChild("Wheel"), {0, -120}, {780, 780});
    // Labels, Hub and Pointer are siblings of Circle, not children, so turning Circle moves none
    // of them. The labels have to be placed and turned through wheel.sectorLabels.
    GameObject& circle = AddPicture(holder, "Circle", art::Wheel(8), Color::White(), {0, 0}, {780, 780});
    wheel.Circle = &circle;
    GameObject& labels = Place(holder.CreateChild("Labels"), {0, 0}, {780, 780});
    wheel.sectorLabels = &labels;
    // About half way between the hub's edge at 75 and the rim at 390.
    wheel.labelRadius = 235;
    GameObject& hub = AddPicture(holder, "Hub", art::Circle(), Color{255, 193, 7, 255}, {0, 0}, {150, 150});
    AddPicture(hub, "Coin", art::Coin(), Color::White(), {0, 0}, {120, 120});
    AddPicture(holder, "Pointer", art::WheelPointer(), Color::White(), {0, -375}, {120, 120});
}

void BuildWheelCounter(GameObject& panel, FortuneWheelManager& wheel) {
    Text& amount = CoinFrame(panel, {0, -620});
    wheel.CurrentCoinsText = &amount;
    // CoinFrame gave back the text, so its frame is fetched by name. The delta spans x 220 to 440
    // within that frame, just past the edge at 210, and starts hidden.
    GameObject& frame = *panel.Find("Coins");
    Text& delta = Builder::Plain(frame, "Delta", "", 54, art::kConfirm, {330, -2}, {220, 90}, true);
    delta.gameObject().SetActive(false);
    wheel.DeltaCoinsText = &delta;
}

void BuildWheelButtons(Builder& b, GameObject& panel, FortuneWheelManager& wheel) {
    GameObject& timer = Place(panel.CreateChild("Timer"), {0, 360}, {640, 100});
    AddImage(timer, art::Button(), Color{230, 234, 242, 255});
    wheel.NextFreeTurnCaption = &Builder::Plain(timer, "Caption", Language::Tr("wheelNextFree"), 38, kMuted,
                                                {-110, -4}, {380, 70}, true);
    wheel.NextFreeTurnTimerText =
        &Builder::Plain(timer, "Time", "", 46, art::kPanelText, {200, -4}, {220, 70}, true);
    wheel.NextTurnTimerWrapper = &timer;

    // The free and paid buttons take the same place and size, so one has to be hidden while the
    // other is on offer. Both call the same method without an argument, which leaves it to the
    // wheel's own state whether a spin is free. The handlers hold the wheel by reference, so it
    // must live as long as the buttons.
    Button& free = b.TextButton(panel, "FreeSpin", "wheelFreeSpin", {0, 540}, {560, 160}, art::kConfirm, 56);
    free.onClick.AddListener([&wheel] { wheel.TurnWheelButtonClick(); });
    wheel.FreeTurnButton = &free;

    Button& paid = b.TextButton(panel, "PaidSpin", "wheelPaidSpin", {0, 540}, {560, 160}, kSpinOrange, 56);
    Text& paidLabel = *paid.gameObject().Find("Label")->GetComponent<Text>();
    // The label moves aside to make room: it now spans -240 to 60, the coin 62 to 138 and the cost
    // 140 to 260, with the button's edge at 280. A translation has those 300 units to fit in.
    paidLabel.gameObject().transform().anchoredPosition = {-90, -4};
    paidLabel.gameObject().transform().sizeDelta = {300, 120};
    AddPicture(paid.gameObject(), "Coin", art::Coin(), Color::White(), {100, 0}, {76, 76});
    wheel.TurnCostText = &Builder::Plain(paid.gameObject(), "Cost", std::to_string(wheel.TurnCost), 50,
                                         art::kLightText, {200, -4}, {120, 80}, true);
    paid.onClick.AddListener([&wheel] { wheel.TurnWheelButtonClick(); });
    wheel.PaidTurnButton = &paid;

    wheel.FreeTurnIndicator =
        &b.Label(panel, "FreeReady", "wheelFreeReady", 40, art::kConfirm, {0, 670}, {800, 60}, true)
             .gameObject();
    // A clock on the paid button's corner while the free spin is still to come.
    GameObject& waiting = Place(panel.CreateChild("FreeLater"), {250, 455}, {190, 64});
    AddImage(waiting, art::Button(), kNavy);
    Builder::Plain(waiting, "Time", "", 34, art::kLightText, {0, -2}, {170, 56}, true);
    wheel.TimeToFreeTurnIndicator = &waiting;
    wheel.message = &Builder::Plain(panel, "Message", "", 34, kWarning, {0, 740}, {880, 60}, true);
}

// A shop row's header: its name on the left, its price with a coin and its buy button on the right.
void RowHeader(Builder& b, GameObject& row, PackShopRow& shopRow, Text* shared, float y) {
    // Working through the base PackShopRow lets chat and emoji rows share this code. Callers use
    // shopRow.button and chatName right afterwards, so this must run before they attach anything.
    // In a 900-wide row the name ends at -30, the coin at 30, the price at 215 and the button at
    // 435.
    Text& name = Builder::Plain(row, "Name", "", 44, art::kPanelText, {-230, y}, {400, 64}, true);
    name.alignment = TextAlignment::Left;
    shopRow.chatName = &name;
    AddPicture(row, "Coin", art::Coin(), Color::White(), {0, y}, {60, 60});
    Text& price = Builder::Plain(row, "Price", "", 42, art::kPanelText, {125, y}, {180, 60}, true);
    price.alignment = TextAlignment::Left;
    shopRow.priceText = &price;
    Button& buy = b.TextButton(row, "Buy", "buy", {330, y}, {210, 100}, art::kConfirm, 40);
    // The badge covers exactly the buy button's place, so the two are alternatives and should not
    // be shown together.
    GameObject& owned = Place(row.CreateChild("Owned"), {330, y}, {210, 100});
    b.Label(owned, "Label", "owned", 40, art::kConfirm, {0, 0}, {200, 90}, true);
    shopRow.ownedBadge = &owned;
    shopRow.button = &buy;
    shopRow.buttonText = buy.gameObject().Find("Label")->GetComponent<Text>();
    shopRow.message = shared;
}

// "Buy Motivate for 1 000 coins?": a pack's coins are spent once the player says yes.
GameObject& BuildBuyConfirmation(Builder& b) {
    GameObject& window = b.Window(ShopScreens::kBuyConfirmation, {900, 700}, "buyConfirmTitle");
    GameObject& panel = *window.Find("Panel");
    Builder::Plain(panel, "Text", "", 44, art::kPanelText, {0, -60}, {800, 200}, true);
    MenuWindow* menuWindow = window.GetComponent<MenuWindow>();
    // One window serves all the chat and emoji packs, so the text above starts empty and this
    // button gets no handler here: both depend on the pack being bought. Cancel closes the window
    // whatever the pack.
    b.TextButton(panel, "Confirm", "buy", {-210, 200}, {380, 150}, art::kConfirm, 48);
    b.TextButton(panel, "Cancel", "cancel", {210, 200}, {380, 150}, kGrey, 48, art::kPanelText)
        .onClick.AddListener([menuWindow] { menuWindow->Close(); });
    return window;
}

// The shop's three lists share this one spot, so they are meant to be shown one at a time. Rows
// belong under the ScrollList's content(), not directly under the object returned here.
GameObject& ShopList(GameObject& panel, std::string name) {
    GameObject& list = Place(panel.CreateChild(std::move(name)), {0, 160}, {920, 1160});
    list.AddComponent<ScrollList>().spacing = 18;
    return list;
}

void BuildChatRows(Builder& b, GameObject& list, ShopWindow& shop) {
    GameObject& content = list.GetComponent<ScrollList>()->content();
    for (std::size_t i = 0; i < StaticStrings::chatNames.size(); ++i) {
        GameObject& row = Place(content.CreateChild("Chat" + std::to_string(i)), {0, 0}, {900, 400});
        AddImage(row, art::Panel(), kIdle);
        auto& controller = row.AddComponent<ChatShopController>();
        RowHeader(b, row, controller, shop.message.Get(), -135);
        controller.button->onClick.AddListener([&controller] { controller.buyChat(); });
        // Two columns by three lines: k % 2 picks the column and the integer division k / 2 the
        // line. Bubble 3 lands at x = 215, y = -35 + 92 = 57. Bubble 5 is at y = 149 and ends at
        // 189, within the row's half height of 200; a seventh would fall outside.
        for (int k = 0; k < 6; ++k) {
            const float x = k % 2 == 0 ? -215.0f : 215.0f;
            const float y = -35.0f + 92.0f * static_cast<float>(k / 2);
            GameObject& bubble = Place(row.CreateChild("Bubble" + std::to_string(k)), {x, y}, {410, 80});
            AddImage(bubble, art::Bubble(), kBubble);
            Builder::Plain(bubble, "Text", "", 28, art::kPanelText, {0, -3}, {390, 64});
            controller.bubbles.push_back(&bubble);
        }
        shop.chatRows.push_back(&controller);
    }
}

void BuildEmojiRows(Builder& b, GameObject& list, ShopWindow& shop) {
    GameObject& content = list.GetComponent<ScrollList>()->content();
    const int rows = static_cast<int>(StaticStrings::emojisPrices.size());
    for (int i = 0; i < rows; ++i) {
        GameObject& row = Place(content.CreateChild("Emoji" + std::to_string(i)), {0, 0}, {900, 360});
        AddImage(row, art::Panel(), kIdle);
        auto& controller = row.AddComponent<EmojiShopController>();
        RowHeader(b, row, controller, shop.message.Get(), -115);
        controller.button->onClick.AddListener([&controller] { controller.buyEmoji(); });
        // The suffix counts from 1 while the object names count from 0, so row Emoji0 is
        // registered with " 1".
        b.language().Register("emojiPack", *controller.chatName, " " + std::to_string(i + 1));
        GameObject& pictures = Place(row.CreateChild("Pictures"), {0, 50}, {860, 200});
        controller.parent = &pictures;
        // A picture's slot follows from the number of children already there, so Pictures must
        // hold nothing but emoji and be emptied before it is filled anew. Six go on a line: with
        // seven present, k = 7 gives x = -210, y = 55. Two lines fit the 200-high box; a third
        // would start at y = 155. The sprite is blank, for the caller to set.
        controller.emojiTemplate = [](GameObject& parent) -> GameObject& {
            const int k = static_cast<int>(parent.childCount());
            const Vec2 at{-350.0f + 140.0f * static_cast<float>(k % 6),
                          -45.0f + 100.0f * static_cast<float>(k / 6)};
            return AddPicture(parent, "Emoji" + std::to_string(k), Sprite{}, Color::White(), at, {86, 86});
        };
        shop.emojiRows.push_back(&controller);
    }
}

// The store names its products in English; a language with its own names for them shows those.
std::string ProductTitle(const StoreProduct& product) {
    const auto named = [&](const char* key) {
        // Grouped as the shop writes coins, but a count of five dice is "5", not "05".
        const std::string amount =
            product.amount < 10 ? std::to_string(product.amount) : PriceText(product.amount);
        return Language::HasText(key) ? Language::TrWith(key, "amount", amount) : product.title;
    };
    // Leaving out a default case lets compilers warn when a new kind has no name here. The return
    // after the switch covers a value outside the three.
    switch (product.kind) {
        case StoreProductKind::Coins:
            return named("productCoins");
        case StoreProductKind::SuperSix:
            return named("productSuperDice");
        case StoreProductKind::RemoveAds:
            return named("productRemoveAds");
    }
    return product.title;
}

// One product of the store: its picture, its name, the store's price and its buy button.
GameObject& ProductRow(Builder& b, GameObject& content, const StoreProduct& product) {
    GameObject& row = Place(content.CreateChild(product.productId), {0, 0}, {900, 190});
    AddImage(row, art::Panel(), kIdle);
    const Sprite picture = product.kind == StoreProductKind::Coins      ? art::Coin()
                           : product.kind == StoreProductKind::SuperSix ? art::SuperDice()
                                                                        : art::Icon("video");
    const Color tint = product.kind == StoreProductKind::RemoveAds ? kWarning : Color::White();
    AddPicture(row, "Picture", picture, tint, {-370, 0}, {120, 120});
    Text& title = Builder::Plain(row, "Title", ProductTitle(product), 44, art::kPanelText, {-110, -24},
                                 {360, 64}, true);
    title.alignment = TextAlignment::Left;
    Text& price = Builder::Plain(row, "Price", product.priceLabel, 38, kMuted, {-110, 40}, {360, 56}, true);
    price.alignment = TextAlignment::Left;
    // The purchase is not wired here: the row is returned so that whoever asked for it can find
    // this button by name.
    b.TextButton(row, "Buy", "buy", {310, 0}, {230, 110}, art::kConfirm, 42);
    return row;
}

void BuildCoinsTab(Builder& b, GameObject& panel, GameObject& list, GameObject& window) {
    auto& coins = list.AddComponent<CoinPurchaseWindow>();
    coins.coinsBuyWindow = &window;
    coins.content = &list.GetComponent<ScrollList>()->content();
    coins.purchaseFailTest =
        &b.Label(panel, "PurchaseFailed", "storeFailed", 34, kWarning, {0, 790}, {900, 56}, true)
             .gameObject();
    coins.purchaseFailTest->SetActive(false);
    // The callback can run after the Builder passed in is gone, so it keeps references to the
    // engine, canvas and language and makes a fresh Builder for each row. Inside the lambda `b` is
    // the language, not the Builder.
    coins.productRow = [&b = b.language(), &engine = b.engine(), &canvas = b.canvas()](
                           GameObject& content, const StoreProduct& product) -> GameObject& {
        Builder rows(engine, canvas, b);
        return ProductRow(rows, content, product);
    };
}

void BuildTabs(Builder& b, GameObject& panel, ShopWindow& shop) {
    GameObject& row = Place(panel.CreateChild("Tabs"), {0, -505}, {940, 120});
    auto& colours = row.AddComponent<ChangeStoreTabsColor>();
    // The order is a contract: the index given to SelectTab, the images in colours.tabs and the
    // entries of shop.lists follow it, with coins 0, chats 1 and emoji 2. At x = -310, 0 and 310
    // and 296 wide, the tabs leave gaps of 14.
    constexpr std::array<std::pair<const char*, const char*>, 3> kTabs{
        {{"CoinsTab", "tabCoins"}, {"ChatsTab", "tabChats"}, {"EmojiTab", "tabEmoji"}}};
    for (std::size_t i = 0; i < kTabs.size(); ++i) {
        const float x = -310.0f + 310.0f * static_cast<float>(i);
        Button& tab =
            b.TextButton(row, kTabs[i].first, kTabs[i].second, {x, 0}, {296, 110}, art::kAccent, 42);
        colours.tabs.push_back(tab.gameObject().GetComponent<Image>());
        const int index = static_cast<int>(i);
        tab.onClick.AddListener([&shop, index] { shop.SelectTab(index); });
    }
    shop.tabs = &colours;
}

}  // namespace

void ShopScreens::BuildFortuneWheel(Builder& b, InitMenuScript& /*menu*/) {
    GameObject& window = b.Window(kWheel, {1000, 1640}, "wheelTitle");
    GameObject& panel = *window.Find("Panel");
    b.CloseButton(window);
    // The component sits on the window object itself, so the references that the button handlers
    // keep to it hold as long as the window does.
    auto& wheel = window.AddComponent<FortuneWheelManager>();
    ConfigureSectors(wheel);
    BuildWheelCounter(panel, wheel);
    BuildWheelFace(panel, wheel);
    BuildWheelButtons(b, panel, wheel);
    if (GameObject* entry = b.canvas().Find(MenuScene::kWheelButton)) {
        OpenOnClick(*entry, window);
    }
}

void ShopScreens::BuildShop(Builder& b, InitMenuScript& menu) {
    GameObject& window = b.Window(kShop, {1000, 1720}, "shopTitle");
    GameObject& panel = *window.Find("Panel");
    b.CloseButton(window);
    auto& shop = window.AddComponent<ShopWindow>();
    Text& balance = CoinFrame(panel, {0, -640});
    balance.gameObject().AddComponent<UpdateCoinsFrameValue>();
    menu.coinsTextShop = &balance;
    // RowHeader copies this address into each pack row, so the line must be created before
    // BuildChatRows and BuildEmojiRows run.
    shop.message = &Builder::Plain(panel, "Message", "", 34, kWarning, {0, 790}, {900, 56}, true);
    BuildTabs(b, panel, shop);
    GameObject& coins = ShopList(panel, "CoinsList");
    GameObject& chats = ShopList(panel, "ChatsList");
    GameObject& emoji = ShopList(panel, "EmojiList");
    shop.lists = {&coins, &chats, &emoji};
    menu.coinsTab = panel.Find("Tabs/CoinsTab");
    BuildCoinsTab(b, panel, coins, window);
    BuildChatRows(b, chats, shop);
    BuildEmojiRows(b, emoji, shop);
    GameObject& confirm = BuildBuyConfirmation(b);
    // The coins list is left out because its rows are store products, not pack rows. The lookup by
    // base type finds both chat and emoji controllers; a pack row added after this loop would need
    // its confirmWindow set separately.
    for (GameObject* list : {&chats, &emoji}) {
        GameObject& rows = list->GetComponent<ScrollList>()->content();
        for (std::size_t i = 0; i < rows.childCount(); ++i) {
            if (auto* row = rows.GetChild(i).GetComponent<PackShopRow>()) {
                row->confirmWindow = &confirm;
            }
        }
    }
    if (GameObject* entry = b.canvas().Find(MenuScene::kShopButton)) {
        MenuWindow* menuWindow = window.GetComponent<MenuWindow>();
        // The tile selects the chats tab on each opening, whichever tab was used last.
        OnClick(*entry, [menuWindow, &shop] {
            menuWindow->Open();
            shop.SelectTab(ShopWindow::kChatsTab);
        });
    }
}

}  // namespace tiravel
