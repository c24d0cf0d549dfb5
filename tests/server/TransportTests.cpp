#include <gtest/gtest.h>
#include <poll.h>

#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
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
    // Waits for the threads started by "later", since destroying a joinable std::thread ends the
    // process.
    ~EchoService() override {
        for (std::thread& thread : repliers) {
            thread.join();
        }
    }

    // The operation name selects the behaviour: reply at once, push before replying, reply later
    // from another thread, or throw a ServiceError or some other exception. Any other name is
    // refused as unknown.
    void OnRequest(const std::shared_ptr<Session>& session, Request request) override {
        if (request.op == "echo") {
            session->Reply(request.id, request.args);
        } else if (request.op == "pushThenReply") {
            session->Push("note", {{"text", "first"}});
            session->Reply(request.id, json::object());
        } else if (request.op == "later") {
            // Connections can be served by more than one network thread, so the list of threads is
            // guarded.
            std::lock_guard lock(repliersMutex);
            // The reply is sent after OnRequest may have returned. The lambda therefore holds its
            // own shared pointer to the session and its own copy of the id.
            repliers.emplace_back([session, id = request.id] { session->Reply(id, {{"late", true}}); });
        } else if (request.op == "refuse") {
            throw ServiceError(ErrorCode::InvalidArguments, "refused", {{"field", "x"}});
        } else if (request.op == "crash") {
            // Not a ServiceError, so the client must see a general error without this text.
            throw std::runtime_error("secret internals");
        } else {
            throw ServiceError(ErrorCode::UnknownOperation, "unknown operation");
        }
    }

  private:
    std::mutex repliersMutex;
    std::vector<std::thread> repliers;
};

