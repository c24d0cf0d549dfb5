#pragma once

#include <functional>
#include <string>

namespace tiravel {

struct ShareLinkRequest {
    std::string contentUrl;
    std::string title;
    std::string description;
    std::string pictureUrl;
};

// What came of a shared link: cancelled by the player, an error text, or the id of the post (which some
// share paths do not report, leaving it empty).
struct ShareLinkResult {
    bool cancelled = false;
    std::string error;
    std::string postId;
};

// The social network client, as far as sharing goes. The callback runs once, on the main thread.
class ISocialClient {
  public:
    virtual ~ISocialClient() = default;
    virtual void ShareLink(const ShareLinkRequest& request,
                           std::function<void(const ShareLinkResult&)> onResult) = 0;
};

}  // namespace tiravel
