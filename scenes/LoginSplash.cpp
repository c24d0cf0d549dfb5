/*
 * Builds the sign-in screen in code and ties its buttons to the social and backend controllers.
 * Register stores a build function; when run, it makes a short-lived Builder that picks the
 * language, makes or reuses the objects that outlive the scene, then assembles a switched-off
 * canvas with a header, a loading card, the choices and three forms. The controllers receive
 * pointers into these objects, and the buttons call back into the controllers. Both controllers
 * must exist before the panels that use them are built, and the canvas goes on only after the
 * wiring is complete.
 */
#include "scenes/LoginSplash.h"

#include <string>

#include "core/GameManager.h"
#include "core/StaticStrings.h"
#include "match/ConnectionLostController.h"
#include "menus/Language.h"
#include "match/ReconnectWindowController.h"
#include "menus/StartScriptController.h"
#include "online/BackendManager.h"
#include "platform/ArtNames.h"
#include "platform/Engine.h"
#include "platform/UiHelpers.h"
#include "platform/Widgets.h"
#include "scenes/GameScene.h"
#include "social/FacebookManager.h"

namespace tiravel {
namespace {

using ui::AddImage;
using ui::AddInputField;
using ui::AddLabel;
using ui::Place;

// The sign-in screen is built before the menu's language object: it reads the player's choice itself.
std::string Tr(std::string_view key) {
    return Language::Tr(key);
}

constexpr Color kFieldBackground{236, 232, 224, 255};
constexpr Color kSecondary = Color::White();
// The alpha of 190 out of 255 leaves the screen beneath dimly visible behind the connection-lost
// and reconnecting windows.
constexpr Color kBackdrop{8, 16, 32, 190};
constexpr Vec2 kWideButton{840, 150};
constexpr ui::FieldLook kField{{840, 130}, kFieldBackground, art::kPanelText};

// Stacks an image, a text child and a Button on one object and returns the Button so that the
// caller can attach its listener. The text child must keep the name "Label", because
// AddRewardButton finds it by that name. Negative y is up in this layout, so the offset of -4
// lifts the text slightly.
Button& AddButton(GameObject& parent, std::string_view name, const std::string& label, Vec2 position,
                  Vec2 size, Color color, int fontSize, Color labelColor = art::kLightText) {
    GameObject& object = Place(parent.CreateChild(std::string(name)), position, size);
    AddImage(object, art::Button(), color);
    AddLabel(object, "Label", label, fontSize, labelColor, {0, -4}, size - Vec2{24, 12}, true);
    return object.AddComponent<Button>();
}

// The green button that does what a panel is for.
Button& AddConfirmButton(GameObject& parent, std::string_view name, const std::string& label, float y) {
    return AddButton(parent, name, label, {0, y}, kWideButton, art::kConfirm, 52);
}

// A line of text that can be pressed (a link inside a panel).
Button& AddLink(GameObject& parent, std::string_view name, const std::string& label, Vec2 position,
                Vec2 size) {
    // The image has no sprite and a clear colour, so only the text shows, while the object keeps
    // the full size that the caller asks for.
    GameObject& object = Place(parent.CreateChild(std::string(name)), position, size);
    AddImage(object, Sprite{}, Color::Clear());
    AddLabel(object, "Label", label, 36, art::kAccent, {0, 0}, size, true);
    return object.AddComponent<Button>();
}

// A button with a coin and the starting coins of the account it makes; returns the coins label.
Text& AddRewardButton(GameObject& parent, std::string_view name, const std::string& label, float y,
                      Color color, std::function<void()> onClick) {
    Button& button = AddButton(parent, name, label, {0, y}, kWideButton, color, 42);
    GameObject& object = button.gameObject();
    // Makes room for the coin on the right. Measured from the centre, the 840 wide button spans
    // -420 to 420; the label now covers -380 to 180, the coin 185 to 245 and the amount 245 to
    // 395. Widening one of them means moving the others.
    object.Find("Label")->transform().anchoredPosition = {-100, -4};
    object.Find("Label")->transform().sizeDelta = {560, 120};
    AddImage(Place(object.CreateChild("Coin"), {215, 0}, {60, 60}), art::Coin(), Color::White());
    // The amount starts empty; BuildChoices passes this label on to StartScriptController.
    Text& coins = AddLabel(object, "Coins", "", 40, art::kLightText, {320, -3}, {150, 80}, true);
    coins.alignment = TextAlignment::Left;
    button.onClick.AddListener(std::move(onClick));
    return coins;
}

// A panel over the screen with a title and a closing cross; its content goes under "Panel".
struct Dialog {
    // The root is what gets switched on and off, and the panel is where form content is added.
    // Both refer to objects in the canvas tree, so copying a Dialog copies no objects.
    GameObject& root;
    GameObject& panel;
};

// Builds the common frame of the three forms and leaves it switched off. The cross only runs
// onClose, so that callback has to do the hiding. For a 960 by 1000 panel the title sits at y -410
// and spans x -410 to 330, while the cross is centred at 400, -420 and spans 350 to 450, so a long
// title does not run under it.
Dialog AddDialog(GameObject& canvas, std::string_view name, Vec2 size, const std::string& title, float y,
                 std::function<void()> onClose) {
    GameObject& dialog = Place(canvas.CreateChild(std::string(name)), {0, 0}, kReferenceLayout);
    GameObject& panel = Place(dialog.CreateChild("Panel"), {0, y}, size);
    AddImage(panel, art::Panel(), art::kPanel);
    AddLabel(panel, "Title", title, 52, art::kPanelText, {-40, -size.y / 2 + 90}, {size.x - 220, 90}, true);
    AddButton(panel, "CloseButton", "X", {size.x / 2 - 80, -size.y / 2 + 80}, {100, 100}, art::SlotColor(1),
              44)
        .onClick.AddListener(std::move(onClose));
    dialog.SetActive(false);
    return {dialog, panel};
}

// A line under a form that says what went wrong, hidden until there is something to say.
Text& AddHiddenMessage(GameObject& panel, std::string_view name, const std::string& text, int fontSize,
                       Color color, float y, float height) {
    // The text is returned rather than its object, so a caller can keep whichever its controller
    // needs: the Text to write to, or the GameObject to show and hide.
    Text& message = AddLabel(panel, std::string(name), text, fontSize, color, {0, y}, {840, height}, true);
    message.gameObject().SetActive(false);
    return message;
}

// "Signing in", "Signing in.", ... while the loading screen shows.
class LoadingDots : public Behaviour {
  public:
    Handle<Text> label;
    std::string text;

