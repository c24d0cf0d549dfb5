#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "server/Server.h"
#include "tests/server/TestDatabase.h"
#include "tests/server/WebSocketTestClient.h"

namespace tiravel::server {
namespace {

using nlohmann::json;
using testing::HttpGet;
using testing::WebSocketTestClient;

// A service that shows every way a service can answer.
class EchoService final : public Service {
  public:
    ~EchoService() override {
        for (std::thread& thread : repliers) {
            thread.join();
        }
    }

    void OnRequest(const std::shared_ptr<Session>& session, Request request) override {
        if (request.op == "echo") {
            session->Reply(request.id, request.args);
        } else if (request.op == "pushThenReply") {
            session->Push("note", {{"text", "first"}});
            session->Reply(request.id, json::object());
        } else if (request.op == "later") {
            std::lock_guard lock(repliersMutex);
            repliers.emplace_back([session, id = request.id] { session->Reply(id, {{"late", true}}); });
        } else if (request.op == "refuse") {
            throw ServiceError(ErrorCode::InvalidArguments, "refused", {{"field", "x"}});
        } else if (request.op == "crash") {
            throw std::runtime_error("secret internals");
        } else {
            throw ServiceError(ErrorCode::UnknownOperation, "unknown operation");
        }
    }

  private:
    std::mutex repliersMutex;
    std::vector<std::thread> repliers;
};

class TransportTest : public ::testing::Test {
  protected:
    void StartServer(ServerLimits limits = {}) {
        ServerConfig config;
        config.listenPort = 0;
        config.databaseUrl = database.Url();
        config.networkThreads = 2;
        config.databaseThreads = 1;
        config.limits = limits;
        server = std::make_unique<Server>(config);
        server->Endpoints().Register("/echo", std::make_shared<EchoService>());
        server->Context().pages.Add("/hello", [](const HttpRequest& request, HttpRespond respond) {
            respond(HttpRouter::MakeResponse(request, boost::beast::http::status::ok, "text/plain", "hello"));
        });
        server->Start();
    }

    WebSocketTestClient Connect() { return WebSocketTestClient(server->Port(), "/echo"); }

