/*
 * Signs a player in without a screen by working the sign-in scene's own buttons and fields, then
 * prints the player as JSON. RunHeadlessSignIn parses the server address, builds a
 * HeadlessOnlineGame and hands it to SignInThroughSplash. That function loads the scene, presses
 * what `signIn` asks for and steps the driver until the menu is active, the screen shows a problem
 * or the time runs out. SignInRun does the pressing and reads the screen, while
 * AnsweringLoginPrompt stands in for the social dialog and is registered with the engine only
 * during the sign-in.
 */
#include "app/HeadlessSignIn.h"

#include <chrono>
#include <cstdlib>
#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <thread>

#include "app/OnlineServices.h"
#include "core/GameManager.h"
#include "core/StaticStrings.h"
#include "online/BackendManager.h"
#include "platform/Engine.h"
#include "platform/HeadlessDriver.h"
#include "platform/Paths.h"
#include "platform/Widgets.h"
#include "platform/services/SocialLoginPrompt.h"
#include "scenes/GameScene.h"
#include "scenes/LoginSplash.h"
#include "scenes/MenuScene.h"

namespace tiravel {
namespace {

using namespace std::chrono_literals;
// Longer than a request's deadline, so a silent server ends in its named error first.
constexpr auto kGiveUpAfter = 25s;

// The provider's dialog without a screen: it answers once with the identity and password given; asked
// again (the login was refused) it cancels and keeps why.
class AnsweringLoginPrompt : public ISocialLoginPrompt {
  public:
    explicit AnsweringLoginPrompt(std::optional<SocialCredentials> credentials)
        : credentials_(std::move(credentials)) {}
    void Ask(const std::string& problem, std::function<void(bool)> /*onHideGame*/,
             std::function<void(std::optional<SocialCredentials>)> onAnswer) override {
        // An empty problem leaves the earlier reason in place, so SignInRun::Problem can still
        // report it.
        if (!problem.empty()) {
            lastProblem = problem;
        }
        // Moving out of an optional leaves it engaged, so the reset is what makes a second Ask
        // answer with nothing. It comes before the callback because the callback may lead straight
        // to another Ask.
        auto answer = std::move(credentials_);
        credentials_.reset();
        onAnswer(std::move(answer));
    }
    std::string lastProblem;

  private:
    std::optional<SocialCredentials> credentials_;
};

// The environment wins even when the variable is set but empty, and the input is then not read.
// Without the variable, input that has already ended gives an empty password.
std::string Password(std::istream& in) {
    if (const char* fromEnvironment = std::getenv("TIRAVEL_PASSWORD")) {
        return fromEnvironment;
    }
    std::string line;
    std::getline(in, line);
    return line;
}

// Plays the user: presses and fills the parts of the sign-in canvas by path and reads back what is
// shown. It owns neither the engine nor the driver, so both must outlive it.
class SignInRun {
  public:
    SignInRun(Engine& engine, HeadlessDriver& driver) : engine_(engine), driver_(driver) {}

    // Looks the canvas up anew on each call, so no pointer is kept across a scene change. Null
    // when the canvas or the part is not there.
    GameObject* Part(std::string_view path) const {
        GameObject* canvas = engine_.Find(LoginSplash::kCanvas);
        return canvas ? canvas->Find(path) : nullptr;
    }
    bool Shown(std::string_view path) const {
        const GameObject* part = Part(path);
        return part != nullptr && part->activeInHierarchy();
    }
    // The step after the click lets the scene react before the next Fill or Press looks for its
    // part. A missing part is skipped, and the sign-in then ends through Problem or the time
    // limit.
    void Press(std::string_view path) {
        if (GameObject* part = Part(path)) {
            driver_.Click(part->WorldPosition());
            driver_.StepOnce();
        }
    }
    void Fill(std::string_view path, const std::string& text) {
        if (GameObject* part = Part(path)) {
            part->GetComponent<InputField>()->SetText(text);
        }
    }

    // What the player sees when the sign-in stopped short of the menu, or nothing while it goes on.
    std::optional<std::string> Problem(const AnsweringLoginPrompt& prompt) const {
        // The connection dialog hangs under an object of its own, not under the canvas, so Part
        // cannot find it. It is tested first and outranks the other messages.
        if (GameObject* lost = engine_.Find(LoginSplash::kConnectionLost);
            lost != nullptr && lost->Find(LoginSplash::kConnectionLostDialog)->activeInHierarchy()) {
            return "Connection lost: the game server cannot be reached";
        }
        if (Shown(LoginSplash::kLoginInvalid)) {
            return "Wrong e-mail or password";
        }
        if (Shown(LoginSplash::kRegisterInvalid)) {
            return Part(LoginSplash::kRegisterInvalid)->GetComponent<Text>()->text;
        }
        // Being back at the choices is not a failure in itself. It counts as a refused social
        // login only once the button can be pressed again and the prompt has kept a reason, or as
        // the final state after Settle.
        if (Shown(LoginSplash::kChoices)) {
            const auto* social = Part(LoginSplash::kSocialButton)->GetComponent<Button>();
            if (social->interactable && !prompt.lastProblem.empty()) {
                return "Social login refused: " + prompt.lastProblem;
            }
            if (settled_) {
                return "The sign-in choices";
            }
        }
        return std::nullopt;
    }
    void Settle() { settled_ = true; }