  protected:
    // Restarts the count each time the card is shown. The routine reads label and text on every
    // step instead of copying them, so they may be set after the component is added. The handle is
    // checked because the label can be gone by then.
    void OnEnable() override {
        dots_ = 0;
        StartRoutine(0, [this]() -> Wait {
            if (Text* shown = label.Get()) {
                shown->text = text + std::string(static_cast<std::size_t>(dots_), '.');
            }
            // Runs through 0, 1, 2, 3 and back to 0, so a full cycle takes four steps of 0.4
            // seconds, or 1.6 seconds.
            dots_ = (dots_ + 1) % 4;
            return Wait::Seconds(0.4);
        });
    }
    // The routine captures this component and shares dots_; one left running past a hide could
    // advance the counter alongside the one that the next OnEnable starts.
    void OnDisable() override { StopAllRoutines(); }

  private:
    int dots_ = 0;
};

// Lives only for the duration of one Build call. Button listeners therefore must not capture the
// builder itself; they capture the engine, a controller or a copied callback instead.
class Builder {
  public:
    Builder(Engine& engine, const LoginSplash::PlayOffline& playOffline)
        : engine_(engine), playOffline_(playOffline) {}

    void Build() {
        // Has to come before anything that calls Tr, since the translated strings are put into the
        // labels as they are built.
        Language::UseStoredChoice(engine_.settings());
        GameScene::EnsureSharedPictures(engine_);
        BuildConnectionLost();
        BuildReconnecting();
        // The login, register and reset forms dereference this pointer, so it is set before they
        // are built.
        backend_ = &EnsureBackendManager();

        GameObject& canvas =
            Place(engine_.CreateObject(std::string(LoginSplash::kCanvas)), {0, 0}, kReferenceLayout);
        // Kept off during assembly so that StartScriptController and the loading dots do not go
        // live with their pointers still unset; for example, the start script gets its coin labels
        // only in BuildChoices.
        canvas.SetActive(false);
        AddImage(canvas, Sprite{}, art::kBackground);
        BuildHeader(canvas);
        GameObject& splash = BuildSplash(canvas);
        // The social controller outlives the scene; a new one (and with it the automatic sign-in) comes only
        // after a switch of user destroyed the old.
        FacebookManager* surviving = GameManager::Instance().facebookManager.Get();
        GameObject& facebookObject =
            surviving ? surviving->gameObject() : engine_.CreateObject("FacebookManager");
        // A newly made object is switched off before the component is added, which holds the
        // controller back until its panels exist. A surviving one is left as it is.
        if (surviving == nullptr) {
            facebookObject.SetActive(false);
        }
        facebook_ = surviving ? surviving : &facebookObject.AddComponent<FacebookManager>();
        // Set on every build, also for a surviving controller, because its earlier pointer
        // belonged to a screen built before this one.
        facebook_->splashCanvas = &splash;

        auto& start = canvas.AddComponent<StartScriptController>();
        start.splashCanvas = &splash;
        BuildChoices(canvas, start);
        BuildLoginDialog(canvas);
        BuildRegisterDialog(canvas);
        BuildForgetDialog(canvas);

        // The canvas goes first, so that whatever a new social controller does on being switched
        // on finds the screen already active and wired.
        canvas.SetActive(true);
        facebookObject.SetActive(true);
    }

