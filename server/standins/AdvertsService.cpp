/*
 * Times rewarded videos on the server's clock and signs a completion for one that ran its full
 * length. A connection signs in through StandInSignIn, StartVideo stores a view with a random id
 * under the signed-in account, and FinishVideo takes that view out and checks its age before it
 * signs. The open views are the state shared between calls; they sit in one map under viewsMutex,
 * and signing happens outside that lock.
 */
#include "server/standins/AdvertsService.h"

#include <spdlog/spdlog.h>

#include "server/Secrets.h"
#include "server/standins/SignedDocument.h"

namespace tiravel::server {

using nlohmann::json;

namespace {

// A view nobody finished within this long after its end is forgotten.
constexpr std::int64_t kViewLifetimeMilliseconds = 60 * 60 * 1000;
// Below this many open views no sweep runs, so stale entries can outlive their lifetime while the
// map is small.
constexpr std::size_t kViewsBeforeCleaning = 10'000;

}  // namespace

AdvertsService::AdvertsService(ServerContext& context, SigningKey key)
    : BlockingService(context.blockingWork),
      context(context),
      key(std::move(key)),
      signIn(context),
      videoMilliseconds(context.config.advertVideoLength.count()),
      operations{
          {"signIn", &AdvertsService::SignIn},
          {"getPublicKey", &AdvertsService::GetPublicKey},
          {"startVideo", &AdvertsService::StartVideo},
          {"finishVideo", &AdvertsService::FinishVideo},
      } {}

json AdvertsService::Run(Session& session, const Request& request) {
    // The lookup result is used unchecked, so the operation must be one that Knows() accepts; both
    // read the same table.
    return (this->*operations.find(request.op)->second)(session, Arguments(request.args));
}

json AdvertsService::SignIn(Session& session, const Arguments& args) {
    return signIn.SignIn(session, args);
}

json AdvertsService::GetPublicKey(Session&, const Arguments&) {
    return {{"algorithm", "Ed25519"}, {"publicKey", key.PublicKey().PublicKeyBase64Url()}};
}

json AdvertsService::StartVideo(Session& session, const Arguments& args) {
    const std::string account = signIn.SignedInAccount(session, args);
    const std::int64_t now = context.clock.NowMilliseconds();
    View view{Secrets::RandomHex(16), now};
    {
        const std::lock_guard lock(viewsMutex);
        ForgetStaleViews(now);
        viewsByAccount[account] = view;  // a new video ends the account's earlier one
    }
    return {{"viewId", view.viewId}, {"lengthMilliseconds", videoMilliseconds}};
}

json AdvertsService::FinishVideo(Session& session, const Arguments& args) {
    const std::string account = signIn.SignedInAccount(session, args);
    const std::string viewId = args.String("viewId", 1, 64);
    // The view leaves the map before its age is checked, so an early finish uses it up and a
    // second finish with the same id finds nothing. One view gives at most one completion.
    const std::optional<View> view = TakeView(account, viewId);
    if (!view) {
        throw ServiceError(ErrorCode::AdVideoNotFound,
                           "no video of this account is being shown under this id", {{"viewId", viewId}});
    }
    const std::int64_t now = context.clock.NowMilliseconds();
    // With a 30,000 ms video started at 1,000,000, a finish at 1,020,000 leaves 10,000 and is
    // refused; at 1,030,000 the remainder is 0 and it passes.
    const std::int64_t remaining = view->startedAt + videoMilliseconds - now;
    if (remaining > 0) {
        throw ServiceError(ErrorCode::AdVideoNotFinished,
                           "the video was closed before its end; it earns nothing",
                           {{"remainingMilliseconds", remaining}});
    }
    const SignedDocument completion =
        SignedDocument::Sign(key, SignedDocument::kAdCompletion,
                             {{"completionId", view->viewId}, {"account", account}, {"completedAt", now}});
    spdlog::info("adverts: {} watched video {} to its end", account, view->viewId);
    return {{"completion", completion.ToJson()},
            {"completionId", view->viewId},
            {"account", account},
            {"completedAt", now}};
}

std::optional<AdvertsService::View> AdvertsService::TakeView(const std::string& account,
                                                             const std::string& viewId) {
    const std::lock_guard lock(viewsMutex);
    const auto found = viewsByAccount.find(account);
    // A missing account and a wrong id give the same answer, and a wrong id leaves the account's
    // open view in place.
    if (found == viewsByAccount.end() || !Secrets::ConstantTimeEquals(found->second.viewId, viewId)) {
        return std::nullopt;
    }
    View view = found->second;
    viewsByAccount.erase(found);
    return view;
}

// Call with viewsMutex held: it reads and erases entries without locking.
void AdvertsService::ForgetStaleViews(std::int64_t now) {
    if (viewsByAccount.size() < kViewsBeforeCleaning) {
        return;
    }
    // For a 30-second video the limit is 3,630,000 ms after the start, so a view that could still
    // be finished on time is not swept away.
    std::erase_if(viewsByAccount, [&](const auto& entry) {
        return entry.second.startedAt + videoMilliseconds + kViewLifetimeMilliseconds < now;
    });
}

}  // namespace tiravel::server
