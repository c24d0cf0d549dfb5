#include "server/Services.h"

#include "server/BackendService.h"
#include "server/PasswordResetPage.h"
#include "server/SocialSeed.h"
#include "server/SocialService.h"
#include "server/standins/AdvertsService.h"
#include "server/standins/StandInKeys.h"
#include "server/standins/StoreService.h"

#if TIRAVEL_SERVER_WITH_REALTIME
#include "server/realtime/RealtimeEndpoints.h"
#endif
#if TIRAVEL_SERVER_WITH_CHAT
#include "server/chat/ChatEndpoints.h"
#endif

namespace tiravel::server {
namespace {

// One SocialService serves both the endpoint and the picture page; the lambda's shared pointer
// keeps it alive for as long as the route exists.
void InstallSocialStandIn(ServerContext& context, EndpointRegistry& endpoints,
                          std::shared_ptr<SignInAllowance> signIns) {
    auto social = std::make_shared<SocialService>(context, std::move(signIns));
    endpoints.Register("/social", social);
    context.pages.Add(std::string(SocialService::kPictureRoute),
                      [social](const HttpRequest& request, HttpRespond respond) {
                          social->ServePicture(request, std::move(respond));
                      });
}

}  // namespace

void InstallServices(Server& server) {
    ServerContext& context = server.Context();
    EndpointRegistry& endpoints = server.Endpoints();

    StandInKeys keys = StandInKeys::Load(context.config);
    Wallet::Signers signers;
    if (keys.store) {
        signers.store = keys.store->PublicKey();
    }
    if (keys.adverts) {
        signers.adverts = keys.adverts->PublicKey();
    }
    // One allowance of sign-ins per address, whichever endpoint they come through.
    auto signIns = std::make_shared<SignInAllowance>(context.clock, context.config.limits, context.redis);
    endpoints.Register("/backend", std::make_shared<BackendService>(context, std::move(signers), signIns));
    auto resetPage = std::make_shared<PasswordResetPage>(context);
    context.pages.Add(std::string(PasswordResetPage::kPath),
                      [resetPage](const HttpRequest& request, HttpRespond respond) {
                          resetPage->Handle(request, std::move(respond));
                      });

    // Independent of socialStandIn: a seed file is applied to the storage even when /social is not
    // served.
    if (!context.config.socialSeedFile.empty()) {
        SocialSeed::ApplyFile(context.storage, context.config.socialSeedFile);
    }
    if (context.config.socialStandIn) {
        // The last use of signIns, hence the move; the backend already holds its own share of the
        // same allowance.
        InstallSocialStandIn(context, endpoints, std::move(signIns));
    }
    if (context.config.storeStandIn) {
        endpoints.Register("/store",
                           std::make_shared<StoreService>(
                               context, Catalogue::InForce(context.config.catalogueFile), *keys.store));
    }
    if (context.config.advertsStandIn) {
        endpoints.Register("/ads", std::make_shared<AdvertsService>(context, *keys.adverts));
    }

#if TIRAVEL_SERVER_WITH_REALTIME
    InstallRealtimeEndpoints(context, endpoints);
#endif
#if TIRAVEL_SERVER_WITH_CHAT
    InstallChatEndpoints(context, endpoints);
#endif
}

}  // namespace tiravel::server