// The thread a handler runs on, as text a reply can carry.
std::string ThisThread() {
    return std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

// A service whose connections tell which thread serves them and can move to the first one's loop.
class MoverService final : public Service {
  public:
    void OnOpen(const std::shared_ptr<Session>& session) override {
        const std::lock_guard lock(mutex);
        if (first == nullptr) {
            first = session;
        }
    }

    void OnRequest(const std::shared_ptr<Session>& session, Request request) override {
        if (request.op == "where") {
            session->Reply(request.id, {{"thread", ThisThread()}});
        } else if (request.op == "follow") {
            // Queued before the move, written after it.
            session->Push("leaving", json::object());
            session->MoveTo(FirstLoop(), [session, id = request.id] {
                session->Reply(id, {{"thread", ThisThread()}});
            });
        } else {
            session->Reply(request.id, request.args);
        }
    }

  private:
    boost::asio::any_io_executor FirstLoop() {
        const std::lock_guard lock(mutex);
        return first->Executor();
    }

    std::mutex mutex;
    std::shared_ptr<Session> first;
};

// A WebSocket peer spoken by hand, so that it can answer the server's pings for a while and then stop.
class HandPeer {
  public:
    // Nothing means the wait ran out with the connection still open, and Ended means that reading
    // a frame header failed, as it does after a close.
    enum class Heard { Ping, Other, Nothing, Ended };

    HandPeer(std::uint16_t port, const std::string& path) : socket(io) {
        socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
        boost::asio::write(socket,
                           boost::asio::buffer("GET " + path +
                                               " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                               "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                                               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n"));
        boost::asio::streambuf response;
        const std::size_t header = boost::asio::read_until(socket, response, "\r\n\r\n");
        EXPECT_EQ(std::string(static_cast<const char*>(response.data().data()), 12), "HTTP/1.1 101");
        // read_until may take in more than the header. Await reads from the socket and would miss
        // any such bytes, so the buffer must end exactly where the header does.
        EXPECT_EQ(response.size(), header) << "nothing comes before the first ping";
    }

    // Waits up to `timeout` for a frame of the server (which sends short ones unmasked); a ping is answered
    // with its pong when `answer` holds.
    Heard Await(std::chrono::milliseconds timeout, bool answer) {
        // The read further down blocks without a limit, so poll bounds the wait first.
        pollfd readable{socket.native_handle(), POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(timeout.count())) == 0) {
            return Heard::Nothing;
        }
        std::array<std::uint8_t, 2> head{};
        boost::system::error_code error;
        boost::asio::read(socket, boost::asio::buffer(head), error);
        if (error) {
            return Heard::Ended;
        }
        // The low seven bits of the second byte are the payload length for frames of up to 125
        // bytes. That covers pings, because control frames may not be longer.
        std::vector<std::uint8_t> payload(head[1] & 0x7F);
        boost::asio::read(socket, boost::asio::buffer(payload), error);
        // The low four bits of the first byte are the opcode, and 0x9 is a ping.
        const bool ping = (head[0] & 0x0F) == 0x9;
        if (ping && answer) {
            // 0x8A is a final frame with the pong opcode, and 0x80 is the mask bit with length
            // zero. The four bytes after them are the masking key, which a client has to send even
            // when there is no payload to mask.
            const std::array<std::uint8_t, 6> pong{0x8A, 0x80, 1, 2, 3, 4};  // masked, no payload
            boost::asio::write(socket, boost::asio::buffer(pong), error);
        }
        return ping ? Heard::Ping : Heard::Other;
    }

  private:
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket;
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
        server->Endpoints().Register("/mover", std::make_shared<MoverService>());
        server->Context().pages.Add("/hello", [](const HttpRequest& request, HttpRespond respond) {
            respond(HttpRouter::MakeResponse(request, boost::beast::http::status::ok, "text/plain", "hello"));
        });
        server->Start();
    }

    WebSocketTestClient Connect() { return WebSocketTestClient(server->Port(), "/echo"); }

    // Declared before the server so that it is destroyed after it, and the database file outlives
    // its user.
    testing::TestDatabase database{"sqlite"};
    std::unique_ptr<Server> server;
};

// A connection moved to another loop loses nothing on the way: what it queued before leaves first, the
// requests sent while it moved are answered in order, and from then on the other loop serves it.
TEST_F(TransportTest, AConnectionMovedToAnotherLoopLosesNothingAndIsServedThere) {
    StartServer();
    WebSocketTestClient first(server->Port(), "/mover");
    const json home = first.Call("where")["result"]["thread"];
    std::vector<std::unique_ptr<WebSocketTestClient>> others;
    WebSocketTestClient* mover = nullptr;
    while (mover == nullptr && others.size() < 4) {
        others.push_back(std::make_unique<WebSocketTestClient>(server->Port(), "/mover"));
        if (others.back()->Call("where")["result"]["thread"] != home) {
            mover = others.back().get();
        }
    }
    ASSERT_NE(mover, nullptr) << "the listener hands connections to both loops";

    constexpr int kEchoes = 20;
    mover->SendText(json{{"id", 0}, {"op", "follow"}}.dump());
    for (int id = 1; id <= kEchoes; ++id) {
        mover->SendText(json{{"id", id}, {"op", "echo"}, {"args", {{"n", id}}}}.dump());
    }
    EXPECT_EQ(mover->Receive().value()["push"], "leaving");
    int lastEcho = 0;
    bool moved = false;
    for (int i = 0; i <= kEchoes; ++i) {
        const json reply = mover->Receive().value();
        if (reply["id"] == 0) {
            EXPECT_EQ(reply["result"]["thread"], home);
            moved = true;
        } else {
            EXPECT_EQ(reply["result"]["n"], ++lastEcho);
        }
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(lastEcho, kEchoes);
    EXPECT_EQ(mover->Call("where")["result"]["thread"], home);
}

TEST_F(TransportTest, RepliesCarryTheRequestIdAndPushesComeFirst) {
    StartServer();
    WebSocketTestClient client = Connect();
    EXPECT_EQ(client.Ok("echo", {{"word", "ludo"}}), json({{"word", "ludo"}}));
    // Sent as raw text so that the two answers can be read one at a time, which makes their order
    // visible.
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
    // Forty balanced brackets are valid JSON, so this case is refused for its depth alone.
    const std::string deep = std::string(40, '[') + std::string(40, ']');
    // The reply repeats the id when a valid one could be read and carries null otherwise. Valid
    // ids are non-negative whole numbers below 2^53, so 9007199254740992, which is 2^53 itself, is
    // just too large. The deeply nested case gets null despite its id of 7, because the message is
    // rejected as a whole.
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
    // The content would be a valid request as text, so it is the binary frame type that is
    // refused.
    client.SendBinary(R"({"id": 8, "op": "echo"})");
    EXPECT_EQ(client.Receive().value_or(json())["error"]["name"], "MalformedMessage");
    // A normal request still works after all the refusals on this one connection.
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
    // The client learns that something failed, but the text of the exception does not reach it.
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
    // 900 characters plus the surrounding JSON stay under the 1024-byte limit, while the 2000
    // below exceed it. The oversized message ends the connection and gets no error reply.
    EXPECT_TRUE(client.Call("echo", {{"fits", std::string(900, 'a')}}).contains("result"));
    client.SendText(json{{"id", 2}, {"op", "echo"}, {"args", {{"big", std::string(2000, 'a')}}}}.dump());
    EXPECT_TRUE(client.WaitForClose());
}

// Several times what one read takes arrives at once: the server reads on until it has all of it, though
// no more data comes to wake it.
TEST_F(TransportTest, ABurstLongerThanOneReadIsAnsweredWhole) {
    StartServer();
    WebSocketTestClient client = Connect();
    // Six messages of 60000 characters each put more than 360000 bytes on the way before the first
    // reply is read.
    const std::string filler(60000, 'b');
    for (int id = 1; id <= 6; ++id) {
        client.SendText(json{{"id", id}, {"op", "echo"}, {"args", {{"n", id}, {"filler", filler}}}}.dump());
    }
    for (int id = 1; id <= 6; ++id) {
        const auto reply = client.Receive();
        ASSERT_TRUE(reply.has_value()) << "reply " << id;
        EXPECT_EQ((*reply)["id"], id);
        EXPECT_EQ((*reply)["result"]["n"], id);
    }
}

TEST_F(TransportTest, TextThatIsNotUtf8ClosesTheConnection) {
    StartServer();
    WebSocketTestClient client = Connect();
    // The bytes 0xFF and 0xFE occur nowhere in UTF-8. Unlike malformed JSON, this breaks the rules
    // for text frames, so the connection is closed.
    client.SendText("{\"id\": 1, \"op\": \"echo\", \"args\": {\"x\": \"\xff\xfe\"}}");
    EXPECT_TRUE(client.WaitForClose());
}

TEST_F(TransportTest, RequestsBeyondTheRateAreRefused) {
    ServerLimits limits;
    limits.requestBurst = 3;
    // At this rate one request is regained every 100 seconds, so the burst of three is all the
    // test gets and the fourth call is refused.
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
    // Kept above the 400 messages sent, so that the rate limit does not step in before the send
    // queue fills up.
    limits.requestBurst = 1000;
    StartServer(limits);
    WebSocketTestClient client = Connect();
    const std::string bulky =
        json{{"id", 1}, {"op", "echo"}, {"args", {{"pad", std::string(60000, 'p')}}}}.dump();
    // Far more replies than the socket buffers hold, none of them read until the end.
    try {
        // 400 replies of 60000 characters come to about 24 MB. The client may see the drop as a
        // failed send or only later while reading, so both ways lead to the same check.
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
    // 256 * 1024 is 262144 bytes, which nine waiting replies of 30000 characters already exceed.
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
    // 1008 is the WebSocket close code for a policy violation.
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
    // Waiting for a close also reads, which is what answers the pings. During these four seconds
    // nothing reads from the other client, so its pings go unanswered and its close is already due
    // when it is checked.
    EXPECT_FALSE(answering.WaitForClose(std::chrono::seconds(4)));
    EXPECT_TRUE(deaf.WaitForClose(std::chrono::seconds(1)));
}

// Every pong puts the next ping a whole interval off, and a peer that stops answering after a few is still
// dropped once its timeout has run out.
TEST_F(TransportTest, EachPongPutsTheNextPingOffAndAPeerThatStopsAnsweringIsDropped) {
    ServerLimits limits;
    limits.idleTimeout = std::chrono::seconds(3);  // pinged after 2 s of silence
    StartServer(limits);
    HandPeer peer(server->Port(), "/echo");
    for (int answered = 0; answered < 3; ++answered) {
        // Two waits of 1.5 s each surround the ping due at 2 s: the first must stay quiet and the
        // second must catch it. Were the next ping not counted from the pong, later rounds would
        // hear it too early.
        EXPECT_EQ(peer.Await(std::chrono::milliseconds(1500), true), HandPeer::Heard::Nothing);
        EXPECT_EQ(peer.Await(std::chrono::milliseconds(1500), true), HandPeer::Heard::Ping);
    }
    // This ping is left unanswered. With a timeout of 3 s the drop is due about one second later,
    // inside the 2 s wait that follows, and another ping in its place would fail the test.
    EXPECT_EQ(peer.Await(std::chrono::milliseconds(2600), false), HandPeer::Heard::Ping);
    EXPECT_EQ(peer.Await(std::chrono::milliseconds(2000), false), HandPeer::Heard::Ended);
}

TEST_F(TransportTest, UnknownEndpointRefusesTheUpgrade) {
    StartServer();
    EXPECT_ANY_THROW(WebSocketTestClient(server->Port(), "/nowhere"));
}

TEST_F(TransportTest, PlainHttpIsServedOnTheSamePort) {
    StartServer();
    // The query string takes no part in finding the page registered as "/hello".
    const testing::HttpResult hello = HttpGet(server->Port(), "/hello?x=1");
    EXPECT_EQ(hello.status, 200);
    EXPECT_EQ(hello.body, "hello");
    EXPECT_EQ(HttpGet(server->Port(), "/missing").status, 404);
}

TEST_F(TransportTest, StopClosesOpenConnections) {
    StartServer();
    WebSocketTestClient client = Connect();
    ASSERT_TRUE(client.Call("echo").contains("result"));
    // Stop runs on a second thread so that this one is free to read the close while the shutdown
    // is in progress. The join makes sure Stop has returned before the fixture destroys the
    // server.
    std::thread stopping([this] { server->Stop(); });
    EXPECT_TRUE(client.WaitForClose());
    stopping.join();
}

}  // namespace
}  // namespace tiravel::server
