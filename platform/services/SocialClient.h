#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tiravel {

struct ShareLinkRequest {
    std::string contentUrl;
    std::string title;
    std::string description;
    std::string pictureUrl;
};

// What came of a shared link: cancelled by the player, an error text, or the id of the post (which some
// share paths do not report, leaving it empty).
struct ShareLinkResult {
    bool cancelled = false;
    std::string error;
    std::string postId;
};

// The token of a social login: whose it is and the string that proves it.
struct SocialAccessToken {
    std::string userId;
    std::string tokenString;
    std::vector<std::string> permissions;
};

// What came of a login: the token of a logged-in user, or cancelled, or an error text.
struct SocialLoginResult {
    bool cancelled = false;
    std::string error;
    std::optional<SocialAccessToken> accessToken;
    std::vector<std::string> grantedPermissions;
};

// The answer to a graph request: the reply's JSON text, or an error text.
struct GraphResult {
    std::string error;
    std::string rawResult;
};

// The social network client: login with read permissions, the current access token, graph requests and
// sharing. Every callback runs once, on the main thread.
class ISocialClient {
  public:
    virtual ~ISocialClient() = default;

    // Starts the client; `onInitComplete` runs when it is ready (or failed: then IsInitialized is false).
    // `onHideGame` runs with false when the provider's own screens cover the game and true when they are
    // gone again.
    virtual void Init(std::function<void()> onInitComplete,
                      std::function<void(bool isGameShown)> onHideGame) = 0;
    virtual bool IsInitialized() const = 0;
    // Tells the provider the app came to the front.
    virtual void ActivateApp() = 0;

    // Shows the provider's login and reports who logged in.
    virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                          std::function<void(const SocialLoginResult&)> onResult) = 0;
    virtual bool IsLoggedIn() const = 0;
    // The token of the last login in this run, if any.
    virtual std::optional<SocialAccessToken> CurrentAccessToken() const = 0;

    // A GET of a graph path ("me?fields=name") with the current token.
    virtual void Graph(const std::string& path, std::function<void(const GraphResult&)> onResult) = 0;

    virtual void ShareLink(const ShareLinkRequest& request,
                           std::function<void(const ShareLinkResult&)> onResult) = 0;
};

// Who logs in at the desktop stand-in of the social network: an identity and its password.
struct SocialCredentials {
    std::string userId;
    std::string password;
};

// The provider's own login dialog on the desktop. It answers once: the credentials, or nothing when the
// player cancelled.
class ISocialLoginPrompt {
  public:
    virtual ~ISocialLoginPrompt() = default;
    virtual void Ask(std::function<void(std::optional<SocialCredentials>)> onAnswer) = 0;
};

}  // namespace tiravel
