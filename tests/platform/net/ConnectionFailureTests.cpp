/*
 * Tests how the network clients fail: against servers that stay silent or drop the connection, a
 * port where nothing listens, and an address the client refuses. Callbacks arrive on the test's
 * own thread while MainThread runs, so each test starts a call, runs the main thread until the
 * failure shows and then checks its name. Most tests run on for a while afterwards, to catch a
 * failure that is reported twice. The chat client differs in holding its events back until Service
 * is called.
 */
#include <gtest/gtest.h>

#include "platform/net/NetChatClient.h"
#include "platform/net/NetGameBackend.h"
#include "platform/net/NetRealtimeClient.h"
#include "tests/platform/net/NetTestSupport.h"

namespace tiravel::net::testing {
namespace {

using namespace std::chrono_literals;

// Errors of the calls a test made, in arrival order.
struct Failures {
    std::vector<BackendError> errors;
    int successes = 0;
    ResultCallback<LoginResult> OnSuccess() {
        // Both callbacks keep a pointer to this object, so it must stay where it is while calls
        // are open.
        return [this](const LoginResult&) { ++successes; };
    }
    ErrorCallback OnError() {
        return [this](const BackendError& error) { errors.push_back(error); };
    }
};

struct FailureCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    MisbehavingServer::Manner manner;
    const char* expected;
};

class BackendFailureTest : public ::testing::TestWithParam<FailureCase> {
  protected:
    // Declared before the network thread, which uses its dispatcher and therefore has to be
    // destroyed first.
    MainThread main;
    NetworkThread network{main.dispatcher};
};

TEST_P(BackendFailureTest, EveryWaitingCallEndsInItsErrorCallbackWithANamedError) {
    MisbehavingServer server(GetParam().manner);
    // The short limit of 400 ms keeps the cases that end in a timeout quick.
    NetGameBackend backend(network, main.dispatcher, LoopbackSettings(server.Port(), 400ms));
    Failures calls;
    // Three calls wait at the same time on one backend, so a single failure of the connection has
    // to reach each of them.
    for (int call = 0; call < 3; ++call) {
        backend.LoginWithCustomId(kTitleId, "device", true, calls.OnSuccess(), calls.OnError());
    }
    ASSERT_TRUE(main.RunUntil([&] { return calls.errors.size() == 3; }));
    EXPECT_EQ(calls.successes, 0);
    for (const BackendError& error : calls.errors) {
        EXPECT_EQ(error.errorName, GetParam().expected) << error.message;
        EXPECT_FALSE(error.message.empty());
    }
    // Runs well past the 400 ms limit, so a timeout that fired for a call already ended would show
    // up as a fourth error.
    main.RunFor(1000ms);
    EXPECT_EQ(calls.errors.size(), 3u) << "each call ends once";
}

// The first two cases both time out but at different stages: one never completes the handshake,
// the other opens the WebSocket and then ignores requests. A dropped connection must be reported
// as lost at once and not as a timeout.
INSTANTIATE_TEST_SUITE_P(
    Servers, BackendFailureTest,
    ::testing::Values(FailureCase{"AcceptsAndNeverAnswersTheHandshake", MisbehavingServer::Manner::Silent,
                                  "RequestTimedOut"},
                      FailureCase{"AcceptsRequestsAndNeverAnswers",
                                  MisbehavingServer::Manner::SilentWebSocket, "RequestTimedOut"},
                      FailureCase{"DropsTheConnection", MisbehavingServer::Manner::DropAfterFirstRequest,
                                  "ConnectionLost"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(BackendFailure, AServerThatIsNotThereFailsAtOnceAndTheNextCallTriesAgain) {
    MainThread main;
    NetworkThread network{main.dispatcher};
    NetGameBackend backend(network, main.dispatcher, LoopbackSettings(UnusedPort()));
    Failures calls;
    backend.LoginWithCustomId(kTitleId, "device", true, calls.OnSuccess(), calls.OnError());
    ASSERT_TRUE(main.RunUntil([&] { return calls.errors.size() == 1; }, 5s));
    EXPECT_EQ(calls.errors[0].errorName, "ConnectionFailed");
    EXPECT_NE(calls.errors[0].message.find("ws://127.0.0.1:"), std::string::npos) << calls.errors[0].message;
    // The first failure must not leave the backend stuck: a later call makes its own attempt and
    // gets its own error.
    backend.LoginWithCustomId(kTitleId, "device", true, calls.OnSuccess(), calls.OnError());
    ASSERT_TRUE(main.RunUntil([&] { return calls.errors.size() == 2; }, 5s));
    EXPECT_EQ(calls.errors[1].errorName, "ConnectionFailed");
}

TEST(BackendFailure, PlainWebSocketToAnotherHostIsRefusedWithoutTouchingTheNetwork) {
    MainThread main;
    NetworkThread network{main.dispatcher};
    ClientSettings settings;
    // The first field asks for a connection without TLS, which is accepted for the loopback
    // address in the other tests but not for this host.
    settings.server = {false, "192.0.2.7", 7350};
    NetGameBackend backend(network, main.dispatcher, settings);
    Failures calls;
    backend.LoginWithCustomId(kTitleId, "device", true, calls.OnSuccess(), calls.OnError());
    ASSERT_TRUE(main.RunUntil([&] { return calls.errors.size() == 1; }, 2s));
    EXPECT_EQ(calls.errors[0].errorName, "ConnectionFailed");
    // The message has to say what to use instead, since the error name is the same as for a server
    // that cannot be reached.
    EXPECT_NE(calls.errors[0].message.find("use wss://"), std::string::npos) << calls.errors[0].message;
}

// Records what the room service reported.
struct RealtimeRecorder : IRealtimeCallbacks {
    bool connected = false;
    std::vector<std::string> disconnections;
    void OnConnectedToMaster() override { connected = true; }
    void OnDisconnected(const std::string& cause) override { disconnections.push_back(cause); }
};

struct ChatRecorder : IChatListener {
    int connected = 0;
    int disconnected = 0;
    void OnConnected() override { ++connected; }
    void OnDisconnected() override { ++disconnected; }
    // Only the connection events are counted here, so the remaining ones are ignored.
    void OnSubscribed(const std::vector<std::string>&, const std::vector<bool>&) override {}
    void OnStatusUpdate(const std::string&, int, bool, const std::string&) override {}
    void OnPrivateMessage(const std::string&, const std::string&, const std::string&) override {}
};

TEST(RealtimeFailure, ConnectingToASilentServerEndsInDisconnectedWithTheCause) {
    MainThread main;
    NetworkThread network{main.dispatcher};
    MisbehavingServer server(MisbehavingServer::Manner::SilentWebSocket);
    NetRealtimeClient client(network, main.dispatcher, LoopbackSettings(server.Port(), 300ms));
    RealtimeRecorder recorder;
    // Registered before connecting, so that no event can be missed.
    client.AddCallbackTarget(recorder);
    client.ConnectUsingSettings({"player", {{"username", "player"}, {"Token", "t"}}}, kRealtimeAppId, "1.4");
    ASSERT_TRUE(main.RunUntil([&] { return !recorder.disconnections.empty(); }));
    // The cause is the same error name that the backend gives its callers for a timeout.
    EXPECT_EQ(recorder.disconnections, std::vector<std::string>{"RequestTimedOut"});
    EXPECT_FALSE(client.IsConnected());
    // Longer than the 300 ms limit, so a second report of the same failure would have time to
    // arrive.
    main.RunFor(500ms);
    EXPECT_EQ(recorder.disconnections.size(), 1u);
}

TEST(ChatFailure, AServerThatIsNotThereEndsInOnDisconnectedDuringService) {
    MainThread main;
    NetworkThread network{main.dispatcher};
    ChatRecorder recorder;
    NetChatClient client(network, main.dispatcher, LoopbackSettings(UnusedPort()), recorder);
    // True means only that the attempt has begun. Its failure comes later, as an event.
    EXPECT_TRUE(client.Connect(kChatAppId, "1.4", {"player", "player", "token"}));
    // Gives the refused connection time to fail. The event must still be held back, since Service
    // has not been called.
    main.RunFor(300ms);
    EXPECT_EQ(recorder.disconnected, 0) << "chat callbacks wait for Service()";
    client.Service();
    EXPECT_EQ(recorder.disconnected, 1);
    // After the failure the client refuses new requests through the return value.
    EXPECT_FALSE(client.Subscribe({"invitationsChannel"}));
}

}  // namespace
}  // namespace tiravel::net::testing
