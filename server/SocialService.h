#pragma once

#include <map>
#include <string_view>

#include "server/Arguments.h"
#include "server/BlockingService.h"
#include "server/HttpRouter.h"
#include "server/ServerContext.h"
#include "server/SignInAllowance.h"

namespace tiravel::server {

// The social-login stand-in ("/social"): simulated social identities with names, pictures and
// friendships (from a seed file or the admin command). A client logs in as one of them and receives
// an access token, reads the graph paths the game uses, sends game requests and shares links; the
// requests and shares are recorded. It stands where a real social network's login would.
class SocialService final : public BlockingService {
  public:
    static constexpr std::string_view kPictureRoute = "/social/picture/";

    // `signIns` is the backend's allowance per address: a login counts as one of its sign-ins.
    SocialService(ServerContext& context, std::shared_ptr<SignInAllowance> signIns);

    // GET /social/picture/ID?size=N: the identity's picture as a PNG.
    void ServePicture(const HttpRequest& request, HttpRespond respond) const;

    // Social ids are 1 to 64 letters, digits, '.', '_' or '-'.
    static bool IsValidSocialId(std::string_view id);

  protected:
    bool Knows(std::string_view op) const override { return operations.contains(op); }
    nlohmann::json Run(Session& session, const Request& request) override;

  private:
    using Operation = nlohmann::json (SocialService::*)(const Arguments&);

    nlohmann::json Login(const Arguments& args);
    void CheckPassword(const std::optional<SocialUser>& user, const std::string& socialId,
                       const std::string& password) const;
    nlohmann::json Graph(const Arguments& args);
    nlohmann::json GameRequest(const Arguments& args);
    nlohmann::json Share(const Arguments& args);

    std::string Me(const Arguments& args) const;
    nlohmann::json UserFields(const SocialUser& user, std::string_view fields) const;
    nlohmann::json Picture(const std::string& socialId, int width, int height) const;
    nlohmann::json InvitableFriends(const std::string& me,
                                    const std::map<std::string, std::string>& query) const;
    nlohmann::json PlayingFriends(const std::string& me) const;

    ServerContext& context;
    // A password is not guessed at leisure: logins count towards the address's sign-ins.
    const std::shared_ptr<SignInAllowance> signIns;
    const std::map<std::string_view, Operation, std::less<>> operations;
};

}  // namespace tiravel::server
