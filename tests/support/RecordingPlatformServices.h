#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/services/AdvertService.h"
#include "platform/services/ShareSheet.h"
#include "platform/services/SocialClient.h"

namespace tiravel::testing {

// Test doubles of the advert platform, the social client's sharing and the share sheet: they remember
// every request and answer as the test tells them.

class RecordingAdverts : public IAdvertService {
  public:
    void ShowInterstitial(std::function<void()> onClosed,
                          std::function<void(const std::string&)> /*onError*/) override {
        ++interstitialsShown;
        if (onClosed) {
            onClosed();
        }
    }
    int interstitialsShown = 0;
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