  private:
    Engine& engine_;
    HeadlessDriver& driver_;
    bool settled_ = false;
};

}  // namespace

bool SignInThroughSplash(Engine& engine, HeadlessDriver& driver, const LaunchOptions& options,
                         std::istream& in, std::ostream& out) {
    const std::string how = options.signIn;
    std::optional<SocialCredentials> socialCredentials;
    std::string password;
    // Guest and stored sign-ins need no password, so they leave the input unread.
    if (how.starts_with("email:") || how.starts_with("register:") || how.starts_with("social:")) {
        password = Password(in);
    }
    if (how.starts_with("social:")) {
        socialCredentials = SocialCredentials{how.substr(7), password};
    }
    AnsweringLoginPrompt prompt(socialCredentials);
    // The engine holds a plain pointer to this local object, so each return below clears it first.
    engine.services().socialLoginPrompt = &prompt;

    engine.scenes().LoadScene(LoginSplash::kName);
    driver.StepOnce();

    SignInRun run(engine, driver);
    if (how == "guest") {
        run.Press(LoginSplash::kGuestButton);
    } else if (how.starts_with("email:")) {
        run.Press(LoginSplash::kEmailButton);
        run.Fill(LoginSplash::kLoginEmail, how.substr(6));
        run.Fill(LoginSplash::kLoginPassword, password);
        run.Press(LoginSplash::kLoginConfirm);
    } else if (how.starts_with("register:")) {
        // The last colon splits the two parts: "register:a:b:Ann" gives the e-mail field "a:b" and
        // the nickname "Ann". Without a second colon everything goes to the e-mail field and the
        // nickname stays empty.
        const std::string rest = how.substr(9);
        const auto colon = rest.rfind(':');
        run.Press(LoginSplash::kRegisterButton);
        run.Fill(LoginSplash::kRegisterEmail, rest.substr(0, colon));
        run.Fill(LoginSplash::kRegisterPassword, password);
        run.Fill(LoginSplash::kRegisterNickname, colon == std::string::npos ? "" : rest.substr(colon + 1));
        run.Press(LoginSplash::kRegisterConfirm);
    } else if (how.starts_with("social:")) {
        run.Press(LoginSplash::kSocialButton);
    } else if (!engine.settings().HasKey(SettingsKeys::LoggedType)) {
        // With no `signIn` and no stored login type nothing will sign in by itself, so the choices
        // are the end result. With a stored type the loop below just waits for the automatic
        // sign-in.
        run.Settle();
    }

    // The limit is measured in real time, because the server's answers do not follow the driver's
    // game clock.
    const auto giveUp = std::chrono::steady_clock::now() + kGiveUpAfter;
    while (engine.scenes().activeSceneName() != MenuScene::kName) {
        if (const auto problem = run.Problem(prompt)) {
            out << *problem << "\n";
            engine.services().socialLoginPrompt = nullptr;
            return false;
        }
        if (std::chrono::steady_clock::now() > giveUp) {
            out << "Still signing in after " << kGiveUpAfter.count() << " s\n";
            engine.services().socialLoginPrompt = nullptr;
            return false;
        }
        // Leaves real time for the network. At 0.02 s of game time per step and at least 5 ms of
        // sleep, the game runs at most four times as fast as the wall clock.
        std::this_thread::sleep_for(5ms);
        driver.StepOnce();
    }
    engine.services().socialLoginPrompt = nullptr;
    return true;
}

namespace {

// Builds the options in a function because the engine is created in an initializer list. The
// profile must be one for which ProfileFolder gives a folder.
EngineOptions ProfileEngine(const LaunchOptions& options, std::uint64_t randomSeed) {
    EngineOptions engineOptions;
    engineOptions.settingsFile = *ProfileFolder(options.profile) / "settings.json";
    engineOptions.randomSeed = randomSeed;
    return engineOptions;
}

}  // namespace

// Members are built in the order of their declaration: `online` takes the engine and the
// credential store, so it comes last and is destroyed first. The scenes are registered here,
// before SignInThroughSplash loads one by name.
HeadlessOnlineGame::HeadlessOnlineGame(const LaunchOptions& options, std::uint64_t randomSeed,
                                       const net::ServerAddress& address, const IPictureDecoder& pictures)
    : engine(ProfileEngine(options, randomSeed)),
      driver(engine, kStepSeconds),
      secrets(OpenCredentialStore(options.profile, *ProfileFolder(options.profile))),
      online(engine, address, *secrets, pictures) {
    LoginSplash::Register(engine.scenes(), nullptr);
    MenuScene::Register(engine.scenes());
    GameScene::Register(engine.scenes());
}

int RunHeadlessSignIn(const LaunchOptions& options, const IPictureDecoder& pictures, std::istream& in,
                      std::ostream& out, std::ostream& err) {
    const auto address = net::ParseServerAddress(options.server);
    // A bad address ends with exit code 2 before an engine or a profile is touched, apart from
    // code 1 for a failed sign-in.
    if (!address.address) {
        err << "tiravel: " << address.error << "\n";
        return 2;
    }
    HeadlessOnlineGame headless(options, options.seed, *address.address, pictures);
    Engine& engine = headless.engine;
    if (!SignInThroughSplash(engine, headless.driver, options, in, out)) {
        return 1;
    }
    const GameManager& game = GameManager::Instance();
    // Read only after the menu is reached, when the sign-in has filled these globals. The JSON
    // library sorts object keys, so the line starts with "avatar" and not with "playerId".
    const nlohmann::json player = {{"playerId", BackendManager::BackendId},
                                   {"name", game.nameMy},
                                   {"coins", game.myPlayerData.GetCoins()},
                                   {"loggedType", engine.settings().GetString(SettingsKeys::LoggedType)},
                                   {"avatar", game.myPlayerData.GetAvatarIndex()}};
    out << player.dump() << "\n";
    return 0;
}

}  // namespace tiravel
