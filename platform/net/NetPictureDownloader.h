#pragma once

#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "platform/MainThreadDispatcher.h"
#include "platform/Object.h"
#include "platform/PictureDecoder.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/PictureAddressPolicy.h"
#include "platform/services/PictureDownloader.h"

namespace tiravel::net {

// What a downloaded picture may be.
struct PictureLimits {
    std::size_t maxBytes = 2 * 1024 * 1024;
    int maxWidth = 1024;
    int maxHeight = 1024;
    std::chrono::milliseconds deadline{10'000};
};

// Pictures over HTTP(S) through libcurl, on the network thread: only from the addresses the policy allows,
// only PNG, no redirects, within the limits; anything else ends in the placeholder picture.
class NetPictureDownloader final : public Object, public IPictureDownloader {
  public:
    NetPictureDownloader(NetworkThread& thread, MainThreadDispatcher& dispatcher,
                         const IPictureDecoder& decoder, PictureAddressPolicy policy,
                         PictureLimits limits = {}, std::filesystem::path trustedCertificate = {});
    ~NetPictureDownloader() override;

    void Download(const std::string& address, std::function<void(const Sprite&)> onLoaded) override;

    // A grey head-and-shoulders figure, the same picture every time.
    static const Sprite& Placeholder();

  private:
    class Transfers;

    MainThreadDispatcher& dispatcher_;
    PictureAddressPolicy policy_;
    std::shared_ptr<Transfers> transfers_;
};

}  // namespace tiravel::net
