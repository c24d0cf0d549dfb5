#include "scenes/ChallengeDialog.h"

#include <string>

#include "menus/Language.h"
#include "online/InvitationListener.h"
#include "platform/Animations.h"
#include "platform/Animator.h"
#include "platform/ArtNames.h"
#include "platform/Button.h"
#include "platform/UiHelpers.h"

namespace tiravel {
namespace {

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
    clip.apply = [apply = std::move(clip.apply), hideAtEnd](GameObject& root, float t) {
        GameObject* window = root.Find(ChallengeDialog::kWindow);
        if (window == nullptr) {
            return;
        }
        if (t == 0.0f && !hideAtEnd) {
            root.SetAsLastSibling();
            window->SetActive(true);
        }
        apply(*window, t);
        if (hideAtEnd && t >= 1.0f) {
            window->SetActive(false);
        }
    };
    return clip;
}

Text& Label(Language& language, GameObject& parent, std::string name, std::string_view key, int fontSize,
            Color color, Vec2 position, Vec2 size, bool bold = false) {
    Text& label = AddLabel(parent, std::move(name), "", fontSize, color, position, size, bold);
    if (!key.empty()) {
        language.Register(std::string(key), label);
    }
    return label;
}

GameObject& AnswerButton(Language& language, GameObject& panel, std::string name, std::string_view key,
                         Vec2 position, Color color, Color textColor, InvitationListener& listener,
                         const char* answer) {
    GameObject& object = Place(panel.CreateChild(std::move(name)), position, {360, 150});
    AddImage(object, art::Button(), color);
    Label(language, object, "Label", key, 50, textColor, {0, -4}, {330, 130}, true);
    object.AddComponent<Button>().onClick.AddListener([&listener, answer] { listener.hideDialog(answer); });
    return object;
}

}  // namespace

void ChallengeDialog::Build(GameObject& canvas, Language& language) {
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
    Label(language, panel, "Title", "challengeTitle", 60, art::kPanelText, {0, -370}, {820, 90}, true);
    GameObject& badge = Place(panel.CreateChild("Badge"), {0, -220}, {170, 170});
    AddImage(badge, art::Circle(), kPurple).raycastTarget = false;
    GameObject& icon = Place(badge.CreateChild("Icon"), {0, 0}, {105, 105});
    AddImage(icon, art::Icon("key"), Color::White()).raycastTarget = false;
    listener.text = &Label(language, panel, "Text", "", 44, art::kPanelText, {0, -50}, {840, 130}, true);

    GameObject& stake = Place(panel.CreateChild("Stake"), {0, 90}, {600, 110});
    AddImage(stake, art::Button(), Color{236, 231, 220, 255}).raycastTarget = false;
    Label(language, stake, "Caption", "stake", 38, kMuted, {-160, -3}, {220, 60}, true);
    GameObject& coin = Place(stake.CreateChild("Coin"), {20, 0}, {76, 76});
    AddImage(coin, art::Coin(), Color::White()).raycastTarget = false;
    Text& value = AddLabel(stake, "Value", "", 52, art::kPanelText, {170, -3}, {220, 80}, true);
    value.alignment = TextAlignment::Left;
    listener.payoutCoinsText = &value;

    listener.rejectButton = &AnswerButton(language, panel, "Decline", "challengeDecline", {-210, 320}, kGrey,
                                          art::kPanelText, listener, kDeclined);
    listener.acceptButton =
        &AnswerButton(language, panel, "Accept", "challengeAccept", {210, 320}, art::kConfirm,
                      art::kLightText, listener, InvitationListener::kAccepted);
    GameObject& ok = AnswerButton(language, panel, "Ok", "ok", {0, 320}, art::kConfirm, art::kLightText,
                                  listener, kDeclined);
    ok.SetActive(false);
    listener.okButton = &ok;
    window.SetActive(false);
}

}  // namespace tiravel
