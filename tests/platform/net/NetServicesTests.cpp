/*
 * Starts a real server process and checks that a single server address is enough to reach the
 * backend, realtime, chat and picture services. The sign-in comes first, because the realtime and
 * chat connections present the player id and token it yields. Both connections and a picture
 * download are then started together and awaited in one loop.
 */
#include <gtest/gtest.h>

#include "platform/net/NetServices.h"
#include "platform/sdl/SdlPictureDecoder.h"
#include "tests/platform/net/NetTestSupport.h"

namespace tiravel::net::testing {
namespace {

struct ConnectedRecorder : IRealtimeCallbacks {
    bool connected = false;
    void OnConnectedToMaster() override { connected = true; }
};

struct ChatConnected : IChatListener {
    bool connected = false;
    void OnConnected() override { connected = true; }
    void OnDisconnected() override {}
    void OnSubscribed(const std::vector<std::string>&, const std::vector<bool>&) override {}
    void OnStatusUpdate(const std::string&, int, bool, const std::string&) override {}
    void OnPrivateMessage(const std::string&, const std::string&, const std::string&) override {}
};

TEST(NetServices, OneServerAddressWiresEveryClientThePlayerNeeds) {
    ScratchFolder folder;
    ServerProcess server(folder.Path());
    MainThread main;
    SdlPictureDecoder decoder;
    NetServices services(main.dispatcher, LoopbackSettings(server.Port()), decoder);

    std::string playerId;
    std::string token;
    services.Backend().LoginWithCustomId(
        kTitleId, "wired-device", true,
        [&](const LoginResult& login) {
            // The id is stored before the token is even requested, so the wait below can look at
            // the token alone.
            playerId = login.playerId;
            services.Backend().GetRealtimeToken(
                kRealtimeAppId, [&](const std::string& issued) { token = issued; }, nullptr);
        },
        nullptr);
    ASSERT_TRUE(main.RunUntil([&] { return !token.empty(); }));

    ConnectedRecorder realtime;
    services.Realtime().AddCallbackTarget(realtime);
    services.Realtime().ConnectUsingSettings({playerId, {{"username", playerId}, {"Token", token}}},
                                             kRealtimeAppId, "1.4");
    ChatConnected chatHears;
    const std::unique_ptr<IChatClient> chat = services.MakeChatClient(chatHears);
    chat->Connect(kChatAppId, "1.4", {playerId, playerId, token});
    std::optional<Sprite> picture;
    services.Pictures().Download("http://127.0.0.1:" + std::to_string(server.Port()) + "/social/picture/1001",
                                 [&](const Sprite& arrived) { picture = arrived; });
    ASSERT_TRUE(main.RunUntil([&] {
        // RunUntil itself only drains the dispatcher, so the chat client is serviced here on every
        // pass of the wait.
        chat->Service();
        return realtime.connected && chatHears.connected && picture.has_value();
    }));
    // The placeholder is a sprite too, so the arrival of a picture alone would not prove that the
    // download worked.
    EXPECT_NE(*picture, NetPictureDownloader::Placeholder());
    // The recorder is declared after the services and destroyed before them, so it is taken off
    // the targets while both still exist.
    services.Realtime().RemoveCallbackTarget(realtime);
}

}  // namespace
}  // namespace tiravel::net::testing
