#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/services/SocialLogin.h"

namespace tiravel {

// The social network's own login dialog, over the game: the player gives an identity and its password,
// or cancels. `problem` is shown in the dialog (why the last attempt failed; empty the first time).
// `onHideGame` hears false while the dialog covers the game and true once it is gone; `onAnswer` runs
// once, with nothing when the player cancelled.
class ISocialLoginPrompt {
  public:
    virtual ~ISocialLoginPrompt() = default;
    virtual void Ask(const std::string& problem, std::function<void(bool isGameShown)> onHideGame,
                     std::function<void(std::optional<SocialCredentials>)> onAnswer) = 0;
};

}  // namespace tiravel
