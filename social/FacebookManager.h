#pragma once

#include <optional>
#include <string>
#include <vector>

#include "online/AccountScreens.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/InputField.h"
#include "platform/services/SocialLogin.h"

namespace tiravel {

class BackendManager;
class FacebookFriendsMenu;

// The one object that talks to the social network: it starts the client, signs in automatically by the
// stored "LoggedType", runs the social login (to sign in, or to link the signed-in account), fetches the
// player's name and picture, and switches the panels of the sign-in screen. It lives from the sign-in
// screen to the end of the run.
class FacebookManager : public Behaviour, public ISignInScreen {
  public:
    // The read permissions the login asks for.
    static const std::vector<std::string> kReadPermissions;
    static constexpr const char* kInvitableFriendsPath =
        "/me/invitable_friends?limit=5000&fields=id,name,picture.width(100).height(100)";

    Handle<GameObject> facebookLoginButton;
    Handle<GameObject> guestLoginButton;
    Handle<BackendManager> backendManager;
    Handle<GameObject> FbLoginButton;
    bool LoggedIn = false;
    Handle<FacebookFriendsMenu> facebookFriendsMenu;
    bool alreadyGotFriends = false;

    Handle<GameObject> splashCanvas;
    Handle<GameObject> loginCanvas;
    Handle<GameObject> idLoginDialog;
    Handle<GameObject> idRegisterDialog;
    Handle<GameObject> forgetPasswordDialog;
    Handle<InputField> loginEmail;
    Handle<InputField> loginPassword;
    Handle<GameObject> loginInvalidEmailorPassword;
    Handle<InputField> regiterEmail;
    Handle<InputField> registerPassword;
    Handle<InputField> registerNickname;
    Handle<InputField> resetPasswordEmail;
    Handle<GameObject> resetPasswordInformationText;

    // ---- start-up and automatic sign-in
    void initSession();
    void InitCallback();
    void OnHideGame(bool isGameShown);
    // After a refused login the provider's dialog asks again, saying why.
    static constexpr const char* kRefusedLogin = "Wrong identity or password";

    // ---- the social login
    void FBLogin();
    void FBLinkAccount();
    void FBLoginWithoutLink();
    void FacebookLoginClick();
    void IDLogin();
    void GuestLogin();
    void AuthCallback(const SocialLoginResult& result);
    void callApiToGetName();
    void APICallbackName(const GraphResult& result);
    void getMyProfilePicture(const std::string& userID);
    void loadImageMy(const std::string& url);

    // ---- the friends window
    // The social friends who have no game account yet, each added to the friends window as a row to invite.
    void getFacebookInvitableFriends() override;

    // ---- matchmaking
    void startRandomGame();

    // ---- the sign-in screen's panels
    void showLoginDialog();
    void showLoginCanvas();
    void showRegisterDialog();
    void CloseLoginDialog();
    void CloseRegisterDialog();
    void CloseForgetPasswordDialog();
    void showForgetPasswordDialog();
    void IDLoginButtonPressed();
    void IDRegisterButtonPressed();
    void showLoadingCanvas() override;
    // The e-mail login form again, its address filled in, after the stored credentials were refused.
    void ReopenEmailLogin(const std::string& email) override;

    void destroy() override;
    // The player leaves the social account: the client's token and the one kept for the next start go.
    void SignOut();

    // The name under which the social token is kept in the device's protected store between starts.
    static constexpr const char* kKeptTokenSecret = "socialAccessToken";

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    Handle<FacebookManager> Self() { return this; }
    ISocialLoginClient* Social();
    void AskForLogin(const std::string& problem);
    BackendManager* Backend();
    // The "Facebook" branch of the automatic sign-in: name and picture, then the backend sign-in or link.
    void StartSocialSession();
    void SetSignInButtonsInteractable(bool interactable);
    // The token of an earlier start, as the provider's client restores its own; none when it expired.
    std::optional<SocialAccessToken> KeptToken();
    void KeepToken(const SocialAccessToken& token);
    void ForgetKeptToken();

    // The session runs on a token kept from an earlier start, which the provider may since have refused.
    bool restoredSession_ = false;
};

}  // namespace tiravel
