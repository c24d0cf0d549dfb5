/*
 * Fetches pictures on the network thread and passes the outcome to the main thread as a sprite,
 * using a drawn placeholder when the address is refused or the fetch or decoding fails. Download
 * checks the policy and Start posts the work across; there Begin adds a transfer, Poll drives the
 * shared libcurl multi handle from a timer, and Complete turns the body into an image or nothing.
 * Those steps run as handlers of the network thread's context, which is why their shared state has
 * no lock. The handlers hold the Transfers object by shared pointer, so it can outlive the
 * downloader.
 */
#include "platform/net/NetPictureDownloader.h"

#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>
#include <mutex>

#include "platform/net/MainThreadPost.h"

namespace tiravel::net {

namespace asio = boost::asio;

namespace {

// The wait between two rounds of libcurl work. It bounds how long received data sits unread, at
// the price of up to 200 wake-ups a second while a transfer is active.
constexpr std::chrono::milliseconds kPollInterval{5};

// Width and height from a PNG's header, read before anything is decoded, so that a small file that
// claims a huge picture is refused without the memory it would take.
std::optional<std::pair<int, int>> PngSize(std::string_view bytes) {
    static constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then 4 each for width and height. The size check comes first because the later reads index
    // without checking.
    if (bytes.size() < 24 || bytes.substr(0, 8) != kSignature || bytes.substr(12, 4) != "IHDR") {
        return std::nullopt;
    }
    const auto read = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            // PNG numbers are big-endian, so each byte pushes the earlier ones up: 00 00 04 00
            // gives 4 << 8 = 1024. The cast to unsigned char keeps bytes above 0x7f from being
            // sign-extended into the upper bits.
            value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        }
        return value;
    };
    const std::uint32_t width = read(16);
    const std::uint32_t height = read(20);
    // PNG allows sizes from 1 to 2^31 - 1. The upper bound also keeps the casts to int below from
    // turning negative.
    if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff) {
        return std::nullopt;
    }
    return std::make_pair(static_cast<int>(width), static_cast<int>(height));
}

// Draws the figure in code, so the fallback needs no picture file and cannot itself fail to load.
PixelImage MakePlaceholder() {
    constexpr int kSize = 64;
    PixelImage image{kSize, kSize, std::vector<std::uint8_t>(kSize * kSize * 4)};
    const auto inside = [](int x, int y) {
        const int headX = x - 32, headY = y - 24;
        const int bodyX = x - 32, bodyY = y - 62;
        // The head is a circle of radius 12 around (32, 24). The body is an ellipse around (32,
        // 62), 24 wide to each side and taller because its vertical term is halved; the picture's
        // lower edge cuts it off. Pixel (0, 0) gives 1600 against 144 and 2946 against 576, so it
        // is background.
        return headX * headX + headY * headY <= 12 * 12 || bodyX * bodyX + bodyY * bodyY / 2 <= 24 * 24;
    };
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            std::uint8_t* pixel = &image.rgba[(y * kSize + x) * 4];
            const std::uint8_t shade = inside(x, y) ? 0xf2 : 0xa8;
            pixel[0] = pixel[1] = pixel[2] = shade;
            pixel[3] = 0xff;
        }
    }
    return image;
}

}  // namespace

const Sprite& NetPictureDownloader::Placeholder() {
    // Built on first use and kept until the program ends, so the returned reference stays valid.
    // Both the main and the network thread may get here first; the language runs the
    // initialisation of a local static once even then.
    static const Sprite placeholder{"", std::make_shared<const PixelImage>(MakePlaceholder())};
    return placeholder;
}

// The transfers under way, driven by a libcurl multi handle on the network thread.
class NetPictureDownloader::Transfers : public std::enable_shared_from_this<Transfers> {
  public:
    using Finished = std::function<void(std::optional<PixelImage>)>;

    // The decoder is kept by reference and used on the network thread, so it must outlive the
    // transfers, not just the downloader. The object must be owned by a shared_ptr before Start or
    // Stop is called, as both use shared_from_this.
    Transfers(NetworkThread& thread, const IPictureDecoder& decoder, PictureLimits limits,
              std::filesystem::path trustedCertificate)
        : thread_(thread),
          decoder_(decoder),
          limits_(limits),
          trustedCertificate_(std::move(trustedCertificate)),
          multi_(curl_multi_init()),
          poll_(thread.Context()) {}

