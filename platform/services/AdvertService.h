#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tiravel {

// A rewarded video watched to its end, as the advert network signed it. The wallet checks `signature`
// over `signedPayload` with the network's public key and pays the reward once per `completionId`.
struct AdCompletion {
    std::string completionId;
    std::string playerId;          // the account the video was shown to
    std::int64_t completedAt = 0;  // milliseconds since 1970-01-01 UTC, the network's clock
    std::string signedPayload;
    std::string signature;
};

// How a rewarded video ended: a signed completion; neither completion nor error when the player closed it
// before its end (nothing is earned); or an error text (nothing loaded, no network).
struct RewardedVideoResult {
    std::optional<AdCompletion> completion;
    std::string error;
};

// The advert platform. Showing an advert ends in exactly one callback, on the main thread: closed by the
// player, or an error text (nothing loaded, no network).
class IAdvertService {
  public:
    virtual ~IAdvertService() = default;
    // The banner strip at the bottom of the screen.
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
    virtual void ShowInterstitial(std::function<void()> onClosed,
                                  std::function<void(const std::string&)> onError) = 0;
    // Plays a rewarded video to the backend account `playerId`; the game hands a completion to the wallet
    // (IGameBackend::ClaimAdReward) to be paid.
    virtual void ShowRewardedVideo(const std::string& playerId,
                                   std::function<void(const RewardedVideoResult&)> onResult) = 0;
};

// What the player sees of adverts on the desktop, drawn by the game over its screens: the advert
// service decides what to show and when, this draws it.
class IAdvertDisplay {
  public:
    virtual ~IAdvertDisplay() = default;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
    // An interstitial overlay whose close button appears after `closableAfterSeconds`; `onClosed` runs
    // once the player closed it.
    virtual void ShowInterstitial(double closableAfterSeconds, std::function<void()> onClosed) = 0;
    // A rewarded video of `seconds` with its visible countdown; `onEnded` runs once: true when it played to
    // its end, false when the player closed it early.
    virtual void PlayRewardedVideo(double seconds, std::function<void(bool watchedToEnd)> onEnded) = 0;
};

}  // namespace tiravel