  private:
    // Asks GameManager first, so coming back to this screen reuses the running manager instead of
    // adding a second one beside it.
    BackendManager& EnsureBackendManager() {
        if (BackendManager* existing = GameManager::Instance().backendManager.Get()) {
            return *existing;
        }
        return engine_.CreateObject("BackendManager").AddComponent<BackendManager>();
    }

    // What the "Play offline" buttons run; it outlives this builder.
    std::function<void()> PlayOffline() const {
        // Copies the callback and keeps a reference to the engine only, because the
        // connection-lost dialog holds this function long after the builder is gone. That dialog
        // is looked up at press time, as a switch of user may have destroyed it, and is hidden
        // first so that it does not stay over the offline game. An empty callback is skipped.
        return [&engine = engine_, play = playOffline_] {
            if (ConnectionLostController* dialog = GameManager::Instance().connectionLost.Get()) {
                if (dialog->canvas) {
                    dialog->canvas->SetActive(false);
                }
            }
            if (play) {
                play(engine);
            }
        };
    }

    void BuildHeader(GameObject& canvas) {
        AddLabel(canvas, "Title", "TIRAVEL", 150, art::kLightText, {0, -760}, {1000, 180}, true);
        AddLabel(canvas, "Subtitle", Tr("loginSubtitle"), 44, art::kSubtle, {0, -640}, {1000, 70});
        GameObject& row = Place(canvas.CreateChild("Pawns"), {0, -470}, {600, 140});
        for (int slot = 0; slot < art::kSlotCount; ++slot) {
            // Leaves a gap in the middle for the dice: slots 0 to 3 land at x -270, -150, 150 and
            // 270. The inner pawns end at -90 and 90, and the 140 wide dice spans -70 to 70, which
            // leaves 20 on either side.
            const float x = -270.0f + 120.0f * static_cast<float>(slot) + (slot >= 2 ? 180.0f : 0.0f);
            AddImage(Place(row.CreateChild("Pawn"), {x, 0}, {120, 120}), art::Pawn(slot), Color::White());
        }
        AddImage(Place(row.CreateChild("Dice"), {0, 0}, {140, 140}), art::DiceFace(6), Color::White());
    }

    GameObject& BuildSplash(GameObject& canvas) {
        GameObject& splash =
            Place(canvas.CreateChild(std::string(LoginSplash::kSplash)), {0, 0}, kReferenceLayout);
        GameObject& card = Place(splash.CreateChild("Card"), {0, 160}, {860, 520});
        AddImage(card, art::Panel(), art::kPanel);
        AddImage(Place(card.CreateChild("Coin"), {0, -120}, {150, 150}), art::Coin(), Color::White());
        Text& status =
            AddLabel(card, "Status", Tr("loginSigningIn"), 56, art::kPanelText, {0, 40}, {760, 90}, true);
        AddLabel(card, "Detail", Tr("loginConnecting"), 36, art::kMuted, {0, 140}, {760, 70});
        auto& dots = splash.AddComponent<LoadingDots>();
        dots.label = &status;
        dots.text = Tr("loginSigningIn");
        // Left hidden; showing the card later also starts the dots through LoadingDots::OnEnable.
        splash.SetActive(false);
        return splash;
    }

