/*
 * Names the screen elements of the wheel, the shop and the purchase question as slash-separated
 * paths, and declares the two functions that build these screens. The paths are compile-time
 * constants with no state behind them, and both functions are static, so no ShopScreens object is
 * needed to use either.
 */
#pragma once

#include <string_view>

namespace tiravel {

// Both types appear below only as references, so forward declarations are enough here.
class InitMenuScript;
namespace menuui {
class Builder;
}

// The economy's screens of the menu scene: the fortune wheel and the shop with its three tabs. Paths are
// under the menu's canvas.
struct ShopScreens {
    // Each path is written out in full from its screen's root, so renaming a parent such as
    // FortuneWheel/Panel means changing every constant that begins with it.
    static constexpr std::string_view kWheel = "FortuneWheel";
    static constexpr std::string_view kWheelCircle = "FortuneWheel/Panel/Wheel/Circle";
    static constexpr std::string_view kWheelLabels = "FortuneWheel/Panel/Wheel/Labels";
    static constexpr std::string_view kFreeSpin = "FortuneWheel/Panel/FreeSpin";
    static constexpr std::string_view kPaidSpin = "FortuneWheel/Panel/PaidSpin";
    static constexpr std::string_view kWheelTimer = "FortuneWheel/Panel/Timer/Time";
    static constexpr std::string_view kWheelTimerCaption = "FortuneWheel/Panel/Timer/Caption";
    static constexpr std::string_view kWheelCoins = "FortuneWheel/Panel/Coins/Amount";
    static constexpr std::string_view kWheelDelta = "FortuneWheel/Panel/Coins/Delta";
    static constexpr std::string_view kWheelMessage = "FortuneWheel/Panel/Message";

    static constexpr std::string_view kShop = "Shop";
    static constexpr std::string_view kShopCoins = "Shop/Panel/Coins/Amount";
    static constexpr std::string_view kCoinsTab = "Shop/Panel/Tabs/CoinsTab";
    static constexpr std::string_view kChatsTab = "Shop/Panel/Tabs/ChatsTab";
    static constexpr std::string_view kEmojiTab = "Shop/Panel/Tabs/EmojiTab";
    static constexpr std::string_view kCoinsList = "Shop/Panel/CoinsList";
    static constexpr std::string_view kChatsList = "Shop/Panel/ChatsList";
    static constexpr std::string_view kEmojiList = "Shop/Panel/EmojiList";
    static constexpr std::string_view kShopMessage = "Shop/Panel/Message";
    // The question is a root of its own beside Shop, not a child of Shop/Panel, so its paths do
    // not start with kShop.
    static constexpr std::string_view kBuyConfirmation = "BuyConfirmation";
    static constexpr std::string_view kBuyConfirm = "BuyConfirmation/Panel/Confirm";
    static constexpr std::string_view kBuyCancel = "BuyConfirmation/Panel/Cancel";
    static constexpr std::string_view kBuyQuestion = "BuyConfirmation/Panel/Text";

    static void BuildFortuneWheel(menuui::Builder& b, InitMenuScript& menu);
    static void BuildShop(menuui::Builder& b, InitMenuScript& menu);
};

}  // namespace tiravel
