/*
 * Builds the challenge dialog as one object tree and gives the listener pointers to the texts and
 * buttons it works with. Both clips are registered on the root's animator but redirected to the
 * window below it, so hiding the window leaves the root's components active. Each button ends in
 * the listener's hideDialog, with a string that tells the answers apart.
 */
#include "scenes/ChallengeDialog.h"

#include <string>

#include "online/InvitationListener.h"
#include "platform/Animations.h"
#include "platform/Animator.h"
#include "platform/ArtNames.h"
#include "platform/Button.h"
#include "platform/UiHelpers.h"
#include "scenes/MenuBuilder.h"

namespace tiravel {
namespace {

using menuui::Builder;
using ui::AddImage;
using ui::AddLabel;
using ui::Place;

using art::kGrey;
using art::kMuted;
using art::kPurple;
using art::kShade;
constexpr const char* kDeclined = "declined";

// The dialog's clips act on its window: showing opens it over everything with the windows' pop, hiding
// shrinks it away and then hides it.
AnimationClip OnWindow(AnimationClip clip, bool hideAtEnd) {
    // The capture moves the original function out before the wrapper takes its place, so the
    // wrapper calls the old one and not itself.
    clip.apply = [apply = std::move(clip.apply), hideAtEnd](GameObject& root, float t) {
        GameObject* window = root.Find(ChallengeDialog::kWindow);
        if (window == nullptr) {
            return;
        }
        // Only a sample at exactly 0 opens the window; at 0.5, say, just the original clip runs.
        // Activation comes before the first pose is applied.
        if (t == 0.0f && !hideAtEnd) {
            root.SetAsLastSibling();
            window->SetActive(true);
        }
        apply(*window, t);
        // Runs after the final pose is applied, and also when t overshoots 1.
        if (hideAtEnd && t >= 1.0f) {
            window->SetActive(false);
        }
    };
    return clip;
}

// The click handler keeps the listener by reference and `answer` as a bare pointer, so both must
// outlive the button; pass string constants.
GameObject& AnswerButton(Builder& b, GameObject& panel, std::string name, std::string_view key, Vec2 position,
                         Color color, Color textColor, InvitationListener& listener, const char* answer) {
    GameObject& object = Place(panel.CreateChild(std::move(name)), position, {360, 150});
    AddImage(object, art::Button(), color);
    b.Label(object, "Label", key, 50, textColor, {0, -4}, {330, 130}, true);
    object.AddComponent<Button>().onClick.AddListener([&listener, answer] { listener.hideDialog(answer); });
    return object;
}

}  // namespace

void ChallengeDialog::Build(Builder& b) {
    GameObject& canvas = b.canvas();
    GameObject& root = Place(canvas.CreateChild(std::string(kRoot)), {0, 0}, kReferenceLayout);
    auto& animator = root.AddComponent<Animator>();
    animator.AddClip("InvitationDialogShow", OnWindow(animations::ShowScreen(), false));
    animator.AddClip("InvitationDialogHide", OnWindow(animations::HideScreen(), true));
    auto& listener = root.AddComponent<InvitationListener>();
    listener.animator = &animator;

    GameObject& window = Place(root.CreateChild(std::string(kWindow)), {0, 0}, kReferenceLayout);
    AddImage(window, Sprite{}, kShade);
    GameObject& panel = Place(window.CreateChild("Panel"), {0, 0}, {940, 940});
    AddImage(panel, art::Panel(), art::kPanel);
    b.Label(panel, "Title", "challengeTitle", 60, art::kPanelText, {0, -370}, {820, 90}, true);
    GameObject& badge = Place(panel.CreateChild("Badge"), {0, -220}, {170, 170});
    AddImage(badge, art::Circle(), kPurple).raycastTarget = false;
    GameObject& icon = Place(badge.CreateChild("Icon"), {0, 0}, {105, 105});
    AddImage(icon, art::Icon("key"), Color::White()).raycastTarget = false;
    // The object names from here to "Ok" spell the paths declared in the header; rename both
    // together.
    listener.text = &Builder::Plain(panel, "Text", "", 44, art::kPanelText, {0, -50}, {840, 130}, true);

    GameObject& stake = Place(panel.CreateChild("Stake"), {0, 90}, {600, 110});
    AddImage(stake, art::Button(), Color{236, 231, 220, 255}).raycastTarget = false;
    b.Label(stake, "Caption", "stake", 38, kMuted, {-160, -3}, {220, 60}, true);
    GameObject& coin = Place(stake.CreateChild("Coin"), {20, 0}, {76, 76});
    AddImage(coin, art::Coin(), Color::White()).raycastTarget = false;
    Text& value = AddLabel(stake, "Value", "", 52, art::kPanelText, {170, -3}, {220, 80}, true);
    // The box spans x 60 to 280 and the coin ends at 58, so left alignment keeps an amount of any
    // length beside the coin.
    value.alignment = TextAlignment::Left;
    listener.payoutCoinsText = &value;

    listener.rejectButton = &AnswerButton(b, panel, "Decline", "challengeDecline", {-210, 320}, kGrey,
                                          art::kPanelText, listener, kDeclined);
    listener.acceptButton = &AnswerButton(b, panel, "Accept", "challengeAccept", {210, 320}, art::kConfirm,
                                          art::kLightText, listener, InvitationListener::kAccepted);
    GameObject& ok =
        AnswerButton(b, panel, "Ok", "ok", {0, 320}, art::kConfirm, art::kLightText, listener, kDeclined);
    // Ok spans x -180 to 180 and overlaps Decline (-390 to -30) and Accept (30 to 390), so it
    // starts hidden. It gives the same answer as Decline.
    ok.SetActive(false);
    listener.okButton = &ok;
    window.SetActive(false);
}

}  // namespace tiravel