    // Needs facebook_ to be set already. The listeners hold a reference to that controller, which
    // lives on its own object outside the canvas.
    void BuildChoices(GameObject& canvas, StartScriptController& start) {
        GameObject& choices =
            Place(canvas.CreateChild(std::string(LoginSplash::kChoices)), {0, 250}, {960, 1120});
        AddImage(choices, art::Panel(), art::kPanel);
        AddLabel(choices, "Title", Tr("loginChoose"), 52, art::kPanelText, {0, -460}, {880, 90}, true);
        FacebookManager& facebook = *facebook_;
        start.fbLoginCoinText =
            &AddRewardButton(choices, "FbLoginButton", Tr("loginSocial"), -310, art::kSocialBlue,
                             [&facebook] { facebook.FBLoginWithoutLink(); });
        start.guestLoginCoinText = &AddRewardButton(choices, "GuestLoginButton", Tr("loginGuest"), -130,
                                                    art::kAccent, [&facebook] { facebook.GuestLogin(); });
        AddButton(choices, "EmailLoginButton", Tr("loginEmail"), {-215, 45}, {410, 130}, kSecondary, 40,
                  art::kPanelText)
            .onClick.AddListener([&facebook] { facebook.IDLoginButtonPressed(); });
        AddButton(choices, "RegisterButton", Tr("loginRegister"), {215, 45}, {410, 130}, kSecondary, 40,
                  art::kPanelText)
            .onClick.AddListener([&facebook] { facebook.IDRegisterButtonPressed(); });
        AddLabel(choices, "OfflineNote", Tr("loginOfflineNote"), 34, art::kMuted, {0, 185}, {880, 60});
        AddConfirmButton(choices, "PlayOfflineButton", Tr("loginOffline"), 300)
            .onClick.AddListener(PlayOffline());
        AddLabel(choices, "Footer", Tr("loginFooter"), 32, art::kMuted, {0, 460}, {880, 60});
        choices.SetActive(false);

        // The start script and the social controller share this one panel, so either can show or
        // hide it, and a change by one is seen by the other.
        start.LoginCanvas = &choices;
        facebook.loginCanvas = &choices;
        // These lookups go by object name and must match the names given to AddRewardButton above.
        facebook.facebookLoginButton = choices.Find("FbLoginButton");
        facebook.guestLoginButton = choices.Find("GuestLoginButton");
    }

    void BuildLoginDialog(GameObject& canvas) {
        FacebookManager& facebook = *facebook_;
        BackendManager& backend = *backend_;
        // The bindings name references inside the Dialog, so taking the address of dialog below
        // gives the scene object itself, not a local copy.
        const auto [dialog, panel] =
            AddDialog(canvas, LoginSplash::kLoginDialog, {960, 1000}, Tr("loginEmailTitle"), 160,
                      [&facebook] { facebook.CloseLoginDialog(); });
        InputField& email = AddInputField(panel, "Email", Tr("loginEmailField"), {0, -250}, kField);
        InputField& password =
            AddInputField(panel, Tr("loginPasswordField"), Tr("loginPasswordField"), {0, -95}, kField, true);
        // The wording is fixed here, so the controllers are given just the object to show or hide.
        GameObject& invalid =
            AddHiddenMessage(panel, "Invalid", Tr("loginWrong"), 36, art::kWarning, 30, 70).gameObject();
        AddConfirmButton(panel, "LoginButton", Tr("loginLogIn"), 160).onClick.AddListener([&backend] {
            backend.LoginWithEmailAccount();
        });
        AddLink(panel, "ForgotButton", Tr("loginForgot"), {0, 300}, {700, 80})
            .onClick.AddListener([&facebook] { facebook.showForgetPasswordDialog(); });
        AddLink(panel, "CreateButton", Tr("loginCreate"), {0, 400}, {700, 80})
            .onClick.AddListener([&facebook] { facebook.showRegisterDialog(); });

        // Both sign-in controllers work this form.
        const auto share = [&](auto& controller) {
            controller.loginEmail = &email;
            controller.loginPassword = &password;
            controller.loginInvalidEmailorPassword = &invalid;
        };
        share(facebook);
        share(backend);
        // Set outside share because the two controllers keep the dialog under different member
        // names.
        facebook.idLoginDialog = &dialog;
        backend.loginCanvas = &dialog;
    }

