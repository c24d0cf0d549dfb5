/*
 * Exercises ChatHub without a network: a test calls the hub directly, lets Run execute the queued
 * work, and then looks at what each RecordingSession was sent. Checks made before Run could miss
 * work still waiting on io. Take empties the record, so each check covers only what came after the
 * previous one.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "server/chat/ChatHub.h"
#include "tests/server/realtime/RecordingSession.h"

namespace tiravel::server {
namespace {

using nlohmann::json;
using testing::RecordingSession;

class ChatHubTest : public ::testing::Test {
  protected:
    std::shared_ptr<RecordingSession> Connect(const std::string& userId) {
        auto session = std::make_shared<RecordingSession>(nextConnection++, io);
        hub.Connect(userId, session, 1);
        Run();
        // Drops what connecting produced, so that tests see only the answers to their own calls.
        session->Take();
        return session;
    }
    void Run() {
        io.restart();
        io.run();
    }

    boost::asio::io_context io;
    ChatLimits limits;
    // Initialised from io and limits, so it must be declared after them.
    ChatHub hub{io.get_executor(), limits, 4};
    std::uint64_t nextConnection = 1;
};

TEST_F(ChatHubTest, AFriendListBeyondTheLimitIsRefusedWhole) {
    limits.maxFriends = 2;
    auto ann = Connect("ann");
    Connect("bob");
    hub.AddFriends("ann", ann->ConnectionId(), 2, {"bob", "cat", "dan"});
    Run();
    const auto replies = ann->Take();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0]["error"]["name"], "FriendLimitReached");

    // Following oneself or someone twice takes no room in the list.
    hub.AddFriends("ann", ann->ConnectionId(), 3, {"ann", "bob", "bob", "cat"});
    Run();
    // Ann herself and the second "bob" do not count, so the four names come to two, which just
    // fits the limit of 2.
    EXPECT_TRUE(ann->Take().at(0).contains("result"));
}

TEST_F(ChatHubTest, ALateDisconnectOfAReplacedConnectionChangesNothing) {
    auto bob = Connect("bob");
    auto firstAnn = Connect("ann");
    hub.AddFriends("bob", bob->ConnectionId(), 2, {"ann"});
    Run();
    bob->Take();

    auto secondAnn = Connect("ann");
    EXPECT_TRUE(firstAnn->Closed());
    // This and the next call carry the replaced connection's id; the right user id alone must not
    // be enough.
    hub.Disconnect("ann", firstAnn->ConnectionId());
    hub.SetStatus("ann", firstAnn->ConnectionId(), 4, 6);
    Run();
    EXPECT_TRUE(bob->TakePushes("statusUpdate").empty());
    EXPECT_TRUE(firstAnn->Take().empty());

    hub.Disconnect("ann", secondAnn->ConnectionId());
    Run();
    // Shows that bob does follow ann, without which the empty check above would prove nothing.
    EXPECT_EQ(bob->TakePushes("statusUpdate").at(0)["status"], 0);
}

TEST_F(ChatHubTest, AFollowerThatLeftIsToldNothingMore) {
    auto ann = Connect("ann");
    auto bob = Connect("bob");
    hub.AddFriends("ann", ann->ConnectionId(), 2, {"bob"});
    Run();
    ann->Take();
    hub.Disconnect("ann", ann->ConnectionId());
    Run();
    hub.SetStatus("bob", bob->ConnectionId(), 3, 6);
    Run();
    EXPECT_TRUE(ann->Take().empty());
}

}  // namespace
}  // namespace tiravel::server
