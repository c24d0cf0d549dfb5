#pragma once

#include <functional>
#include <string_view>

#include "core/SceneNames.h"

namespace tiravel {

class Engine;
class SceneManager;

// The sign-in scene: the loading screen, the sign-in choices (social, guest, e-mail login, registration,
// play offline), the e-mail login, registration and password-recovery panels and the connection-lost
// dialog, wired to BackendManager, FacebookManager and StartScriptController. A signed-in player goes on
// to "MenuScene".
class LoginSplash {
  public:
    static constexpr std::string_view kName = SceneNames::LoginSplash;
    // The screen's root object, and the paths of its parts under it.
    static constexpr std::string_view kCanvas = "LoginSplashCanvas";
    static constexpr std::string_view kSplash = "SplashCanvas";
    static constexpr std::string_view kChoices = "LoginCanvas";
    static constexpr std::string_view kSocialButton = "LoginCanvas/FbLoginButton";
    static constexpr std::string_view kGuestButton = "LoginCanvas/GuestLoginButton";
    static constexpr std::string_view kEmailButton = "LoginCanvas/EmailLoginButton";
    static constexpr std::string_view kRegisterButton = "LoginCanvas/RegisterButton";
    static constexpr std::string_view kOfflineButton = "LoginCanvas/PlayOfflineButton";
    static constexpr std::string_view kLoginDialog = "IdLoginDialog";
    static constexpr std::string_view kLoginEmail = "IdLoginDialog/Panel/Email";
    static constexpr std::string_view kLoginPassword = "IdLoginDialog/Panel/Password";
    static constexpr std::string_view kLoginInvalid = "IdLoginDialog/Panel/Invalid";
    static constexpr std::string_view kLoginConfirm = "IdLoginDialog/Panel/LoginButton";
    static constexpr std::string_view kLoginForgot = "IdLoginDialog/Panel/ForgotButton";
    static constexpr std::string_view kLoginClose = "IdLoginDialog/Panel/CloseButton";
    static constexpr std::string_view kRegisterDialog = "IdRegisterDialog";
    static constexpr std::string_view kRegisterEmail = "IdRegisterDialog/Panel/Email";
    static constexpr std::string_view kRegisterPassword = "IdRegisterDialog/Panel/Password";
    static constexpr std::string_view kRegisterNickname = "IdRegisterDialog/Panel/Nickname";
    static constexpr std::string_view kRegisterInvalid = "IdRegisterDialog/Panel/Invalid";
    static constexpr std::string_view kRegisterConfirm = "IdRegisterDialog/Panel/RegisterButton";
    static constexpr std::string_view kRegisterClose = "IdRegisterDialog/Panel/CloseButton";
    static constexpr std::string_view kForgetDialog = "ForgetPasswordDialog";
    static constexpr std::string_view kForgetEmail = "ForgetPasswordDialog/Panel/Email";
    static constexpr std::string_view kForgetInformation = "ForgetPasswordDialog/Panel/Information";
    static constexpr std::string_view kForgetConfirm = "ForgetPasswordDialog/Panel/SendButton";
    static constexpr std::string_view kForgetClose = "ForgetPasswordDialog/Panel/CloseButton";
    // The connection-lost dialog survives the scene: a root object of its own.
    static constexpr std::string_view kConnectionLost = "ConnectionLostCanvas";
    static constexpr std::string_view kConnectionLostDialog = "Dialog";
    static constexpr std::string_view kConnectionLostOffline = "Dialog/Panel/PlayOfflineButton";
    static constexpr std::string_view kConnectionLostTryAgain = "Dialog/Panel/TryAgainButton";
    static constexpr std::string_view kConnectionLostQuit = "Dialog/Panel/QuitButton";

    // What the program does when the player chooses to play offline: a record of this device and the
    // start screen.
    using PlayOffline = std::function<void(Engine&)>;

    static void Register(SceneManager& scenes, PlayOffline playOffline);
    static void Build(Engine& engine, const PlayOffline& playOffline);
};

}  // namespace tiravel
