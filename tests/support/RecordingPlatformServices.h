#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/AdvertService.h"
#include "platform/services/ShareSheet.h"
#include "platform/services/SocialClient.h"
#include "platform/services/StoreService.h"

namespace tiravel::testing {

// Test doubles of the advert platform, the store, the social client's sharing and the share sheet: they
// remember every request and answer as the test tells them.

class RecordingAdverts : public IAdvertService {
  public:
    void ShowBanner() override { bannerShown = true; }
    void HideBanner() override { bannerShown = false; }
    void ShowInterstitial(std::function<void()> onClosed,
                          std::function<void(const std::string&)> /*onError*/) override {
        ++interstitialsShown;
        if (onClosed) {
            onClosed();
        }
    }
    void ShowRewardedVideo(const std::string& playerId,
                           std::function<void(const RewardedVideoResult&)> onResult) override {
        rewardedVideosShownTo.push_back(playerId);
        if (onResult) {
            onResult(rewardedVideoAnswer);
        }
    }
    bool bannerShown = false;
    int interstitialsShown = 0;
    std::vector<std::string> rewardedVideosShownTo;
    // What every rewarded video reports (by default: closed before its end).
    RewardedVideoResult rewardedVideoAnswer;
};

class RecordingStore : public IStoreService {
  public:
    void GetProducts(std::function<void(const std::vector<StoreProduct>&)> onSuccess,
                     std::function<void(const std::string&)> /*onError*/) override {
        if (onSuccess) {
            onSuccess(products);
        }
    }
    void Buy(const std::string& productId, const std::string& playerId,
             std::function<void(const StorePurchaseResult&)> onResult) override {
        purchases.push_back({productId, playerId});
        if (onResult) {
            onResult(purchaseAnswer);
        }
    }
    std::vector<StoreProduct> products;
    // (product, account) of every purchase asked for.
    std::vector<std::pair<std::string, std::string>> purchases;
    // What every purchase reports (by default: cancelled in the store's dialog).
    StorePurchaseResult purchaseAnswer{std::nullopt, true, ""};
};

class RecordingSocialClient : public ISocialClient {
  public:
    void ShareLink(const ShareLinkRequest& request,
                   std::function<void(const ShareLinkResult&)> onResult) override {
        shared.push_back(request);
        if (onResult) {
            onResult(answer);
        }
    }
    // What every share reports.
    ShareLinkResult answer;
    std::vector<ShareLinkRequest> shared;
};

class RecordingShareSheet : public IShareSheet {
  public:
    void ShareScreenshot(const std::string& text, std::function<void()> onShared,
                         std::function<void(const std::string&)> /*onError*/) override {
        texts.push_back(text);
        if (onShared) {
            onShared();
        }
    }
    std::vector<std::string> texts;
};

}  // namespace tiravel::testing
