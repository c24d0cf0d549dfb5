#pragma once

#include "platform/Behaviour.h"
#include "platform/Object.h"
#include "platform/services/AdvertService.h"

namespace tiravel {

// The game's adverts, one instance for the whole run: the banner on the main menu (unless the account
// removed adverts), the interstitial, and the rewarded video whose signed completion the wallet pays.
class AdManager : public Behaviour {
  public:
    static constexpr const char* kObjectName = "AdManager";

    // The instance of the engine's game, or nullptr.
    static AdManager* Of(Engine& engine);
    // The instance, made (surviving scene changes) when there is none yet.
    static AdManager& Ensure(Engine& engine);
    // Whether the account bought the removal of adverts (the record's entitlement, kept by the server).
    static bool AdvertsRemoved();

    void ShowRewardBaseVideo();
    // Shown when a match is left to the menu, unless the account removed adverts.
    void ShowInterstitial();
    void ShowBannerAd();
    void HideBanerAd();

    bool videoPlaying() const { return videoPlaying_; }

  protected:
    void Awake() override;

  private:
    void HandleRewardBasedVideoReward(const AdCompletion& completion);
    void HandleRewardBasedVideoClosed();
    static void ShowVideoProblem(const std::string& error);
    IAdvertService* Adverts();

    bool videoPlaying_ = false;
};

// Marks a screen that has the banner at its bottom (the main menu): the banner shows while the screen is
// up with no window open over it, when the advert manager lets it, and goes with it. (A window over the
// screen reaches down where the banner strip is drawn.)
class AdController : public Behaviour {
  protected:
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    // Windows open and close on input: no frame of its own is needed.
    bool NeedsEveryFrame() const override { return false; }

  private:
    void ShowBanner(bool shown);

    bool bannerShown_ = false;
};

}  // namespace tiravel
