/*
 * Runs the player's sign-in from the game's start and drives the sign-in screen's panels. The
 * stored "LoggedType" picks the path: guest and email accounts go straight to BackendManager,
 * while a social login first needs a token, either kept from an earlier login or obtained through
 * the provider's dialog. With a token, a social session requests the player's name and picture,
 * and the picture's reply is what hands over to the backend, to log in or to link as GameManager's
 * LinkFbAccount says. Replies can arrive late, so the callbacks hold a handle to this object and
 * check it, or work through GameManager alone. The backend has to be found and the token given to
 * the social client before a session starts.
 */
#include "social/FacebookManager.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "core/GameManager.h"
#include "core/Settings.h"
#include "core/StaticStrings.h"
#include "online/BackendManager.h"
#include "online/ControlAvatars.h"
#include "platform/Button.h"
#include "platform/CredentialStore.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/services/PictureDownloader.h"
#include "platform/services/SocialLoginPrompt.h"
#include "social/FacebookFriendsMenu.h"

namespace tiravel {
namespace {

// An empty handle is skipped, so a panel that the scene does not supply needs no check at the
// call.
void SetActive(const Handle<GameObject>& object, bool active) {
    if (GameObject* target = object.Get()) {
        target->SetActive(active);
    }
}

void Clear(const Handle<InputField>& field) {
    if (InputField* input = field.Get()) {
        input->SetText("");
    }
}

// The text at `pointer` in a reply, or "" where the reply has none.
std::string TextAt(const nlohmann::json& reply, const char* pointer) {
    // The pointer walks nested keys, as "/picture/data/url" does. `contains` is asked first
    // because `at` throws on a missing step, and the type check turns a value that is no string
    // into "": {"id": 42} read at "/id" gives "".
    const nlohmann::json::json_pointer at(pointer);
    return reply.contains(at) && reply.at(at).is_string() ? reply.at(at).get<std::string>() : std::string();
}

void DebugLog(const char* text) {
    if (Settings::DebugLogEnabled()) {
        Log::Info("{}", text);
    }
}

}  // namespace

const std::vector<std::string> FacebookManager::kReadPermissions = {"public_profile", "email",
                                                                    "user_friends"};

ISocialLoginClient* FacebookManager::Social() {
    return engine().services().socialLogin;
}

// Returns null, with an error in the log, when Awake found no BackendManager or it is gone since;
// callers check the result before use.
BackendManager* FacebookManager::Backend() {
    BackendManager* backend = backendManager.Get();
    if (backend == nullptr) {
        Log::Error("The sign-in has no BackendManager to sign in with");
    }
    return backend;
}

// Registers this object with GameManager, keeps it across scene changes and starts the sign-in
// once per run of the game: `logged` lives in GameManager, so a manager created later returns
// early. The backend is looked up before InitCallback because the guest and email paths use it at
// once.
void FacebookManager::Awake() {
    DebugLog("FBManager awake");
    GameManager& game = GameManager::Instance();
    game.facebookManager = this;
    game.signInScreen = Handle<ISignInScreen>(this, *this);
    engine().DontDestroyOnLoad(gameObject());
    if (GameObject* holder = engine().Find("BackendManager")) {
        backendManager = holder->GetComponent<BackendManager>();
    }
    if (game.logged) {
        return;
    }
    // The desktop's social client is ready as soon as it exists; without one the other sign-ins still work.
    InitCallback();
    game.logged = true;
}

void FacebookManager::Start() {
    DebugLog("FBManager start");
    GameManager& game = GameManager::Instance();
    game.facebookManager = this;
    game.signInScreen = Handle<ISignInScreen>(this, *this);
    FbLoginButton = engine().Find("FbLoginButton");
    facebookFriendsMenu = game.facebookFriendsMenu;
}

void FacebookManager::OnDestroy() {
    // A dialog of the provider that outlives this object must not leave the game paused.
    engine().clock().SetTimeScale(1.0);
    GameManager& game = GameManager::Instance();
    // Only the registered manager clears the registration; one destroyed after another has taken
    // its place must leave the newer entry alone.
    if (game.facebookManager.Get() == this) {
        game.facebookManager.Reset();
        game.signInScreen.Reset();
    }
}

void FacebookManager::InitCallback() {
    initSession();
}

// The argument says whether the game is visible, the reverse of what the method's name suggests:
// false, while the provider's dialog covers the game, stops the clock at 0, and true runs it at 1
// again.
void FacebookManager::OnHideGame(bool isGameShown) {
    engine().clock().SetTimeScale(isGameShown ? 1.0 : 0.0);
}

// Chooses the sign-in by the kind stored at the last accepted one. A value other than the three
// known here starts nothing, and the player picks on the sign-in screen.
void FacebookManager::initSession() {
    DebugLog("FbManager init session");
    const std::string loggedType = engine().settings().GetString(SettingsKeys::LoggedType);
    if (loggedType == "Facebook") {
        ISocialLoginClient* social = Social();
        // The store is read only when the client holds no token of its own. `restoredSession_`
        // marks a token that came from the store, which the provider may have withdrawn meanwhile;
        // the picture request is its first real test.
        if (social != nullptr && !social->CurrentAccessToken()) {
            if (const auto kept = KeptToken()) {
                social->UseAccessToken(*kept);
                restoredSession_ = true;
            }
        }
        if (social != nullptr && social->CurrentAccessToken()) {
            StartSocialSession();
        } else {
            // No token from an earlier login, or it expired: the provider asks again.
            FBLoginWithoutLink();
        }
    } else if (loggedType == "Guest") {
        if (BackendManager* backend = Backend()) {
            backend->Login();
        }
    } else if (loggedType == "EmailAccount") {
        if (BackendManager* backend = Backend()) {
            backend->LoginWithEmailAccount();
        }
    }
}

// Expects the social client to hold a token already. Both requests go out together, and LoggedIn
// is set without waiting for the backend's answer, so it speaks of the social session only.
void FacebookManager::StartSocialSession() {
    const ISocialLoginClient* social = Social();
    const auto token = social ? social->CurrentAccessToken() : std::nullopt;
    GameManager::Instance().facebookIDMy = token ? token->userId : std::string();
    callApiToGetName();
    getMyProfilePicture(GameManager::Instance().facebookIDMy);
    LoggedIn = true;
}

// ---- the social login

void FacebookManager::FBLogin() {
    // With a social session open, the same button starts a match instead of a login.
    if (LoggedIn) {
        startRandomGame();
        return;
    }
    // Blocks a second press while the dialog is open; AuthCallback enables the buttons again when
    // no token comes back.
    SetSignInButtonsInteractable(false);
    AskForLogin("");
}

// The provider's dialog asks who logs in; the social client then logs in with what the player gave.
void FacebookManager::AskForLogin(const std::string& problem) {
    // `problem` is the line the dialog shows, empty on the first try. A refused login calls this
    // method again with kRefusedLogin, so the player can retry as often as needed; the loop ends
    // with a token or a cancel, and both go to AuthCallback.
    ISocialLoginPrompt* prompt = engine().services().socialLoginPrompt;
    if (prompt == nullptr || Social() == nullptr) {
        Log::Error("No social network to log in with");
        // Reported like a login without a token, so the buttons and panels go back to a usable
        // state.
        AuthCallback(SocialLoginResult{std::nullopt, {}, "no social network"});
        return;
    }
    prompt->Ask(
        problem,
        [self = Self()](bool isGameShown) {
            if (FacebookManager* me = self.Get()) {
                me->OnHideGame(isGameShown);
            }
        },
        [self = Self()](std::optional<SocialCredentials> credentials) {
            // The dialog may close after this object is destroyed, so the handle is resolved now
            // and the callback does nothing if it is empty.
            FacebookManager* me = self.Get();
            if (me == nullptr) {
                return;
            }
            ISocialLoginClient* social = me->Social();
            if (!credentials || social == nullptr) {
                me->AuthCallback(SocialLoginResult{std::nullopt, {}, "cancelled"});
                return;
            }
            social->LogInWithReadPermissions(*credentials, kReadPermissions,
                                             [self](const SocialLoginResult& result) {
                                                 FacebookManager* again = self.Get();
                                                 if (again == nullptr) {
                                                     return;
                                                 }
                                                 // The text "cancelled" tells a player who gave up
                                                 // from a provider that said no. An error such as
                                                 // "wrong password" asks again, while "cancelled"
                                                 // falls through to AuthCallback.
                                                 if (!result.token && result.error != "cancelled") {
                                                     Log::Error("Social login refused: {}", result.error);
                                                     again->AskForLogin(kRefusedLogin);
                                                     return;
                                                 }
                                                 again->AuthCallback(result);
                                             });
        });
}

// The flag has to be set before the login begins: AuthCallback reads it to leave the panels alone,
// and the picture's reply reads it to link the account instead of logging in with it.
void FacebookManager::FBLinkAccount() {
    GameManager::Instance().LinkFbAccount = true;
    FBLogin();
}

void FacebookManager::FBLoginWithoutLink() {
    GameManager::Instance().LinkFbAccount = false;
    FBLogin();
}

// Unlike FBLogin, does nothing when a social session is already open, so this click cannot start a
// match.
void FacebookManager::FacebookLoginClick() {
    if (!LoggedIn) {
        Log::Info("Not LoggedIn, Facebook Login Clicked");
        FBLogin();
    }
}

void FacebookManager::IDLogin() {
    if (!LoggedIn) {
        FBLogin();
    }
}

void FacebookManager::GuestLogin() {
    if (!LoggedIn) {
        if (BackendManager* backend = Backend()) {
            backend->Login();
        }
    }
}

void FacebookManager::SetSignInButtonsInteractable(bool interactable) {
    for (const Handle<GameObject>& object : {facebookLoginButton, guestLoginButton}) {
        if (GameObject* target = object.Get()) {
            if (auto* button = target->GetComponent<Button>()) {
                button->interactable = interactable;
            }
        }
    }
}

// Every social login that went through the dialog ends here. Without a token the choices come
// back; with one, the token is stored and the session starts.
void FacebookManager::AuthCallback(const SocialLoginResult& result) {
    if (!result.token) {
        SetSignInButtonsInteractable(true);
        Log::Info("User cancelled login");
        // A sign-in at start that the player cancelled goes back to the choices, not to a wait for ever.
        if (!GameManager::Instance().LinkFbAccount) {
            SetActive(splashCanvas, false);
            SetActive(loginCanvas, true);
        }
        return;
    }
    KeepToken(*result.token);
    // The token is fresh from the provider, so a failed picture request must not be taken for an
    // outdated kept token and sign the player out.
    restoredSession_ = false;
    Log::Info("FaceBook Login Success");
    for (const std::string& permission : result.token->permissions) {
        Log::Info("{}", permission);
    }
    // "LoggedType" is stored once the backend took the login (BackendManager), not here: a refused
    // sign-in or link must not change how the next start signs in.
    if (!GameManager::Instance().LinkFbAccount) {
        SetActive(loginCanvas, false);
        SetActive(splashCanvas, true);
    }
    StartSocialSession();
}

void FacebookManager::callApiToGetName() {
    if (ISocialLoginClient* social = Social()) {
        social->GraphRequest("me?fields=name", [self = Self()](const GraphResult& result) {
            if (FacebookManager* me = self.Get()) {
                me->APICallbackName(result);
            }
        });
    }
}

// A failure here only leaves the name as it was: the sign-in itself hangs on the picture request,
// not on this reply.
void FacebookManager::APICallbackName(const GraphResult& result) {
    if (!result.error.empty()) {
        Log::Error("Name request failed: {}", result.error);
        return;
    }
    // With `false` as the last argument the parser reports bad text as a discarded value instead
    // of throwing, and that value fails the `is_object` test below.
    const auto reply = nlohmann::json::parse(result.rawResult, nullptr, false);
    if (!reply.is_object() || !reply.contains("name") || !reply["name"].is_string()) {
        Log::Error("Name reply without a name");
        return;
    }
    GameManager::Instance().nameMy = reply["name"].get<std::string>();
    Log::Info("My name {}", GameManager::Instance().nameMy);
}

// The id is not used, since "/me" names the token's owner. Besides fetching the picture's address,
// the reply is the step that continues to the backend, so a change here affects the whole social
// sign-in.
void FacebookManager::getMyProfilePicture(const std::string& /*userID*/) {
    ISocialLoginClient* social = Social();
    if (social == nullptr) {
        return;
    }
    social->GraphRequest(
        "/me?fields=picture.width(200).height(200)", [self = Self()](const GraphResult& result) {
            FacebookManager* me = self.Get();
            if (me == nullptr) {
                return;
            }
            if (!result.error.empty()) {
                Log::Error("Error retreiving image: {}", result.error);
                if (me->restoredSession_) {
                    // The provider no longer takes the kept token: the player logs in again.
                    me->restoredSession_ = false;
                    // SignOut comes first because it sets LoggedIn to false and erases the kept
                    // token. With LoggedIn still true, FBLogin would start a random match instead
                    // of opening the dialog.
                    me->SignOut();
                    me->FBLoginWithoutLink();
                }
                return;
            }
            const auto reply = nlohmann::json::parse(result.rawResult, nullptr, false);
            if (!reply.is_object()) {
                Log::Info("JEST NULL");
                return;
            }
            Log::Info("nie null");
            // `value` with a pointer throws on anything but an object, hence the test above. Where
            // the path is missing it gives "", so a player without a picture is still signed in.
            const auto url = reply.value(nlohmann::json::json_pointer("/picture/data/url"), std::string());
            GameManager& game = GameManager::Instance();
            game.avatarMyUrl = url;
            Log::Info("My avatar {}", url);
            // The download is not waited for; the backend call below goes out whether or not the
            // picture arrives.
            me->loadImageMy(url);
            if (BackendManager* backend = me->Backend()) {
                if (game.LinkFbAccount) {
                    backend->LinkFacebookAccount();
                } else {
                    backend->LoginWithFacebook();
                }
            }
        });
}

void FacebookManager::loadImageMy(const std::string& url) {
    IPictureDownloader* pictures = engine().services().pictures;
    if (pictures == nullptr) {
        return;
    }
    // The callback captures nothing and writes through GameManager, so it stays valid even if this
    // object is destroyed during the download.
    pictures->Download(url, [](const Sprite& picture) {
        // The network's picture is square; the game's avatar frames are round.
        const Sprite portrait = RoundPortrait(picture);
        GameManager& game = GameManager::Instance();
        game.avatarMy = portrait;
        game.facebookAvatar = portrait;
        // A link made in the menu: its avatar shows the picture now, not at the next start.
        if (GameObject* avatar = game.myAvatarWidget.Get()) {
            if (auto* image = avatar->GetComponent<Image>()) {
                image->sprite = portrait;
            }
        }
    });
}

// ---- the friends window

void FacebookManager::getFacebookInvitableFriends() {
    ISocialLoginClient* social = Social();
    if (alreadyGotFriends || social == nullptr) {
        return;
    }
    social->GraphRequest(kInvitableFriendsPath, [](const GraphResult& result) {
        if (!result.error.empty()) {
            Log::Warn("Something went wrong. {}  {}", result.error, result.rawResult);
            return;
        }
        const auto reply = nlohmann::json::parse(result.rawResult, nullptr, false);
        // `friends` points into `reply`, so `reply` must stay alive until the loop below is done.
        // A reply without a "data" array gives null and ends with a warning.
        const auto* friends = reply.is_object() && reply.contains("data") && reply["data"].is_array()
                                  ? &reply["data"]
                                  : nullptr;
        if (friends == nullptr) {
            Log::Warn("Something went wrong. no friends list  {}", result.rawResult);
            return;
        }
        Log::Info("Friends Count: {}", friends->size());
        // A window closed meanwhile keeps no rows: the next opening loads the list again.
        FacebookFriendsMenu* menu = GameManager::Instance().facebookFriendsMenu.Get();
        if (menu == nullptr || !menu->friendsMenu || !menu->friendsMenu->activeSelf()) {
            return;
        }
        // A missing field arrives as "": an entry {"id": "7"} is passed on with an empty name and
        // an empty picture address.
        for (const nlohmann::json& entry : *friends) {
            menu->AddFacebookFriend(TextAt(entry, "/name"), TextAt(entry, "/id"),
                                    TextAt(entry, "/picture/data/url"));
        }
    });
}

// ---- matchmaking

void FacebookManager::startRandomGame() {
    GameManager& game = GameManager::Instance();
    if (GameObject* screen = game.matchPlayerObject.Get()) {
        if (auto* matchmaking = screen->GetComponent<SetMyData>()) {
            matchmaking->MatchPlayer();
            matchmaking->setBackButton(true);
        }
    }
    if (BackendManager* backend = Backend()) {
        backend->JoinRoomAndStartGame();
    }
}

// ---- panels

void FacebookManager::showLoginDialog() {
    Log::Info("Shaow Login Duialouge");
    SetActive(idLoginDialog, true);
    SetActive(idRegisterDialog, false);
}

// Returns to the sign-in choices and resets the email dialog, so its next opening shows neither
// the old input nor the old error.
void FacebookManager::showLoginCanvas() {
    SetActive(loginCanvas, true);
    SetActive(idLoginDialog, false);
    SetActive(loginInvalidEmailorPassword, false);
    Clear(loginEmail);
    Clear(loginPassword);
}

void FacebookManager::CloseLoginDialog() {
    showLoginCanvas();
}

// Swaps from the email login dialog to registration, whereas IDRegisterButtonPressed gets there
// from the sign-in choices. Closing the dialog leads to the choices in both cases.
void FacebookManager::showRegisterDialog() {
    SetActive(idRegisterDialog, true);
    SetActive(idLoginDialog, false);
}

void FacebookManager::CloseRegisterDialog() {
    SetActive(loginCanvas, true);
    SetActive(idRegisterDialog, false);
    Clear(regiterEmail);
    Clear(registerPassword);
    Clear(registerNickname);
}

void FacebookManager::showForgetPasswordDialog() {
    SetActive(forgetPasswordDialog, true);
    SetActive(idLoginDialog, false);
}

// Goes back to the sign-in choices rather than to the email dialog it was opened from, and hides
// the information line so the next opening starts without it.
void FacebookManager::CloseForgetPasswordDialog() {
    SetActive(loginCanvas, true);
    SetActive(forgetPasswordDialog, false);
    SetActive(resetPasswordInformationText, false);
    Clear(resetPasswordEmail);
}

void FacebookManager::IDLoginButtonPressed() {
    SetActive(idLoginDialog, true);
    SetActive(loginCanvas, false);
}

void FacebookManager::IDRegisterButtonPressed() {
    SetActive(idRegisterDialog, true);
    SetActive(loginCanvas, false);
}

void FacebookManager::showLoadingCanvas() {
    SetActive(splashCanvas, true);
    SetActive(loginCanvas, false);
}

// Puts the player back in the email dialog from the loading view, with the address filled in and
// only the password left to type again.
void FacebookManager::ReopenEmailLogin(const std::string& email) {
    SetActive(splashCanvas, false);
    SetActive(loginCanvas, false);
    SetActive(idLoginDialog, true);
    if (InputField* field = loginEmail.Get()) {
        field->SetText(email);
    }
    Clear(loginPassword);
}

// Gives the stored token only if it can still be used; an absent store, unreadable text, a missing
// token or user id, or a past expiry all give nothing, and initSession then opens the dialog.
std::optional<SocialAccessToken> FacebookManager::KeptToken() {
    ICredentialStore* secrets = engine().services().credentials;
    const auto kept = secrets ? secrets->Load(kKeptTokenSecret) : std::nullopt;
    if (!kept) {
        return std::nullopt;
    }
    const auto stored = nlohmann::json::parse(*kept, nullptr, false);
    // `is_object` must be tested first because `value` throws on other types. A missing key yields
    // a null value, which is no string, so the two `get` calls below cannot fail.
    if (!stored.is_object() || !stored.value("token", nlohmann::json()).is_string() ||
        !stored.value("userId", nlohmann::json()).is_string()) {
        return std::nullopt;
    }
    SocialAccessToken token;
    token.tokenString = stored["token"].get<std::string>();
    token.userId = stored["userId"].get<std::string>();
    token.expiresAt = stored.value("expiresAt", std::int64_t{0});
    token.permissions = stored.value("permissions", std::vector<std::string>{});
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(engine().wallClock().Now().time_since_epoch())
            .count();
    // `expiresAt` counts milliseconds since the epoch, and 0 means no expiry. With `now` at 5000,
    // a token expiring at 5000 is dropped, one at 5001 is used, and one at 0 is used at any time.
    if (token.expiresAt != 0 && token.expiresAt <= now) {
        return std::nullopt;
    }
    return token;
}

// The keys written here are the ones KeptToken reads, so a renamed key has to change in both.
// Without a credential store nothing is kept, and the next start asks the player again.
void FacebookManager::KeepToken(const SocialAccessToken& token) {
    if (ICredentialStore* secrets = engine().services().credentials) {
        const nlohmann::json kept{{"token", token.tokenString},
                                  {"userId", token.userId},
                                  {"expiresAt", token.expiresAt},
                                  {"permissions", token.permissions}};
        secrets->Store(kKeptTokenSecret, kept.dump());
    }
}

void FacebookManager::ForgetKeptToken() {
    if (ICredentialStore* secrets = engine().services().credentials) {
        secrets->Erase(kKeptTokenSecret);
    }
}

// Ends the social session on the client, in the store and in this object; all three are needed,
// since a token left in either of the first two would be picked up again by initSession. The
// stored "LoggedType" is not touched here.
void FacebookManager::SignOut() {
    if (ISocialLoginClient* social = Social()) {
        social->LogOut();
    }
    ForgetKeptToken();
    LoggedIn = false;
}

void FacebookManager::destroy() {
    if (IsAlive()) {
        engine().Destroy(&gameObject());
    }
}

}  // namespace tiravel
