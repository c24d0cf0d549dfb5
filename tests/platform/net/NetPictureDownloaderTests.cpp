/*
 * Checks which pictures the downloader hands to the game and which addresses it asks for at all.
 * PictureServer plays the remote side with prepared bodies and counts the requests it reads, so a
 * test can tell a refused address from a failed download. Fetch starts one download and runs the
 * main loop until a sprite arrives; a failure also arrives as a sprite, namely the placeholder.
 * One test uses the real server process instead, and the last suite checks the address policy
 * alone, without any network.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/net/NetPictureDownloader.h"
#include "platform/sdl/SdlPictureDecoder.h"
#include "tests/platform/net/NetTestSupport.h"

namespace tiravel::net::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// A PNG file of a plain colour, made with SDL_image.
std::string MakePng(int width, int height, const std::filesystem::path& folder) {
    // RGBA32 names the byte order in memory, whatever the machine's endianness, so the first byte
    // of each pixel is red. That is why a test can expect 200 in rgba[0].
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 200, 40, 40, 255));
    // The name holds only the width, so a second picture of the same width overwrites the file.
    // That does no harm, as the bytes are read back before the function returns.
    const std::filesystem::path file = folder / ("picture-" + std::to_string(width) + ".png");
    EXPECT_EQ(IMG_SavePNG(surface, file.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(surface);
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Serves fixed bodies by path, one thread per connection; "/social/picture/silent" never answers.
class PictureServer {
  public:
    // Port 0 lets the system choose a free port, which is then read back for Address and Origin.
    explicit PictureServer(std::map<std::string, std::string> bodies)
        : bodies_(std::move(bodies)), acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        port_ = acceptor_.local_endpoint().port();
        // Started in the constructor's body, when every member exists, including the mutex and the
        // flag that are declared after the thread.
        acceptor_thread_ = std::thread([this] { Accept(); });
    }

    // Stops in a fixed order: set the flag, release the silent connections, wake the acceptor,
    // then join. Leaving out a step would leave a join waiting forever.
    ~PictureServer() {
        {
            // The flag changes under the mutex so that a silent connection cannot check it, miss
            // the notification and then sleep on.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
        boost::system::error_code ignored;
        tcp::socket wake(io_);
        // Accept blocks in a call that the condition variable does not reach. This connection
        // makes that call return, and the loop then sees the flag and ends.
        wake.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ignored);
        // The acceptor is joined first: after that nobody adds to connections_, and the loop below
        // can walk it without the lock.
        acceptor_thread_.join();
        for (std::thread& connection : connections_) {
            connection.join();
        }
    }

    std::string Address(const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/social/picture/" + name;
    }
    std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int Requests() const { return requests_; }

  private:
    void Accept() {
        for (;;) {
            tcp::socket socket(io_);
            boost::system::error_code error;
            acceptor_.accept(socket, error);
            // Held over both the check and the insertion, so no connection thread is added once
            // the destructor has set the flag.
            std::lock_guard lock(mutex_);
            if (error || stopping_) {
                return;
            }
            connections_.emplace_back(
                [this, socket = std::move(socket)]() mutable { Serve(std::move(socket)); });
        }
    }

    // Answers a single request; the socket is owned by this call and closes when it returns.
    void Serve(tcp::socket socket) {
        beast::flat_buffer buffer;
        http::request<http::string_body> request;
        boost::system::error_code error;
        http::read(socket, buffer, request, error);
        if (error) {
            return;
        }
        // Counted before the answer is written, so a test that has received a picture already sees
        // its request in Requests. The counter is atomic because connection threads write it while
        // the test reads it.
        ++requests_;
        // Drops the query: "/social/picture/fine?size=92" becomes "/social/picture/fine". Without
        // a question mark find gives npos and the whole target stays.
        const std::string path(request.target().substr(0, request.target().find('?')));
        if (path == "/social/picture/silent") {
            std::unique_lock lock(mutex_);
            // Keeps the connection open without a byte of answer until the destructor runs, so
            // only the downloader's own deadline can end such a download.
            released_.wait(lock, [this] { return stopping_; });
            return;
        }
        // Cuts off the 16 characters of the prefix, so "/social/picture/fine" looks up "fine".
        const auto found = bodies_.find(path.substr(std::string("/social/picture/").size()));
        http::response<http::string_body> response(
            found == bodies_.end() ? http::status::not_found : http::status::ok, 11);
        response.set(http::field::content_type, "image/png");
        response.body() = found == bodies_.end() ? "" : found->second;
        // Sets the Content-Length from the body, so it has to follow the assignment of the body.
        response.prepare_payload();
        http::write(socket, response, error);
    }

    std::map<std::string, std::string> bodies_;
    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::uint16_t port_;
    std::thread acceptor_thread_;
    std::vector<std::thread> connections_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    std::atomic<int> requests_{0};
};

class NetPictureDownloaderTest : public ::testing::Test {
  protected:
    // The picture that arrives for `address`.
    Sprite Fetch(NetPictureDownloader& downloader, const std::string& address) {
        // Holds the answer of this one download. The wait below keeps it alive for the callback,
        // and if nothing arrives an empty Sprite is returned, which the EXPECT has reported.
        std::optional<Sprite> arrived;
        downloader.Download(address, [&](const Sprite& picture) { arrived = picture; });
        EXPECT_TRUE(main.RunUntil([&] { return arrived.has_value(); }));
        return arrived.value_or(Sprite{});
    }

    ScratchFolder folder;
    MainThread main;
    NetworkThread network{main.dispatcher};
    SdlPictureDecoder decoder;
};

TEST_F(NetPictureDownloaderTest, PicturesOutsideTheLimitsGiveThePlaceholder) {
    std::string tooLarge = MakePng(64, 64, folder.Path());
    // Zero bytes after a valid 64 by 64 picture bring it to 2,097,153 bytes, one more than 2 MiB.
    // The start is still a proper PNG, so the size is what sets it apart.
    tooLarge.resize(2 * 1024 * 1024 + 1, '\0');
    PictureServer server({{"fine", MakePng(92, 92, folder.Path())},
                          {"wide", MakePng(1025, 16, folder.Path())},
                          {"largest", MakePng(1024, 1024, folder.Path())},
                          {"heavy", tooLarge},
                          {"text", "not a picture at all"}});
    PictureLimits limits;
    // Shortened so that the silent address costs the test half a second.
    limits.deadline = 500ms;
    NetPictureDownloader downloader(network, main.dispatcher, decoder,
                                    PictureAddressPolicy({server.Origin()}), limits);

    const Sprite fine = Fetch(downloader, server.Address("fine"));
    ASSERT_TRUE(fine.pixels);
    EXPECT_EQ(fine.pixels->width, 92);
    EXPECT_EQ(fine.pixels->rgba[0], 200);
    // 1024 pixels are still accepted while "wide", one pixel wider, is refused below; the pair
    // pins down the border.
    EXPECT_EQ(Fetch(downloader, server.Address("largest")).pixels->width, 1024);

    // One name for each way to fail: too many pixels, too many bytes, no picture data, a 404
    // answer and no answer at all.
    for (const char* refused : {"wide", "heavy", "text", "missing", "silent"}) {
        EXPECT_EQ(Fetch(downloader, server.Address(refused)), NetPictureDownloader::Placeholder()) << refused;
    }
}

TEST_F(NetPictureDownloaderTest, AddressesAwayFromTheServersPicturePathAreNeverFetched) {
    PictureServer server({{"fine", MakePng(32, 32, folder.Path())}});
    NetPictureDownloader downloader(network, main.dispatcher, decoder,
                                    PictureAddressPolicy({server.Origin()}));
    const std::string origin = server.Origin();
    for (const std::string& address : std::vector<std::string>{
             "http://192.0.2.1:" + std::to_string(UnusedPort()) + "/social/picture/fine",
             origin + "/reset-password", origin + "/social/picture/../backend",
             origin + "/social/picture/fine/more",
             "http://user@127.0.0.1:" + origin.substr(origin.rfind(':') + 1) + "/social/picture/fine",
             std::string("file:///etc/passwd")}) {
        // The cases vary one thing at a time: a foreign host, another path, a climb with dots, an
        // extra path segment, a user name before the host, and another scheme. The user name case
        // takes its port from the text after the origin's last colon.
        EXPECT_EQ(Fetch(downloader, address), NetPictureDownloader::Placeholder()) << address;
    }
    // The placeholder alone would not prove that nothing was sent, since a 404 gives it too. The
    // fetch that follows shows that the server was able to answer and to count.
    EXPECT_EQ(server.Requests(), 0);
    EXPECT_NE(Fetch(downloader, server.Address("fine")), NetPictureDownloader::Placeholder());
    EXPECT_EQ(server.Requests(), 1);
}

TEST_F(NetPictureDownloaderTest, TheServersOwnSocialPicturesArrive) {
    ServerProcess server(folder.Path());
    const std::string origin = "http://127.0.0.1:" + std::to_string(server.Port());
    NetPictureDownloader downloader(network, main.dispatcher, decoder, PictureAddressPolicy({origin}));
    // The query asks for 92 pixels, and the sides checked below must match it.
    const Sprite picture = Fetch(downloader, origin + "/social/picture/1001?size=92");
    ASSERT_TRUE(picture.pixels);
    EXPECT_EQ(picture.pixels->width, 92);
    EXPECT_EQ(picture.pixels->height, 92);
}

struct PolicyCase {
    const char* address;
    bool allowed;
};

class PictureAddressPolicyTest : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(PictureAddressPolicyTest, AllowsOnlyThePicturePathOfTheTrustedOrigins) {
    // The second origin ends in a slash and must still match addresses whose path follows the port
    // directly.
    const PictureAddressPolicy policy({"https://play.example.org:8443", "http://127.0.0.1:7350/"});
    EXPECT_EQ(policy.Allows(GetParam().address), GetParam().allowed) << GetParam().address;
}

// Scheme and host compare without regard to case. Refused are another scheme, a missing port
// (https then means 443, not 8443), a host that merely begins like a trusted one, an empty picture
// name, encoded dots, a fragment and a path that only resembles the right one.
INSTANTIATE_TEST_SUITE_P(
    Addresses, PictureAddressPolicyTest,
    ::testing::Values(PolicyCase{"https://play.example.org:8443/social/picture/1001?size=200", true},
                      PolicyCase{"HTTPS://Play.Example.org:8443/social/picture/1001", true},
                      PolicyCase{"http://127.0.0.1:7350/social/picture/1003", true},
                      PolicyCase{"http://play.example.org:8443/social/picture/1001", false},
                      PolicyCase{"https://play.example.org/social/picture/1001", false},
                      PolicyCase{"https://play.example.org:8443.evil.example/social/picture/1001", false},
                      PolicyCase{"https://evil.example/social/picture/1001", false},
                      PolicyCase{"https://play.example.org:8443/social/picture/", false},
                      PolicyCase{"https://play.example.org:8443/social/picture/%2e%2e", false},
                      PolicyCase{"https://play.example.org:8443/social/picture/1001#x", false},
                      PolicyCase{"https://play.example.org:8443/social/pictures/1001", false},
                      PolicyCase{"", false}));

}  // namespace
}  // namespace tiravel::net::testing
