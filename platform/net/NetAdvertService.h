#pragma once

#include <memory>

#include "platform/MainThreadDispatcher.h"
#include "platform/Object.h"
#include "platform/net/RpcConnection.h"
#include "platform/services/AdvertService.h"
#include "platform/services/GameBackend.h"

namespace tiravel::net {

// The advert network as tiravel-server's stand-in serves it (/ads of docs/protocol.md), shown through the
// game's advert display: banners and interstitials are drawn and earn nothing; a rewarded video is
// started by the network, played for the length it gives, and signed by it once that length has passed
// on its own clock, for the player `backend` signed in, who must be the one it is for.
class NetAdvertService final : public Object, public IAdvertService {
  public:
    // Seconds before an interstitial can be closed.
    static constexpr double kInterstitialClosableAfterSeconds = 3.0;

    NetAdvertService(NetworkThread& thread, MainThreadDispatcher& dispatcher, ClientSettings settings,
                     IGameBackend& backend);
    ~NetAdvertService() override;

    // Where adverts are drawn; without a display nothing shows and every advert fails with an error text.
    void UseDisplay(IAdvertDisplay* display);

    void ShowBanner() override;
    void HideBanner() override;
    void ShowInterstitial(std::function<void()> onClosed,
                          std::function<void(const std::string&)> onError) override;
    void ShowRewardedVideo(const std::string& playerId,
                           std::function<void(const RewardedVideoResult&)> onResult) override;

  private:
    using VideoCallback = std::function<void(const RewardedVideoResult&)>;

    void Play(const std::string& playerId, const std::string& viewId, double seconds, VideoCallback onResult);
    void Finish(const std::string& playerId, const std::string& viewId, VideoCallback onResult);
    // Answers `onResult` with `error` on a later frame.
    void Fail(VideoCallback onResult, std::string error);

    MainThreadDispatcher& dispatcher_;
    IGameBackend& backend_;
    std::shared_ptr<RpcConnection> connection_;
    IAdvertDisplay* display_ = nullptr;
    bool bannerWanted_ = false;
};

}  // namespace tiravel::net
