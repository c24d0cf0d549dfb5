/*
 * Builds one purchase dialog in Awake and reuses it for each product. Confirm keeps the caller's
 * callback, fills in the labels and shows the dialog; both buttons lead to Answer, which hides it
 * and passes the choice on. A callback held in onAnswer_ is what marks a purchase as still open.
 */
#include "platform/DesktopStorePrompt.h"

#include "platform/ArtNames.h"
#include "platform/Button.h"
#include "platform/Engine.h"
#include "platform/UiHelpers.h"

namespace tiravel {
namespace {

constexpr Color kStoreBand{52, 152, 219, 255};
constexpr Color kCancelGrey{149, 165, 166, 255};

}  // namespace

DesktopStorePrompt& DesktopStorePrompt::Install(Engine& engine) {
    GameObject& object = engine.CreateObject(kObjectName);
    engine.DontDestroyOnLoad(object);
    return object.AddComponent<DesktopStorePrompt>();
}

void DesktopStorePrompt::Awake() {
    GameObject& dialog = ui::AddOverlay(gameObject(), kDialog, {900, 900});
    GameObject& panel = *dialog.Find("Panel");
    GameObject& band = ui::Place(panel.CreateChild("StandIn"), {0, -340}, {780, 90});
    ui::AddImage(band, art::Button(), kStoreBand);
    ui::AddLabel(band, "Label", kStandInLabel, 42, art::kLightText, {0, -3}, {740, 70}, true);
    ui::AddLabel(panel, "Question", "Confirm your purchase", 44, art::kPanelText, {0, -210}, {800, 70});
    GameObject& coin = ui::Place(panel.CreateChild("Coin"), {0, -80}, {130, 130});
    ui::AddImage(coin, art::Coin(), Color::White()).raycastTarget = false;
    product_ = &ui::AddLabel(panel, "Product", "", 54, art::kPanelText, {0, 50}, {800, 80}, true);
    price_ = &ui::AddLabel(panel, "Price", "", 50, art::kAccent, {0, 140}, {800, 76}, true);
    ui::AddLabel(panel, "Note", "No money is taken on this desktop.", 32, art::kMuted, {0, 220},
                 {800, 50});
    ui::AddTextButton(panel, "Confirm", "BUY", {-200, 340}, {340, 130}, art::kConfirm, 50)
        .onClick.AddListener([this] { Answer(true); });
    ui::AddTextButton(panel, "Cancel", "CANCEL", {200, 340}, {340, 130}, kCancelGrey, 50)
        .onClick.AddListener([this] { Answer(false); });
    dialog_ = &dialog;
}

void DesktopStorePrompt::Confirm(const StoreProduct& product, std::function<void(bool confirmed)> onAnswer) {
    // If product B is asked for while A is open, A's callback gets false before B's is stored.
    // Storing first would overwrite A's callback, and its caller would wait for good.
    if (onAnswer_) {
        Answer(false);  // a dialog still open is a purchase the player did not confirm
    }
    onAnswer_ = std::move(onAnswer);
    product_->text = product.title;
    price_->text = product.priceLabel;
    gameObject().SetAsLastSibling();
    ui::Show(dialog_, true);
}

void DesktopStorePrompt::Answer(bool confirmed) {
    ui::Show(dialog_, false);
    // The callback is taken out and the member emptied before the call, because the callback may
    // ask for another purchase; emptying it afterwards would wipe the new one. With no callback
    // pending, a further press only hides the dialog.
    if (auto answer = std::move(onAnswer_)) {
        onAnswer_ = nullptr;
        answer(confirmed);
    }
}

}  // namespace tiravel