    testing::TestDatabase database{"sqlite"};
    std::unique_ptr<Server> server;
};

TEST_F(TransportTest, RepliesCarryTheRequestIdAndPushesComeFirst) {
    StartServer();
    WebSocketTestClient client = Connect();
    EXPECT_EQ(client.Ok("echo", {{"word", "ludo"}}), json({{"word", "ludo"}}));
    client.SendText(R"({"id": 77, "op": "pushThenReply"})");
    EXPECT_EQ(client.Receive().value(), json({{"push", "note"}, {"data", {{"text", "first"}}}}));
    EXPECT_EQ(client.Receive().value(), json({{"id", 77}, {"result", json::object()}}));
    EXPECT_EQ(client.Ok("later"), json({{"late", true}}));
}

TEST_F(TransportTest, MalformedMessagesGetAnErrorAndTheConnectionStaysUsable) {
    StartServer();
    WebSocketTestClient client = Connect();
    struct Case {
        std::string text;
        json expectedId;
    };
    const std::string deep = std::string(40, '[') + std::string(40, ']');
    const std::vector<Case> cases = {
        {"not json", nullptr},
        {"[1, 2]", nullptr},
        {R"({"op": "echo"})", nullptr},
        {R"({"id": -1, "op": "echo"})", nullptr},
        {R"({"id": 1.5, "op": "echo"})", nullptr},
        {R"({"id": "7", "op": "echo"})", nullptr},
        {R"({"id": 9007199254740992, "op": "echo"})", nullptr},
        {R"({"id": 3})", 3},
        {R"({"id": 4, "op": ""})", 4},
        {R"({"id": 5, "op": 12})", 5},
        {R"({"id": 6, "op": "echo", "args": [1]})", 6},
        {R"({"id": 7, "op": "echo", "args": )" + deep + "}", nullptr},
    };
    for (const Case& c : cases) {
        client.SendText(c.text);
        const json reply = client.Receive().value_or(json::object());
        EXPECT_EQ(reply["id"], c.expectedId) << c.text;
        EXPECT_EQ(reply["error"]["name"], "MalformedMessage") << c.text;
        EXPECT_EQ(reply["error"]["code"], 1000) << c.text;
    }
    client.SendBinary(R"({"id": 8, "op": "echo"})");
    EXPECT_EQ(client.Receive().value_or(json())["error"]["name"], "MalformedMessage");
    EXPECT_EQ(client.Ok("echo", {{"still", "open"}}), json({{"still", "open"}}));
}

TEST_F(TransportTest, ServiceErrorsBecomeErrorRepliesWithoutInternals) {
    StartServer();
    WebSocketTestClient client = Connect();
    const json refused = client.Call("refuse")["error"];
    EXPECT_EQ(refused, json({{"name", "InvalidArguments"},
                             {"code", 1002},
                             {"message", "refused"},
                             {"details", {{"field", "x"}}}}));
    const json crashed = client.Call("crash")["error"];
    EXPECT_EQ(crashed["name"], "InternalError");
    EXPECT_EQ(crashed["message"].get<std::string>().find("secret"), std::string::npos);
    EXPECT_EQ(client.ErrorName("noSuchOperation"), "UnknownOperation");
}

TEST_F(TransportTest, OversizedMessageClosesTheConnection) {
    ServerLimits limits;
    limits.maxMessageBytes = 1024;
    StartServer(limits);
    WebSocketTestClient client = Connect();
    EXPECT_TRUE(client.Call("echo", {{"fits", std::string(900, 'a')}}).contains("result"));
    client.SendText(json{{"id", 2}, {"op", "echo"}, {"args", {{"big", std::string(2000, 'a')}}}}.dump());
    EXPECT_TRUE(client.WaitForClose());
}

TEST_F(TransportTest, TextThatIsNotUtf8ClosesTheConnection) {
    StartServer();
    WebSocketTestClient client = Connect();
    client.SendText("{\"id\": 1, \"op\": \"echo\", \"args\": {\"x\": \"\xff\xfe\"}}");
    EXPECT_TRUE(client.WaitForClose());
}

TEST_F(TransportTest, RequestsBeyondTheRateAreRefused) {
    ServerLimits limits;
    limits.requestBurst = 3;
    limits.requestsPerSecond = 0.01;
    StartServer(limits);
    WebSocketTestClient client = Connect();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(client.Call("echo").contains("result")) << i;
    }
    EXPECT_EQ(client.ErrorName("echo"), "TooManyRequests");
    // Another connection has its own allowance.
    WebSocketTestClient other = Connect();
    EXPECT_TRUE(other.Call("echo").contains("result"));
}

TEST_F(TransportTest, AClientThatDoesNotReadIsDisconnected) {
    ServerLimits limits;
    limits.maxQueuedOutgoingMessages = 4;
    limits.requestBurst = 1000;
    StartServer(limits);
    WebSocketTestClient client = Connect();
    const std::string bulky =
        json{{"id", 1}, {"op", "echo"}, {"args", {{"pad", std::string(60000, 'p')}}}}.dump();
    // Far more replies than the socket buffers hold, none of them read until the end.
    try {
        for (int i = 0; i < 400; ++i) {
            client.SendText(bulky);
        }
    } catch (const boost::system::system_error&) {
        // The server dropped the connection while we were still sending.
    }
    EXPECT_TRUE(client.WaitForClose());
}

// The bound in bytes holds even where the message count would allow far more: the client is told
// why in the close frame.
TEST_F(TransportTest, AClientThatFallsBehindByTooManyBytesIsToldAndDisconnected) {
    ServerLimits limits;
    limits.maxQueuedOutgoingBytes = 256 * 1024;
    limits.requestBurst = 1000;
    StartServer(limits);
    WebSocketTestClient client = Connect();
    const std::string bulky =
        json{{"id", 1}, {"op", "echo"}, {"args", {{"pad", std::string(30000, 'p')}}}}.dump();
    try {
        for (int i = 0; i < 400; ++i) {
            client.SendText(bulky);
        }
    } catch (const boost::system::system_error&) {
        // The server dropped the connection while we were still sending.
    }
    ASSERT_TRUE(client.WaitForClose());
    EXPECT_EQ(client.CloseReason().code, 1008);
    EXPECT_EQ(client.CloseReason().reason, "send queue full");
}

// A silent peer is pinged before its idle timeout runs out: one that answers (a reading client answers
// pings by itself) is still there after twice the timeout, one that does not read is dropped.
TEST_F(TransportTest, ASilentPeerThatAnswersPingsStaysAndOneThatDoesNotIsDropped) {
    ServerLimits limits;
    limits.idleTimeout = std::chrono::seconds(2);
    StartServer(limits);
    WebSocketTestClient answering = Connect();
    WebSocketTestClient deaf = Connect();
    EXPECT_FALSE(answering.WaitForClose(std::chrono::seconds(4)));
    EXPECT_TRUE(deaf.WaitForClose(std::chrono::seconds(1)));
}

TEST_F(TransportTest, UnknownEndpointRefusesTheUpgrade) {
    StartServer();
    EXPECT_ANY_THROW(WebSocketTestClient(server->Port(), "/nowhere"));
}

TEST_F(TransportTest, PlainHttpIsServedOnTheSamePort) {
    StartServer();
    const testing::HttpResult hello = HttpGet(server->Port(), "/hello?x=1");
    EXPECT_EQ(hello.status, 200);
    EXPECT_EQ(hello.body, "hello");
    EXPECT_EQ(HttpGet(server->Port(), "/missing").status, 404);
}

TEST_F(TransportTest, StopClosesOpenConnections) {
    StartServer();
    WebSocketTestClient client = Connect();
    ASSERT_TRUE(client.Call("echo").contains("result"));
    std::thread stopping([this] { server->Stop(); });
    EXPECT_TRUE(client.WaitForClose());
    stopping.join();
}

}  // namespace
}  // namespace tiravel::server
