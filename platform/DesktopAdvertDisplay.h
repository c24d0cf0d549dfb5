#pragma once

#include <functional>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Object.h"
#include "platform/Text.h"
#include "platform/services/AdvertService.h"

namespace tiravel {

// Adverts as the desktop stand-in of the advert network shows them, drawn by the game and labelled as
// what they are: a banner strip at the bottom, an interstitial whose close button comes after a few
// seconds, and a rewarded "video" that counts its seconds down and may be closed early (which earns
// nothing). It lives on an object that survives scene changes, drawn above every scene.
class DesktopAdvertDisplay : public Behaviour, public IAdvertDisplay {
  public:
    static constexpr const char* kObjectName = "AdvertDisplay";
    static constexpr const char* kStandInLabel = "Advert (desktop stand-in)";
    static constexpr const char* kBanner = "Banner";
    static constexpr const char* kInterstitial = "Interstitial";
    static constexpr const char* kInterstitialClose = "Interstitial/Panel/Close";
    static constexpr const char* kVideo = "RewardedVideo";
    static constexpr const char* kVideoClose = "RewardedVideo/Panel/Close";
    static constexpr const char* kVideoCountdown = "RewardedVideo/Panel/Countdown";

    static DesktopAdvertDisplay& Install(Engine& engine);

    void ShowBanner() override;
    void HideBanner() override;
    void ShowInterstitial(double closableAfterSeconds, std::function<void()> onClosed) override;
    void PlayRewardedVideo(double seconds, std::function<void(bool watchedToEnd)> onEnded) override;

  protected:
    void Awake() override;
    void Update() override;
    bool NeedsEveryFrame() const override;

  private:
    void BuildBanner();
    void BuildInterstitial();
    void BuildVideo();
    void CloseInterstitial();
    void EndVideo(bool watchedToEnd);
    void BringToFront();

    Handle<GameObject> banner_;
    Handle<GameObject> interstitial_;
    Handle<GameObject> interstitialClose_;
    Handle<Text> interstitialWait_;
    Handle<GameObject> video_;
    Handle<Text> videoCountdown_;
    Handle<Image> videoProgress_;
    std::function<void()> onInterstitialClosed_;
    std::function<void(bool)> onVideoEnded_;
    double interstitialClosableAt_ = 0;
    double videoStartedAt_ = 0;
    double videoSeconds_ = 0;
};

}  // namespace tiravel
