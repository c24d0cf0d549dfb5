#pragma once

#include <memory>
#include <optional>

#include "platform/MainThreadDispatcher.h"
#include "platform/Object.h"
#include "platform/net/RpcConnection.h"
#include "platform/services/SocialClient.h"
#include "platform/services/SocialLogin.h"

namespace tiravel::net {

// The social network as tiravel-server's stand-in serves it (/social of docs/protocol.md): login with an
// identity and its password, graph paths, game requests and sharing, all with the current access token.
class NetSocialClient final : public Object, public ISocialClient, public ISocialLoginClient {
  public:
    NetSocialClient(NetworkThread& thread, MainThreadDispatcher& dispatcher, ClientSettings settings);
    ~NetSocialClient() override;

    void LogInWithReadPermissions(const SocialCredentials& credentials,
                                  const std::vector<std::string>& permissions,
                                  std::function<void(const SocialLoginResult&)> onResult) override;
    std::optional<SocialAccessToken> CurrentAccessToken() const override { return token_; }
    void UseAccessToken(const SocialAccessToken& token) override { token_ = token; }
    void LogOut() override { token_.reset(); }

    void GraphRequest(const std::string& path, std::function<void(const GraphResult&)> onResult) override;
    void AppRequest(const std::string& message, const std::vector<std::string>& to,
                    std::function<void(const AppRequestResult&)> onResult) override;
    void ShareLink(const ShareLinkRequest& request,
                   std::function<void(const ShareLinkResult&)> onResult) override;

  private:
    // Sends `op` with the current token; without one, `onFailure` hears so at once (on a later drain).
    void WithToken(const std::string& op, nlohmann::json args,
                   std::function<void(const nlohmann::json&)> onResult,
                   std::function<void(const std::string&)> onFailure);

    MainThreadDispatcher& dispatcher_;
    std::shared_ptr<RpcConnection> connection_;
    std::optional<SocialAccessToken> token_;
};

}  // namespace tiravel::net
