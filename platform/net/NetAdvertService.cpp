/*
 * Runs adverts for the game by joining two parties: the advert network behind an RpcConnection,
 * and the display that draws. Banners and interstitials go straight to the display. A rewarded
 * video passes through a chain: startVideo gives a view id and a length, Play shows the video, and
 * Finish asks the network for the signed completion once it was watched to the end. The caller's
 * callback is handed along that chain, and an error at any step ends it with an error text.
 */
#include "platform/net/NetAdvertService.h"

#include "platform/net/StandInSignIn.h"

namespace tiravel::net {

using nlohmann::json;

namespace {

constexpr const char* kPath = "/ads";
// Also the error text callers receive, through both ShowInterstitial and ShowRewardedVideo.
constexpr const char* kNoDisplay = "no advert can be shown here";

std::string Describe(const RpcError& error) {
    return error.name + ": " + error.message;
}

// Throws json::exception when a field is missing or has the wrong type; Finish catches it. The
// payload and signature sit one level deeper, in the nested "completion" object.
AdCompletion ReadCompletion(const json& result) {
    const json& signedCompletion = result.at("completion");
    return {result.at("completionId").get<std::string>(), result.at("account").get<std::string>(),
            result.at("completedAt").get<std::int64_t>(), signedCompletion.at("payload").get<std::string>(),
            signedCompletion.at("signature").get<std::string>()};
}

}  // namespace

NetAdvertService::NetAdvertService(NetworkThread& thread, MainThreadDispatcher& dispatcher,
                                   ClientSettings settings, IGameBackend& backend)
    : dispatcher_(dispatcher),
      backend_(backend),
      connection_(RpcConnection::Create(thread, dispatcher, std::move(settings), kPath, id(), {})) {}

NetAdvertService::~NetAdvertService() {
    connection_->Close();
}

// The display may be set or replaced at any time, and null takes it away. A banner asked for while
// there was none is shown here, because bannerWanted_ remembers the request.
void NetAdvertService::UseDisplay(IAdvertDisplay* display) {
    display_ = display;
    if (display_ != nullptr && bannerWanted_) {
        display_->ShowBanner();
    }
}

void NetAdvertService::ShowBanner() {
    bannerWanted_ = true;
    if (display_ != nullptr) {
        display_->ShowBanner();
    }
}

void NetAdvertService::HideBanner() {
    bannerWanted_ = false;
    if (display_ != nullptr) {
        display_->HideBanner();
    }
}

void NetAdvertService::ShowInterstitial(std::function<void()> onClosed,
                                        std::function<void(const std::string&)> onError) {
    if (display_ == nullptr) {
        // Posted rather than called at once, so the caller never gets its error from inside its
        // own ShowInterstitial call.
        PostToMainThread(dispatcher_, id(), [onError] {
            if (onError) {
                onError(kNoDisplay);
            }
        });
        return;
    }
    // The wrapper lets the caller leave onClosed empty: calling an empty std::function would
    // throw.
    display_->ShowInterstitial(kInterstitialClosableAfterSeconds, [onClosed] {
        if (onClosed) {
            onClosed();
        }
    });
}

void NetAdvertService::ShowRewardedVideo(const std::string& playerId, VideoCallback onResult) {
    // With a callback that does nothing in place of an empty one, the later steps can call
    // onResult without checking it.
    if (!onResult) {
        onResult = [](const RewardedVideoResult&) {};
    }
    // Checked before the request, so no video is started on the network when nothing could play
    // it.
    if (display_ == nullptr) {
        Fail(std::move(onResult), kNoDisplay);
        return;
    }
    // The answers of the connection reach this object only while it lives.
    RequestAsPlayer(
        backend_, connection_, playerId, "startVideo", {{"account", playerId}},
        [this, playerId, onResult = std::move(onResult)](const RpcReply& reply) {
            if (reply.error) {
                onResult({std::nullopt, Describe(*reply.error)});
                return;
            }
            std::string viewId;
            double seconds = 0;
            try {
                viewId = reply.result.at("viewId").get<std::string>();
                // The network gives whole milliseconds and the display takes seconds: 15500
                // becomes 15.5.
                seconds =
                    static_cast<double>(reply.result.at("lengthMilliseconds").get<std::int64_t>()) / 1000.0;
            } catch (const json::exception& error) {
                onResult({std::nullopt, std::string("the video could not be read: ") + error.what()});
                return;
            }
            Play(playerId, viewId, seconds, onResult);
        });
}

void NetAdvertService::Play(const std::string& playerId, const std::string& viewId, double seconds,
                            VideoCallback onResult) {
    // Checked again because UseDisplay(nullptr) may have run while startVideo waited for its
    // answer.
    if (display_ == nullptr) {
        onResult({std::nullopt, kNoDisplay});
        return;
    }
    // The display may answer after this object is gone.
    const Handle<NetAdvertService> self(this);
    display_->PlayRewardedVideo(seconds, [self, playerId, viewId, onResult](bool watchedToEnd) {
        if (!watchedToEnd) {
            // An empty result has neither completion nor error, which is how a caller tells an
            // unfinished video from a failed one.
            onResult({});  // closed early: nothing is earned, nothing to sign
        } else if (self.Get() != nullptr) {
            self->Finish(playerId, viewId, onResult);
        }
    });
}

void NetAdvertService::Finish(const std::string& playerId, const std::string& viewId,
                              VideoCallback onResult) {
    RequestAsPlayer(
        backend_, connection_, playerId, "finishVideo", {{"account", playerId}, {"viewId", viewId}},
        [onResult = std::move(onResult)](const RpcReply& reply) {
            RewardedVideoResult result;
            if (reply.error) {
                // The network's clock says the video has not ended: not completed.
                if (reply.error->name != "AdVideoNotFinished") {
                    result.error = Describe(*reply.error);
                }
            } else {
                try {
                    result.completion = ReadCompletion(reply.result);
                } catch (const json::exception& error) {
                    result.error = std::string("the completion could not be read: ") + error.what();
                }
            }
            onResult(result);
        });
}

void NetAdvertService::Fail(VideoCallback onResult, std::string error) {
    PostToMainThread(dispatcher_, id(), [onResult = std::move(onResult), error = std::move(error)] {
        onResult({std::nullopt, error});
    });
}

}  // namespace tiravel::net
