#pragma once

#include <functional>
#include <map>
#include <optional>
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
    void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) override {
        initialized = true;
        hideGame = std::move(onHideGame);
        if (onInitComplete) {
            onInitComplete();
        }
    }
    bool IsInitialized() const override { return initialized; }
    void ActivateApp() override { ++activations; }

    // Answers with `loginAnswer`; its token becomes the current one.
    void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                  std::function<void(const SocialLoginResult&)> onResult) override {
        askedPermissions = permissions;
        ++logins;
        if (loginAnswer.accessToken) {
            token = loginAnswer.accessToken;
        }
        if (onResult) {
            onResult(loginAnswer);
        }
    }
    bool IsLoggedIn() const override { return token.has_value(); }
    std::optional<SocialAccessToken> CurrentAccessToken() const override { return token; }

    // Answers from `graphAnswers` by path; a path without an answer is an error.
    void Graph(const std::string& path, std::function<void(const GraphResult&)> onResult) override {
        graphPaths.push_back(path);
        const auto found = graphAnswers.find(path);
        if (onResult) {
            onResult(found != graphAnswers.end() ? found->second : GraphResult{"UnsupportedGraphPath", ""});
        }
    }

    void ShareLink(const ShareLinkRequest& request,
                   std::function<void(const ShareLinkResult&)> onResult) override {
        shared.push_back(request);
        if (onResult) {
            onResult(answer);
        }
    }

    // A user `userId` named `name` who logs in with `tokenString`, with the graph replies about him.
    void LetLogIn(const std::string& userId, const std::string& tokenString, const std::string& name) {
        loginAnswer.accessToken = SocialAccessToken{userId, tokenString, {"public_profile"}};
        loginAnswer.grantedPermissions = {"public_profile"};
        graphAnswers["me?fields=name"] = {"", R"({"id":")" + userId + R"(","name":")" + name + R"("})"};
        graphAnswers["/me?fields=picture.width(200).height(200)"] = {
            "", R"({"id":")" + userId + R"(","picture":{"data":{"url":"http://127.0.0.1/social/picture/)" +
                    userId + R"(?size=200"}}})"};
    }

    bool initialized = false;
    int activations = 0;
    int logins = 0;
    std::function<void(bool)> hideGame;
    std::vector<std::string> askedPermissions;
    SocialLoginResult loginAnswer{true, "", std::nullopt, {}};
    std::optional<SocialAccessToken> token;
    std::map<std::string, GraphResult> graphAnswers;
    std::vector<std::string> graphPaths;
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
