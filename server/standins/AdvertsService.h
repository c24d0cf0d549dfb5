#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "server/Arguments.h"
#include "server/BlockingService.h"
#include "server/ServerContext.h"
#include "server/standins/SigningKey.h"
#include "server/standins/StandInSignIn.h"

namespace tiravel::server {

// The advert-network stand-in ("/ads"), for the desktop: it starts a rewarded video for the player the
// connection signed in as (StandInSignIn) and,
// once the video's length has passed on the server's own clock, signs its completion with its own key,
// which never leaves the server. A video finished early is over and earns nothing. The wallet's
// `adReward` pays a completion once. Banners and interstitials are drawn by the game and earn nothing,
// so they need nothing from here.
class AdvertsService final : public BlockingService {
  public:
    AdvertsService(ServerContext& context, SigningKey key);

  protected:
    bool Knows(std::string_view op) const override { return operations.contains(op); }
    nlohmann::json Run(Session& session, const Request& request) override;

  private:
    using Operation = nlohmann::json (AdvertsService::*)(Session&, const Arguments&);

    // A video being shown; an account has at most one at a time.
    struct View {
        std::string viewId;
        std::int64_t startedAt = 0;  // milliseconds, the server's clock
    };

    nlohmann::json SignIn(Session& session, const Arguments& args);
    nlohmann::json GetPublicKey(Session& session, const Arguments& args);
    nlohmann::json StartVideo(Session& session, const Arguments& args);
    nlohmann::json FinishVideo(Session& session, const Arguments& args);
    // Takes the account's view `viewId` out of the open ones; nothing when there is none.
    std::optional<View> TakeView(const std::string& account, const std::string& viewId);
    void ForgetStaleViews(std::int64_t now);

    ServerContext& context;
    const SigningKey key;
    const StandInSignIn signIn;
    const std::int64_t videoMilliseconds;
    const std::map<std::string_view, Operation, std::less<>> operations;
    std::mutex viewsMutex;
    std::map<std::string, View> viewsByAccount;
};

}  // namespace tiravel::server
