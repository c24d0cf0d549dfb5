#pragma once

#include <string>

#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/services/SocialLoginPrompt.h"

namespace tiravel {

class Engine;

// The desktop social network's own login dialog, drawn over the game in the provider's colours: the
// identity and its password, LOG IN and CANCEL. While it shows, the game is covered (and paused by
// whoever listens to onHideGame).
class SocialLoginDialog : public ISocialLoginPrompt {
  public:
    static constexpr const char* kObjectName = "SocialLoginDialog";
    static constexpr const char* kIdentity = "Panel/Identity";
    static constexpr const char* kPassword = "Panel/Password";
    static constexpr const char* kProblem = "Panel/Problem";
    static constexpr const char* kLogIn = "Panel/LogInButton";
    static constexpr const char* kCancel = "Panel/CancelButton";

    explicit SocialLoginDialog(Engine& engine) : engine_(engine) {}
    ~SocialLoginDialog() override;

    void Ask(const std::string& problem, std::function<void(bool isGameShown)> onHideGame,
             std::function<void(std::optional<SocialCredentials>)> onAnswer) override;

  private:
    GameObject& Build(const std::string& problem);
    void Answer(std::optional<SocialCredentials> credentials);

    Engine& engine_;
    Handle<GameObject> shown_;
    std::function<void(bool)> onHideGame_;
    std::function<void(std::optional<SocialCredentials>)> onAnswer_;
    std::string lastIdentity_;
};

}  // namespace tiravel