    ~Transfers() {
        // libcurl wants easy handles taken out of the multi handle before either is cleaned up.
        // The Transfer buffers are freed after this body, when active_ is destroyed, so no handle
        // is left pointing at a freed one.
        for (auto& [easy, transfer] : active_) {
            curl_multi_remove_handle(multi_, easy);
            curl_easy_cleanup(easy);
        }
        curl_multi_cleanup(multi_);
    }

    // Called from the main thread. A multi handle must not be used by two threads at once, so the
    // work is only queued here.
    void Start(std::string address, Finished finished) {
        asio::post(thread_.Context(),
                   [self = shared_from_this(), address = std::move(address),
                    finished = std::move(finished)]() mutable { self->Begin(address, std::move(finished)); });
    }

    void Stop() {
        // Setting the flag on the network thread keeps it in order with Begin and Poll. Transfers
        // still active are then abandoned without their callback, and cancelling the timer
        // releases the reference its handler holds.
        asio::post(thread_.Context(), [self = shared_from_this()] {
            self->stopped_ = true;
            self->poll_.cancel();
        });
    }

  private:
    struct Transfer {
        std::string body;
        bool tooLarge = false;
        std::size_t maxBytes = 0;
        Finished finished;
    };

    static std::size_t Receive(char* data, std::size_t size, std::size_t count, void* user) {
        auto& transfer = *static_cast<Transfer*>(user);
        const std::size_t bytes = size * count;
        // Checked before appending, so the body never grows past the limit. With a limit of
        // 2,097,152 and 2,090,000 bytes held, a block of 16,384 would make 2,106,384 and is
        // refused; reaching the limit exactly is allowed.
        if (transfer.body.size() + bytes > transfer.maxBytes) {
            // Returning a short count makes libcurl report a general write error, so this flag is
            // what lets Complete name the real cause.
            transfer.tooLarge = true;
            return 0;  // ends the transfer
        }
        transfer.body.append(data, bytes);
        return bytes;
    }

    void Begin(const std::string& address, Finished finished) {
        if (stopped_) {
            return;
        }
        CURL* easy = curl_easy_init();
        auto transfer = std::make_unique<Transfer>();
        transfer->maxBytes = limits_.maxBytes;
        transfer->finished = std::move(finished);
        curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // A redirect could lead to an address the policy never checked. Unfollowed, it ends with
        // its own 3xx status, which Complete treats as a failure.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for its timeouts, which does not work well in a program
        // with several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.deadline.count()));
        // Ends the transfer early when the server announces too large a size. Receive still
        // counts, since a server may announce none.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBytes));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfers::Receive);
        // libcurl keeps this raw pointer. The Transfer sits on the heap, so moving its unique_ptr
        // into active_ leaves the address unchanged.
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        if (!trustedCertificate_.empty()) {
            // With an empty path the option is left alone, and libcurl uses its default
            // certificate authorities.
            curl_easy_setopt(easy, CURLOPT_CAINFO, trustedCertificate_.c_str());
        }
        curl_multi_add_handle(multi_, easy);
        active_.emplace(easy, std::move(transfer));
        // Starts the new transfer at once instead of waiting for the next timer tick.
        Poll();
    }