    void BuildRegisterDialog(GameObject& canvas) {
        FacebookManager& facebook = *facebook_;
        BackendManager& backend = *backend_;
        const auto [dialog, panel] =
            AddDialog(canvas, LoginSplash::kRegisterDialog, {960, 1060}, Tr("registerTitle"), 160,
                      [&facebook] { facebook.CloseRegisterDialog(); });
        InputField& email = AddInputField(panel, "Email", Tr("loginEmailField"), {0, -280}, kField);
        InputField& password = AddInputField(panel, Tr("loginPasswordField"), Tr("registerPasswordField"),
                                             {0, -130}, kField, true);
        InputField& nickname =
            AddInputField(panel, Tr("registerNicknameField"), Tr("registerNicknameField"), {0, 20}, kField);
        // Limits nicknames to 24 characters; this form sets no limit of its own on the email and
        // password.
        nickname.characterLimit = 24;
        // Starts without text, unlike the message in the login form, and goes to the backend
        // alone, as a Text that it can fill in.
        Text& invalid = AddHiddenMessage(panel, "Invalid", "", 34, art::kWarning, 145, 90);
        AddConfirmButton(panel, "RegisterButton", Tr("loginRegister"), 280).onClick.AddListener([&backend] {
            backend.RegisterNewAccountWithID();
        });
        // The promised amount is taken from the guest starting coins constant, so the note follows
        // a change of that value.
        AddLabel(
            panel, "Note",
            Language::TrWith("registerNote", "coins", std::to_string(StaticStrings::initCoinsCountGuest)), 32,
            art::kMuted, {0, 420}, {840, 60});

        const auto share = [&](auto& controller) {
            // The lambda is compiled once for each controller type, so both classes must declare
            // these three members under exactly these names.
            controller.regiterEmail = &email;
            controller.registerPassword = &password;
            controller.registerNickname = &nickname;
        };
        share(facebook);
        share(backend);
        facebook.idRegisterDialog = &dialog;
        backend.registerCanvas = &dialog;
        backend.registerInvalidInput = &invalid;
    }

    void BuildForgetDialog(GameObject& canvas) {
        FacebookManager& facebook = *facebook_;
        BackendManager& backend = *backend_;
        const auto [dialog, panel] =
            AddDialog(canvas, LoginSplash::kForgetDialog, {960, 860}, Tr("resetTitle"), 120,
                      [&facebook] { facebook.CloseForgetPasswordDialog(); });
        AddLabel(panel, "Explanation", Tr("resetExplanation"), 36, art::kMuted, {0, -200}, {840, 110});
        InputField& email = AddInputField(panel, "Email", Tr("loginEmailField"), {0, -60}, kField);
        Text& information = AddHiddenMessage(panel, "Information", "", 34, art::kPanelText, 80, 90);
        AddConfirmButton(panel, "SendButton", Tr("resetSend"), 230).onClick.AddListener([&backend] {
            backend.resetPassword();
        });
        AddLink(panel, "BackButton", Tr("resetBack"), {0, 350}, {600, 80}).onClick.AddListener([&facebook] {
            facebook.CloseForgetPasswordDialog();
        });

        facebook.forgetPasswordDialog = &dialog;
        facebook.resetPasswordEmail = &email;
        // Both controllers get the same line in different forms: the social one as an object to
        // show or hide, the backend as a Text to write to. The backend gets no pointer to the
        // dialog itself.
        facebook.resetPasswordInformationText = &information.gameObject();
        backend.resetPasswordEmail = &email;
        backend.resetPasswordInformationText = &information;
    }

