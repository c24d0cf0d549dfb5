/*
 * Builds a modal login form over the game and turns the player's button press into one callback.
 * Ask stores the two callbacks, builds the object tree and reports the game as hidden; either
 * button ends in Answer, which removes the tree, reports the game as shown and hands over the
 * credentials, or nullopt for a cancel. The handle shown_ marks whether a request is open, so
 * there is at most one dialog at a time. The last submitted identity is kept between requests, the
 * password is not.
 */
#include "app/SocialLoginDialog.h"

#include "platform/ArtNames.h"
#include "platform/Engine.h"
#include "platform/UiHelpers.h"
#include "platform/Widgets.h"

namespace tiravel {
namespace {

using ui::AddImage;
using ui::AddInputField;
using ui::AddLabel;
using ui::Place;

constexpr Color kProviderPage{245, 246, 250, 255};
constexpr Color kProviderText{28, 30, 33, 255};
constexpr Color kProviderQuiet{96, 103, 112, 255};
constexpr Color kFieldBackground = Color::White();
constexpr Color kBackdrop{0, 0, 0, 170};

constexpr ui::FieldLook kField{{800, 120}, kFieldBackground, kProviderText};

Button& PushButton(GameObject& parent, const char* name, const char* text, Vec2 at, Color color,
                   Color textColor) {
    GameObject& object = Place(parent.CreateChild(name), at, {385, 130});
    AddImage(object, art::Button(), color);
    AddLabel(object, "Label", text, 44, textColor, {0, -4}, {360, 110}, true);
    return object.AddComponent<Button>();
}

}  // namespace

SocialLoginDialog::~SocialLoginDialog() {
    // The dialog survives scene loads, so it has to be removed here. The stored callbacks are
    // dropped without being called.
    if (Engine::HasCurrent() && shown_) {
        engine_.Destroy(shown_.Get());
    }
}

void SocialLoginDialog::Ask(const std::string& problem, std::function<void(bool)> onHideGame,
                            std::function<void(std::optional<SocialCredentials>)> onAnswer) {
    // A second request cancels the first: its owner gets onHideGame(true) and then nullopt before
    // the new callbacks overwrite the old ones.
    if (shown_) {
        Answer(std::nullopt);
    }
    onHideGame_ = std::move(onHideGame);
    onAnswer_ = std::move(onAnswer);
    shown_ = &Build(problem);
    if (onHideGame_) {
        onHideGame_(false);
    }
}

void SocialLoginDialog::Answer(std::optional<SocialCredentials> credentials) {
    if (GameObject* dialog = shown_.Get()) {
        engine_.Destroy(dialog);
    }
    shown_.Reset();
    // Both callbacks move to locals before either runs, so a callback may call Ask again at once:
    // the members then hold the new request, and nothing below touches them.
    auto onHideGame = std::move(onHideGame_);
    auto onAnswer = std::move(onAnswer_);
    if (onHideGame) {
        onHideGame(true);
    }
    if (onAnswer) {
        onAnswer(std::move(credentials));
    }
}

GameObject& SocialLoginDialog::Build(const std::string& problem) {
    GameObject& root = Place(engine_.CreateObject(kObjectName), {0, 0}, kReferenceLayout);
    // Keeps the form and its pending answer alive if another scene loads meanwhile.
    engine_.DontDestroyOnLoad(root);
    AddImage(root, Sprite{}, kBackdrop);
    GameObject& panel = Place(root.CreateChild("Panel"), {0, 0}, {920, 1000});
    AddImage(panel, art::Panel(), kProviderPage);
    GameObject& header = Place(panel.CreateChild("Header"), {0, -420}, {920, 160});
    AddImage(header, art::Panel(), art::kSocialBlue);
    AddLabel(header, "Title", "Log in to social", 54, art::kLightText, {0, -6}, {860, 100}, true);
    AddLabel(panel, "Asks", "Tiravel asks for your public profile, e-mail address and friend list.", 34,
             kProviderQuiet, {0, -270}, {820, 110});
    InputField& identity = AddInputField(panel, "Identity", "Identity (e.g. 1001)", {0, -130}, kField);
    // Asked again after a refusal, the player corrects the password, not who he is.
    if (!problem.empty()) {
        identity.SetText(lastIdentity_);
    }
    InputField& password = AddInputField(panel, "Password", "Password", {0, 20}, kField, true);
    Text& shownProblem = AddLabel(panel, "Problem", problem, 36, art::kWarning, {0, 135}, {820, 70}, true);
    shownProblem.gameObject().SetActive(!problem.empty());
    PushButton(panel, "CancelButton", "CANCEL", {-207, 270}, Color{228, 230, 235, 255}, kProviderText)
        .onClick.AddListener([this] { Answer(std::nullopt); });
    // The credentials are built before Answer destroys the tree that owns both fields. Only this
    // button updates lastIdentity_; a cancel leaves it.
    PushButton(panel, "LogInButton", "LOG IN", {207, 270}, art::kSocialBlue, art::kLightText)
        .onClick.AddListener([this, &identity, &password] {
            lastIdentity_ = identity.text();
            Answer(SocialCredentials{identity.text(), password.text()});
        });
    AddLabel(panel, "StandIn", "Desktop stand-in of the social network, served by the game server", 30,
             kProviderQuiet, {0, 420}, {820, 80});
    return root;
}

}  // namespace tiravel
