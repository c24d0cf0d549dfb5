// Sign-in, the initial record, the record load and switching user.
#include <string>

#include "core/GameManager.h"
#include "core/SceneNames.h"
#include "core/Settings.h"
#include "core/StaticGameVariablesController.h"
#include "core/StaticStrings.h"
#include "online/AccountScreens.h"
#include "online/BackendManager.h"
#include "online/DeviceCredentials.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/TextPattern.h"
#include "platform/services/SocialLogin.h"

namespace tiravel {
namespace {

// These values record how the player signed in. All three go into the device settings through
// KeepLoggedType; guest sign-in, registration, Facebook sign-in and linking also put theirs in the
// player's record, while a plain e-mail sign-in changes the settings only. Stored values have to
// keep matching these strings, so renaming one affects players who already have it saved.
constexpr const char* kGuestLoggedType = "Guest";
constexpr const char* kEmailLoggedType = "EmailAccount";
constexpr const char* kFacebookLoggedType = "Facebook";
// A new guest name is "Guest" plus this many digits, for example "Guest048213".
constexpr std::size_t kGuestNameDigits = 6;
// Counted in UTF-16 code units by Utf16Length, not in bytes or visible characters.
constexpr std::size_t kShortestPassword = 6;

// The address rule as it was written for .NET; PCRE2 reads it once its two conditionals spell their
// look-ahead out.
constexpr const char* kRegistrationEmailPattern =
    R"pattern(^(?(")(".+?(?<!\\)"@)|(([0-9a-z]((\.(?!\.))|[-!#\$%&'\*\+/=\?\^`\{\}\|~\w])*)(?<=[0-9a-z])@))(?(\[)(\[(\d{1,3}\.){3}\d{1,3}\])|(([0-9a-z][-\w]*[0-9a-z]*\.)+[a-z0-9][\-a-z0-9]{0,22}[a-z0-9]))$)pattern";

// Length in UTF-16 code units, as the password rule counts.
std::size_t Utf16Length(const std::string& text) {
    // Expects well-formed UTF-8, because only the lead byte of each sequence is looked at and the
    // bytes after it are skipped unread. Empty text gives 0.
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length of the sequence: below 0x80 one byte, below 0xE0 two,
        // below 0xF0 three, otherwise four.
        const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Only four-byte sequences lie outside the basic plane and need a surrogate pair. One
        // ASCII letter, one two-byte letter and one emoji take 1 + 2 + 4 = 7 bytes, but count as 1
        // + 1 + 2 = 4 units.
        units += bytes == 4 ? 2 : 1;
        i += bytes;
    }
    return units;
}

// Does nothing when the handle no longer leads to an object, so callers can pass optional widgets
// without a check.
void SetActive(const Handle<GameObject>& object, bool active) {
    if (GameObject* target = object.Get()) {
        target->SetActive(active);
    }
}

// A missing field reads the same as a blank one, so in registration it fails validation instead of
// crashing.
std::string TextOf(const Handle<InputField>& field) {
    const InputField* input = field.Get();
    return input ? input->text() : std::string();
}

// Brings its own leading line break, so a log call can append the result directly and gets no
// empty line when there are no details.
std::string DetailsOf(const BackendError& error) {
    return error.details.empty() ? std::string() : "\n" + error.details;
}

}  // namespace

// May return null, so each caller has to test the result. The calls a player starts (sign-in,
// registration, linking, recovery) then show the connection dialog; the follow-up reads and writes
// just stop, with this log line as the only trace.
IGameBackend* BackendManager::Backend() {
    IGameBackend* backend = engine().services().backend;
    if (backend == nullptr) {
        Log::Error("No game backend is connected");
    }
    return backend;
}

void BackendManager::ShowConnectionLost() {
    if (IConnectionLostDialog* dialog = GameManager::Instance().connectionLostDialog.Get()) {
        dialog->showDialog();
    }
}

void BackendManager::OnBackendError(const BackendError& error) {
    Log::Error("Backend error: {}", error.message);
}

// Saves right after setting, so the value does not wait for some later save. Callers run it from
// their success handlers, which means a failed attempt leaves the previous type in place.
void BackendManager::KeepLoggedType(std::string_view type) {
    engine().settings().SetString(SettingsKeys::LoggedType, type);
    engine().settings().Save();
}

// The display name is set to BackendId, not to the name the player sees, which lives in the record
// under PlayerName. BackendId must therefore be assigned before this is called.
void BackendManager::SetDisplayNameToBackendId() {
    if (IGameBackend* backend = Backend()) {
        backend->UpdateDisplayName(
            BackendId,
            [] {
                if (Settings::DebugLogEnabled()) {
                    Log::Info("Title Display name updated");
                }
            },
            [](const BackendError& error) {
                Log::Error("Title Display name updated error: {}", error.errorName);
            });
    }
}

// ---- guest

void BackendManager::Login() {
    // Signs in with an id kept on this device. The same id leads back to the same guest account on
    // later starts.
    DeviceCredentials credentials(engine().services().credentials, engine().settings());
    std::string guestId = credentials.GuestId().value_or("");
    if (guestId.empty()) {
        guestId = DeviceCredentials::NewGuid();
        // Kept before the request goes out, so a retry after a failed login sends the same id
        // instead of a fresh one.
        credentials.KeepGuestId(guestId);
    }
    IGameBackend* backend = Backend();
    if (backend == nullptr) {
        ShowConnectionLost();
        return;
    }
    backend->LoginWithCustomId(
        StaticStrings::BackendTitleID, guestId, true,
        [self = Self()](const LoginResult& result) {
            BackendManager* me = self.Get();
            if (me == nullptr) {
                return;
            }
            // Set before anything else, because the calls below read the signed-in player's id
            // from it.
            BackendId = result.playerId;
            std::map<std::string, std::string> update;
            if (result.newlyCreated) {
                // The initial record goes first and the values collected in update follow at the
                // end of the handler, so the generated name is not replaced by an initial one.
                me->setInitNewAccountData(false);
                std::string name = "Guest";
                for (std::size_t digit = 0; digit < kGuestNameDigits; ++digit) {
                    // Digits are added one by one as characters, which keeps leading zeros and a
                    // fixed name length.
                    name += static_cast<char>('0' + me->engine().random().Range(0, 9));
                }
                update[std::string(MyPlayerData::PlayerName)] = name;
                update[std::string(MyPlayerData::ImmunityKey)] = "0";
                update[std::string(MyPlayerData::SuperSixKey)] = "0";
                update[std::string(MyPlayerData::RubyKey)] = "0";
            } else {
                // An account that already exists may still lack the initial data, so its record is
                // checked first instead of being overwritten. No name is added to update here, and
                // a returning guest keeps the stored one.
                me->CheckIfFirstTitleLogin(BackendId, false);
            }
            update[std::string(SettingsKeys::LoggedType)] = kGuestLoggedType;
            me->SetDisplayNameToBackendId();
            GameManager::Instance().myPlayerData.UpdateUserData(update);
            me->KeepLoggedType(kGuestLoggedType);
            if (ISignInScreen* facebook = GameManager::Instance().signInScreen.Get()) {
                facebook->showLoadingCanvas();
            }
            // All four sign-in paths end with this call, after BackendId is known. Linking an
            // account does not make it.
            me->GetRealtimeToken();
        },
        [self = Self()](const BackendError& error) {
            Log::Error("Error logging in player with custom ID:{}", error.message);
            if (BackendManager* me = self.Get()) {
                me->ShowConnectionLost();
            }
        });
}

// ---- e-mail

BackendManager::EmailCredentials BackendManager::ChosenEmailCredentials() {
    // The form, once open, is what the player means: what he typed replaces what was stored.
    const bool formOpen = loginCanvas && loginCanvas->activeInHierarchy();
    // Picks one of two sources: the stored address and password when the form is closed and an
    // address was saved, otherwise the text in the form.
    SettingsStore& settings = engine().settings();
    if (!formOpen && settings.HasKey(SettingsKeys::EmailAccount)) {
        DeviceCredentials credentials(engine().services().credentials, settings);
        // A stored address without a stored password yields an empty password. The final true
        // marks the pair as stored, which makes OnEmailLoginFailed reopen the form if the backend
        // turns it down.
        return {settings.GetString(SettingsKeys::EmailAccount), credentials.EmailPassword().value_or(""),
                true};
    }
    return {TextOf(loginEmail), TextOf(loginPassword), false};
}

void BackendManager::LoginWithEmailAccount() {
    // Hides the message left by an earlier attempt, so it is not on screen while the new one is
    // pending.
    SetActive(loginInvalidEmailorPassword, false);
    const EmailCredentials used = ChosenEmailCredentials();
    IGameBackend* backend = Backend();
    if (backend == nullptr) {
        ShowConnectionLost();
        return;
    }
    backend->LoginWithEmailAddress(
        StaticStrings::BackendTitleID, used.email, used.password,
        [self = Self(), used](const LoginResult& result) {
            if (BackendManager* me = self.Get()) {
                me->OnEmailLoggedIn(used, result);
            }
        },
        [self = Self(), used](const BackendError& error) {
            Log::Error("Error logging in player with custom ID: {}", error.message);
            if (BackendManager* me = self.Get()) {
                me->OnEmailLoginFailed(used, error);
            }
        });
}

// Shared by e-mail sign-in and registration, and called only after the backend has accepted the
// pair. The address goes to the settings and the password through DeviceCredentials;
// ChosenEmailCredentials reads both back. KeepLoggedType comes last, and its save follows the
// address write.
void BackendManager::KeepEmailCredentials(const EmailCredentials& used) {
    SettingsStore& settings = engine().settings();
    settings.SetString(SettingsKeys::EmailAccount, used.email);
    DeviceCredentials(engine().services().credentials, settings).KeepEmailPassword(used.password);
    KeepLoggedType(kEmailLoggedType);
}

void BackendManager::OnEmailLoggedIn(const EmailCredentials& used, const LoginResult& result) {
    BackendId = result.playerId;
    SetActive(loginCanvas, false);
    KeepEmailCredentials(used);
    if (result.newlyCreated) {
        setInitNewAccountData(false);
    } else {
        // Same rule as for guests: an existing account gets the initial data only if its record
        // lacks the first-login key.
        CheckIfFirstTitleLogin(BackendId, false);
    }
    // The name in memory is only a fallback here. If the record already holds a PlayerName, that
    // one replaces nameMy and nothing is written.
    TakeStoredNameOrWrite({{std::string(MyPlayerData::PlayerName), GameManager::Instance().nameMy}});
    if (ISignInScreen* facebook = GameManager::Instance().signInScreen.Get()) {
        facebook->showLoadingCanvas();
    }
    GetRealtimeToken();
}

void BackendManager::OnEmailLoginFailed(const EmailCredentials& used, const BackendError& error) {
    // A connection failure says nothing about the credentials, so it must neither reopen the form
    // nor show the invalid-password message.
    if (IsConnectionFailure(error)) {
        ShowConnectionLost();
        return;
    }
    if (used.stored) {
        // The stored password no longer works (changed elsewhere, or reset): the player types it again,
        // into the form with his address filled in.
        if (ISignInScreen* facebook = GameManager::Instance().signInScreen.Get()) {
            facebook->ReopenEmailLogin(used.email);
        }
    }
    // Comes after the form has been reopened, so the message appears together with it. Credentials
    // that were typed in skip the reopening and only get the message.
    SetActive(loginInvalidEmailorPassword, true);
}

// Reads the signed-in player's record: a stored "PlayerName" becomes the shown name, otherwise
// `whenMissing` is written.
void BackendManager::TakeStoredNameOrWrite(const std::map<std::string, std::string>& whenMissing) {
    // Needs BackendId to be set already. Without a backend neither the shown name nor the record
    // changes.
    IGameBackend* backend = Backend();
    if (backend == nullptr) {
        return;
    }
    backend->GetUserData(
        BackendId,
        [whenMissing](const UserDataMap& data) {
            GameManager& game = GameManager::Instance();
            if (const auto name = data.find(std::string(MyPlayerData::PlayerName)); name != data.end()) {
                game.nameMy = name->second.value;
            } else {
                game.myPlayerData.UpdateUserData(whenMissing);
            }
        },
        [](const BackendError& error) { Log::Error("Data updated error {}", error.message); });
}

// ---- registration

bool BackendManager::IsValidEmail(const std::string& email) {
    // Static, so the conversion and construction of the pattern happen once, on the first call,
    // and later checks reuse it.
    static const TextPattern pattern(TextPattern::FromDotNetConditionals(kRegistrationEmailPattern));
    return pattern.Matches(email);
}

bool BackendManager::IsValidRegistration(const std::string& email, const std::string& password,
                                         const std::string& nickname) {
    // All three conditions must hold. A password of five letters fails with 5 units, while three
    // emoji pass with 3 x 2 = 6. The nickname only has to be non-empty, so a single space is
    // accepted.
    return IsValidEmail(email) && Utf16Length(password) >= kShortestPassword && !nickname.empty();
}

void BackendManager::RegisterNewAccountWithID() {
    const EmailCredentials used{TextOf(regiterEmail), TextOf(registerPassword), false};
    const std::string nickname = TextOf(registerNickname);
    Text* problem = registerInvalidInput.Get();
    // Checked before any request, so invalid input costs no round trip and gets one general
    // message whichever field is at fault.
    if (!IsValidRegistration(used.email, used.password, nickname)) {
        if (problem != nullptr) {
            problem->text = "Invalid input specified";
            problem->gameObject().SetActive(true);
        }
        return;
    }
    IGameBackend* backend = Backend();
    if (backend == nullptr) {
        ShowConnectionLost();
        return;
    }
    backend->RegisterUser(
        StaticStrings::BackendTitleID, used.email, used.password,
        [self = Self(), used, nickname](const LoginResult& result) {
            if (BackendManager* me = self.Get()) {
                me->OnRegistered(used, nickname, result);
            }
        },
        [self = Self()](const BackendError& error) {
            Log::Error("Error registering new account with email: {}{}", error.message, DetailsOf(error));
            BackendManager* me = self.Get();
            if (me == nullptr) {
                return;
            }
            if (IsConnectionFailure(error)) {
                me->ShowConnectionLost();
            } else if (Text* shown = me->registerInvalidInput.Get()) {
                shown->text = error.message;
                shown->gameObject().SetActive(true);
            }
        });
}

void BackendManager::OnRegistered(const EmailCredentials& used, const std::string& nickname,
                                  const LoginResult& result) {
    // BackendId has to be set first, since SetDisplayNameToBackendId below sends it.
    BackendId = result.playerId;
    SetActive(registerCanvas, false);
    KeepEmailCredentials(used);
    GameManager::Instance().nameMy = nickname;
    // Sent before the update below, so the chosen nickname and logged type come after the initial
    // record and are not replaced by it.
    setInitNewAccountData(false);
    SetDisplayNameToBackendId();
    GameManager::Instance().myPlayerData.UpdateUserData(
        {{std::string(SettingsKeys::LoggedType), kEmailLoggedType},
         {std::string(MyPlayerData::PlayerName), nickname}});
    if (ISignInScreen* facebook = GameManager::Instance().signInScreen.Get()) {
        facebook->showLoadingCanvas();
    }
    GetRealtimeToken();
}

// ---- social

std::string BackendManager::FacebookUserId() const {
    return GameManager::Instance().facebookIDMy;
}

std::string BackendManager::FacebookToken() const {
    const ISocialLoginClient* social = engine().services().socialLogin;
    // Gives an empty string both when there is no social client and when nobody is signed in to
    // it. The callers pass that on unchanged and leave the refusal to the backend.
    const auto token = social ? social->CurrentAccessToken() : std::nullopt;
    return token ? token->tokenString : std::string();
}

void BackendManager::LoginWithFacebook() {
    IGameBackend* backend = Backend();
    if (backend == nullptr) {
        ShowConnectionLost();
        return;
    }
    backend->LoginWithSocialToken(
        StaticStrings::BackendTitleID, FacebookToken(), true,
        [self = Self()](const LoginResult& result) {
            if (BackendManager* me = self.Get()) {
                me->OnFacebookLoggedIn(result);
            }
        },
        [self = Self()](const BackendError& error) {
            Log::Error("Error logging in player with custom ID: {}{}", error.message, DetailsOf(error));
            if (BackendManager* me = self.Get()) {
                me->ShowConnectionLost();
            }
        });
}

void BackendManager::OnFacebookLoggedIn(const LoginResult& result) {
    GameManager& game = GameManager::Instance();
    BackendId = result.playerId;
    const std::string avatarKey(MyPlayerData::AvatarIndexKey);
    const std::string nameKey(MyPlayerData::PlayerName);
    if (result.newlyCreated) {
        // The true flag selects the Facebook variant of the initial record. The "fb" avatar index
        // follows it, so it is the later write.
        setInitNewAccountData(true);
        game.myPlayerData.UpdateUserData({{avatarKey, "fb"}});
    } else {
        CheckIfFirstTitleLogin(BackendId, true);
    }
    SetDisplayNameToBackendId();
    std::map<std::string, std::string> update{{std::string(SettingsKeys::LoggedType), kFacebookLoggedType},
                                              {"FacebookID", FacebookUserId()}};
    // A new account has no name to lose, so the current one goes straight into the update. For an
    // existing account the record is read first, and the name and "fb" avatar are written only if
    // no PlayerName is stored.
    if (result.newlyCreated) {
        update[nameKey] = game.nameMy;
    } else {
        TakeStoredNameOrWrite({{nameKey, game.nameMy}, {avatarKey, "fb"}});
    }
    // Written for new and existing accounts alike, so the stored picture address follows the
    // current one on every Facebook sign-in.
    update["PlayerAvatarUrl"] = game.avatarMyUrl;
    game.myPlayerData.UpdateUserData(update);
    // Only now: a social login that the backend refused must not make the next start sign in this way.
    KeepLoggedType(kFacebookLoggedType);
    GetRealtimeToken();
}

// Attaches the social identity to the account that is already signed in. BackendId stays as it is
// and no initial record is written.
void BackendManager::LinkFacebookAccount() {
    IGameBackend* backend = Backend();
    if (backend == nullptr) {
        ShowConnectionLost();
        return;
    }
    backend->LinkSocialAccount(
        FacebookToken(), true,
        [self = Self()] {
            if (BackendManager* me = self.Get()) {
                me->OnFacebookLinked();
            }
        },
        [self = Self()](const BackendError& error) {
            Log::Error("Error linking facebook account: {}{}", error.message, DetailsOf(error));
            if (BackendManager* me = self.Get()) {
                me->ShowConnectionLost();
            }
        });
}

void BackendManager::OnFacebookLinked() {
    GameManager& game = GameManager::Instance();
    // Unlike a Facebook sign-in, linking writes the current name and the "fb" avatar without first
    // looking for a stored name.
    const std::map<std::string, std::string> update{
        {std::string(SettingsKeys::LoggedType), kFacebookLoggedType},
        {"FacebookID", FacebookUserId()},
        {"PlayerAvatarUrl", game.avatarMyUrl},
        {std::string(MyPlayerData::PlayerName), game.nameMy},
        {std::string(MyPlayerData::AvatarIndexKey), "fb"},
    };
    // The social picture may still be on its way: the menu shows it when it arrives (FacebookManager).
    if (GameObject* avatar = game.myAvatarWidget.Get(); avatar != nullptr && !game.facebookAvatar.empty()) {
        if (auto* image = avatar->GetComponent<Image>()) {
            image->sprite = game.facebookAvatar;
        }
    }
    // Updates the label at once, because linking loads no new scene here that would rebuild it.
    // Either the widget or its Text component may be missing, and then only the record changes.
    if (GameObject* name = game.myNameWidget.Get()) {
        if (auto* label = name->GetComponent<Text>()) {
            label->text = game.nameMy;
        }
    }
    game.myPlayerData.UpdateUserData(update);
    ClaimLinkBonus();
    // Hidden only after the link succeeded, so a failed attempt leaves the button there for
    // another try.
    if (GameObject* button = game.FacebookLinkButton.Get()) {
        button->SetActive(false);
    }
    KeepLoggedType(kFacebookLoggedType);
}

// The server pays the link bonus once per account and once per social identity ever; a link that has
// earned it before is refused, and the coins stay as they are.
void BackendManager::ClaimLinkBonus() {
    if (IGameBackend* backend = Backend()) {
        // IntoTheRecord supplies the success and refusal handlers as a pair. Both are moved into
        // the request, so neither may be used after it.
        auto [paid, refused] = IntoTheRecord({}, "No link bonus");
        backend->ClaimLinkBonus(std::move(paid), std::move(refused));
    }
}

// ---- recovery

void BackendManager::resetPassword() {
    Text* information = resetPasswordInformationText.Get();
    if (information != nullptr) {
        // Clears the result of an earlier request, so an old message is not taken for the answer
        // to this one.
        information->gameObject().SetActive(false);
    }
    IGameBackend* backend = Backend();
    if (backend == nullptr) {
        ShowConnectionLost();
        return;
    }
    // Shared by both reply handlers, which each hold a copy. The object and the text widget are
    // looked up at the time of the reply, and if either is gone nothing is shown. Only string
    // literals are passed in, so the plain pointer stays valid.
    const auto show = [self = Self()](const char* text) {
        if (BackendManager* me = self.Get()) {
            if (Text* shown = me->resetPasswordInformationText.Get()) {
                shown->text = text;
                shown->gameObject().SetActive(true);
            }
        }
    };
    backend->SendAccountRecoveryEmail(
        StaticStrings::BackendTitleID, TextOf(resetPasswordEmail),
        [show] { show("Email sent to your address. Check your inbox"); },
        [self = Self(), show](const BackendError& error) {
            BackendManager* me = self.Get();
            // If this object is gone the dialog is skipped and show does nothing either, as it
            // makes the same check itself.
            if (me != nullptr && IsConnectionFailure(error)) {
                me->ShowConnectionLost();
                return;
            }
            show("Account with specified email doesn't exist");
        });
}

// ---- the record

void BackendManager::CheckIfFirstTitleLogin(const std::string& id, bool fb) {
    // Returns before the answer is known, so callers must not count on the initial data having
    // been written when this comes back.
    IGameBackend* backend = Backend();
    if (backend == nullptr) {
        return;
    }
    backend->GetUserData(
        id,
        [self = Self(), fb](const UserDataMap& data) {
            // Only the presence of the key counts; its value is not read. A record that has it is
            // left untouched.
            if (data.contains(std::string(MyPlayerData::TitleFirstLoginKey))) {
                return;
            }
            Log::Info("First login for this title. Set initial data");
            if (BackendManager* me = self.Get()) {
                me->setInitNewAccountData(fb);
            }
        },
        [](const BackendError& error) { Log::Error("Data updated error {}", error.message); });
}

void BackendManager::setInitNewAccountData(bool fb) {
    GameManager::Instance().myPlayerData.UpdateUserData(MyPlayerData::InitialUserData(fb));
}

// Loads the signed-in player's whole record and then heads for the menu. If the read fails, it is
// only logged and the menu is not opened from here.
void BackendManager::getPlayerDataRequest() {
    IGameBackend* backend = Backend();
    if (backend == nullptr) {
        return;
    }
    backend->GetUserData(
        BackendId,
        [self = Self()](const UserDataMap& data) {
            BackendManager* me = self.Get();
            if (me == nullptr) {
                return;
            }
            // The loaded record replaces the one in memory before the wait for the menu begins, so
            // the menu scene starts with this player's data.
            GameManager::Instance().myPlayerData = MyPlayerData(data, true);
            me->loadSceneMenu();
        },
        [](const BackendError& error) { Log::Error("Data updated error {}", error.message); });
}

// Opens the menu once the realtime connection has reached its lobby; polls without limit.
void BackendManager::loadSceneMenu() {
    StartRoutine(0.1, [this]() -> Wait {
        // Both flags must be true at the same check; one alone leads to another wait of 0.1
        // seconds.
        if (isInMaster && isInLobby) {
            engine().scenes().LoadScene(SceneNames::MenuScene);
            // Ends the routine, so the scene is loaded only once.
            return Wait::Done();
        }
        return Wait::Seconds(0.1);
    });
}

// ---- switching user

void BackendManager::destroy() {
    // The check makes a repeated call harmless.
    if (IsAlive()) {
        engine().Destroy(&gameObject());
    }
}

void BackendManager::switchUser() {
    // Taken before destroy, so the scene change at the end does not have to go through an object
    // already marked for destruction.
    Engine& running = engine();
    destroy();
    GameManager& game = GameManager::Instance();
    if (ISignInScreen* facebook = game.signInScreen.Get()) {
        facebook->destroy();
    }
    if (IConnectionLostDialog* dialog = game.connectionLostDialog.Get()) {
        dialog->destroy();
    }
    // The previous player's picture, signed-in flag and data are cleared before the login scene
    // loads, so the next user does not start with them.
    game.avatarMy = Sprite{};
    game.logged = false;
    game.resetAllData();
    running.scenes().LoadScene(SceneNames::LoginSplash);
}

}  // namespace tiravel