    // The connection-lost dialog: it outlives the scene, so it is made once per run (again after a switch
    // of user, which destroys it).
    void BuildConnectionLost() {
        if (engine_.Find(LoginSplash::kConnectionLost) != nullptr) {
            return;
        }
        GameObject& root =
            Place(engine_.CreateObject(std::string(LoginSplash::kConnectionLost)), {0, 0}, kReferenceLayout);
        // The controller sits on the root, which stays active; only the dialog child is switched
        // on and off, so hiding the dialog does not switch off its controller.
        auto& controller = root.AddComponent<ConnectionLostController>();
        GameObject& dialog = Place(root.CreateChild(std::string(LoginSplash::kConnectionLostDialog)), {0, 0},
                                   kReferenceLayout);
        AddImage(dialog, Sprite{}, kBackdrop);
        GameObject& panel = Place(dialog.CreateChild("Panel"), {0, 0}, {920, 860});
        AddImage(panel, art::Panel(), art::kPanel);
        AddLabel(panel, "Title", Tr("lostTitle"), 56, art::kPanelText, {0, -330}, {840, 90}, true);
        AddLabel(panel, "Text", Tr("lostText"), 38, art::kMuted, {0, -190}, {820, 150});
        AddButton(panel, "PlayOfflineButton", Tr("loginOffline"), {0, -10}, {780, 150}, art::kConfirm, 52)
            .onClick.AddListener(PlayOffline());
        // Signing in again starts over from the sign-in screen, as the game did when it started.
        AddButton(panel, "TryAgainButton", Tr("lostTryAgain"), {0, 150}, {780, 120}, kSecondary, 44,
                  art::kPanelText)
            .onClick.AddListener([] {
                // Looked up when pressed rather than captured, because this dialog outlives the
                // scene and the manager present at build time may have been replaced or be gone.
                if (BackendManager* backend = GameManager::Instance().backendManager.Get()) {
                    backend->switchUser();
                }
            });
        AddButton(panel, "QuitButton", Tr("lostQuit"), {0, 300}, {780, 120}, kSecondary, 44, art::kPanelText)
            .onClick.AddListener([&controller] { controller.closeApp(); });
        dialog.SetActive(false);
        controller.canvas = &dialog;
    }

    // The reconnecting window: like the connection-lost dialog it outlives the scene, and is made once per
    // run. It covers the screen, so nothing that needs the server is pressed while it is away.
    void BuildReconnecting() {
        if (ReconnectWindowController::Find(engine_) != nullptr) {
            return;
        }
        GameObject& root =
            Place(engine_.CreateObject(ReconnectWindowController::kObjectName), {0, 0}, kReferenceLayout);
        auto& controller = root.AddComponent<ReconnectWindowController>();
        GameObject& window = Place(root.CreateChild("Window"), {0, 0}, kReferenceLayout);
        AddImage(window, Sprite{}, kBackdrop);
        GameObject& panel = Place(window.CreateChild("Panel"), {0, 0}, {920, 620});
        AddImage(panel, art::Panel(), art::kPanel);
        // The heading and the countdown start empty and are handed to the controller, while the
        // text between them stays fixed.
        controller.heading = &AddLabel(panel, "Title", "", 56, art::kPanelText, {0, -200}, {840, 90}, true);
        AddLabel(panel, "Text", "The game server cannot be reached. The game keeps trying.", 38, art::kMuted,
                 {0, -70}, {820, 130});
        controller.countdown =
            &AddLabel(panel, "Countdown", "", 44, art::kPanelText, {0, 50}, {820, 80}, true);
        AddButton(panel, "CancelButton", "CANCEL", {0, 190}, {780, 120}, kSecondary, 44, art::kPanelText)
            .onClick.AddListener([&controller] { controller.cancel(); });
        // As with the connection-lost dialog, only the child is hidden and the root with its
        // controller stays active.
        window.SetActive(false);
        controller.window = &window;
    }

    Engine& engine_;
    // Held by value, unlike the engine, so PlayOffline can copy it into listeners.
    LoginSplash::PlayOffline playOffline_;
    // Null until Build fills in both pointers; the panel builders dereference them without a
    // check, so the order of calls in Build matters.
    BackendManager* backend_ = nullptr;
    FacebookManager* facebook_ = nullptr;
};

}  // namespace

void LoginSplash::Register(SceneManager& scenes, PlayOffline playOffline) {
    // The callback is captured by copy, so it is still there whenever the scene is loaded, however
    // often that happens.
    scenes.Register(std::string(kName), [playOffline](Engine& engine) { Build(engine, playOffline); });
}

void LoginSplash::Build(Engine& engine, const PlayOffline& playOffline) {
    Builder(engine, playOffline).Build();
}

}  // namespace tiravel