    void Poll() {
        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg == CURLMSG_DONE) {
                Complete(message->easy_handle, message->data.result);
            }
        }
        // Begin may call this while a wait is pending. A second expires_after would cancel that
        // wait, so one timer serves all transfers, and it stops when none is left.
        if (active_.empty() || pollScheduled_) {
            return;
        }
        pollScheduled_ = true;
        poll_.expires_after(kPollInterval);
        poll_.async_wait([self = shared_from_this()](boost::system::error_code error) {
            self->pollScheduled_ = false;
            // A cancelled wait arrives with an error. The flag is tested too, because a wait that
            // had already expired can run after Stop without one.
            if (!error && !self->stopped_) {
                self->Poll();
            }
        });
    }

    void Complete(CURL* easy, CURLcode result) {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        char* address = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &address);
        // The address string belongs to the easy handle, so it is copied before the cleanup below
        // frees it.
        const std::string fetched = address ? address : "";
        curl_multi_remove_handle(multi_, easy);
        curl_easy_cleanup(easy);
        // From here the handle serves only as the map key. The transfer is moved out and its entry
        // erased before the callback runs, so active_ no longer counts it.
        const auto found = active_.find(easy);
        std::unique_ptr<Transfer> transfer = std::move(found->second);
        active_.erase(found);
        if (transfer->tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            spdlog::warn("picture {} is larger than {} bytes", fetched, limits_.maxBytes);
            transfer->finished(std::nullopt);
        } else if (result != CURLE_OK || status != 200) {
            spdlog::warn("picture {} could not be fetched: {} (HTTP {})", fetched, curl_easy_strerror(result),
                         status);
            transfer->finished(std::nullopt);
        } else {
            transfer->finished(Decoded(fetched, transfer->body));
        }
    }

    std::optional<PixelImage> Decoded(const std::string& address, std::string_view body) const {
        const auto size = PngSize(body);
        if (!size) {
            spdlog::warn("picture {} is not a PNG picture", address);
            return std::nullopt;
        }
        // Compares the size claimed in the header. 1024x1024 passes the default limits, while
        // 1025x10 is refused before the decoder sees it.
        if (size->first > limits_.maxWidth || size->second > limits_.maxHeight) {
            spdlog::warn("picture {} has {}x{} pixels, more than {}x{}", address, size->first, size->second,
                         limits_.maxWidth, limits_.maxHeight);
            return std::nullopt;
        }
        std::optional<PixelImage> image = decoder_.DecodePng(body);
        // Checked again on the decoder's own result, as the header was only a claim.
        if (!image || image->width > limits_.maxWidth || image->height > limits_.maxHeight) {
            spdlog::warn("picture {} could not be decoded", address);
            return std::nullopt;
        }
        return image;
    }

    NetworkThread& thread_;
    const IPictureDecoder& decoder_;
    PictureLimits limits_;
    std::filesystem::path trustedCertificate_;
    CURLM* multi_;
    asio::steady_timer poll_;
    bool pollScheduled_ = false;
    bool stopped_ = false;
    std::map<CURL*, std::unique_ptr<Transfer>> active_;
};

NetPictureDownloader::NetPictureDownloader(NetworkThread& thread, MainThreadDispatcher& dispatcher,
                                           const IPictureDecoder& decoder, PictureAddressPolicy policy,
                                           PictureLimits limits, std::filesystem::path trustedCertificate)
    : dispatcher_(dispatcher), policy_(std::move(policy)) {
    static std::once_flag curlReady;
    // libcurl's global setup must come before any other libcurl call, and the Transfers
    // constructor makes one. It runs once per process, however many downloaders are created.
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    transfers_ = std::make_shared<Transfers>(thread, decoder, limits, std::move(trustedCertificate));
}

NetPictureDownloader::~NetPictureDownloader() {
    // Only asks for the stop and does not wait for the network thread. That is why the callbacks
    // in Download do not capture `this`.
    transfers_->Stop();
}

void NetPictureDownloader::Download(const std::string& address, std::function<void(const Sprite&)> onLoaded) {
    if (!policy_.Allows(address)) {
        spdlog::info("picture {} is not from this game's server: the placeholder stands in", address);
        PostToMainThread(dispatcher_, id(), [onLoaded = std::move(onLoaded)] { onLoaded(Placeholder()); });
        return;
    }
    // Runs on the network thread, perhaps after this downloader is gone: it holds only what outlives it.
    transfers_->Start(address, [&dispatcher = dispatcher_, owner = id(),
                                onLoaded = std::move(onLoaded)](std::optional<PixelImage> image) {
        // An empty result, whatever its cause, becomes the placeholder here, so the receiver needs
        // no error path. The decoded pixels are moved, not copied.
        Sprite picture =
            image ? Sprite{"", std::make_shared<const PixelImage>(std::move(*image))} : Placeholder();
        PostToMainThread(dispatcher, owner, [onLoaded, picture = std::move(picture)] { onLoaded(picture); });
    });
}

}  // namespace tiravel::net
