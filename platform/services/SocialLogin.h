#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tiravel {

// The social network's access token: what the backend's social sign-in and link take.
struct SocialAccessToken {
    std::string tokenString;
    std::string userId;
    std::int64_t expiresAt = 0;  // milliseconds since 1970-01-01 UTC
    std::vector<std::string> permissions;
};

// What the player typed into the provider's own login dialog.
struct SocialCredentials {
    std::string userId;
    std::string password;
};

// How a login ended: a token, or an error text.
struct SocialLoginResult {
    std::optional<SocialAccessToken> token;
    std::vector<std::string> declinedPermissions;
    std::string error;
};

// A graph request's answer: the raw JSON text of the reply, or an error text.
struct GraphResult {
    std::string error;
    std::string rawResult;
};

struct AppRequestResult {
    std::string error;
    std::string requestId;
    std::vector<std::string> to;
};

// The social network's login and graph: log in, the current token, graph paths and game requests. Each
// call ends in one callback on the main thread.
class ISocialLoginClient {
  public:
    virtual ~ISocialLoginClient() = default;

    virtual void LogInWithReadPermissions(const SocialCredentials& credentials,
                                          const std::vector<std::string>& permissions,
                                          std::function<void(const SocialLoginResult&)> onResult) = 0;
    // The token of the last login (or the one given to UseAccessToken); none before.
    virtual std::optional<SocialAccessToken> CurrentAccessToken() const = 0;
    // Takes a token kept from an earlier run, as the provider's client restores its own.
    virtual void UseAccessToken(const SocialAccessToken& token) = 0;
    virtual void LogOut() = 0;

    // A graph path of the current token ("me?fields=name", "/me/invitable_friends?...").
    virtual void GraphRequest(const std::string& path, std::function<void(const GraphResult&)> onResult) = 0;
    virtual void AppRequest(const std::string& message, const std::vector<std::string>& to,
                            std::function<void(const AppRequestResult&)> onResult) = 0;
};

}  // namespace tiravel
