#include <gtest/gtest.h>
#include <zlib.h>

#include "server/AvatarPicture.h"
#include "server/Database.h"
#include "server/Migrations.h"
#include "server/SocialSeed.h"
#include "server/SqlStorage.h"
#include "tests/server/ServerFixture.h"

namespace tiravel::server::testing {
namespace {

using nlohmann::json;

// Alexandra's friends: Ben (who plays the game) and Chloe (who does not yet). Dan is nobody's friend; Eve
// has no password yet.
const json kSeed = {
    {"users",
     {{{"id", "1001"}, {"name", "Alexandra Smith"}, {"password", "alexandra-pw"}},
      {{"id", "1002"}, {"name", "Ben Okafor"}, {"password", "ben-pw"}},
      {{"id", "1003"}, {"name", "Chloe Martin"}, {"password", "chloe-pw"}},
      {{"id", "1004"}, {"name", "Dan Ruiz"}, {"password", "dan-pw"}},
      {{"id", "1009"}, {"name", "Eve Without-Password"}}}},
    {"friendships", json::array({json::array({"1001", "1002"}), json::array({"1001", "1003"})})},
};

// Starts a server for each test and seeds it with kSeed, so whatever a test changes is gone for
// the next one.
class SocialTest : public ServerFixture {
  protected:
    void SetUp() override {
        ServerFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function only, and control
        // still arrives here. Without this check Store() would dereference a server that was never
        // created.
        if (!IsSkipped() && !HasFatalFailure()) {
            SocialSeed::Apply(Store(), kSeed);
        }
    }

    // The seed's password of each identity.
    static std::string PasswordOf(const std::string& userId) {
        for (const json& user : kSeed["users"]) {
            if (user["id"] == userId) {
                return user.value("password", "");
            }
        }
        // The result is empty for an id the seed does not know as well as for one seeded without a
        // password, such as 1009.
        return "";
    }

    static std::string Login(WebSocketTestClient& social, const std::string& userId) {
        return social
            .Ok("login", {{"userId", userId},
                          {"password", PasswordOf(userId)},
                          {"permissions", {"public_profile", "email", "user_friends"}}})
            .value("accessToken", "");
    }

    // Uses Call instead of Ok, so a refused path comes back as data: callers pick "result" or
    // "error" out of the reply themselves.
    static json Graph(WebSocketTestClient& social, const std::string& token, const std::string& path) {
        return social.Call("graph", {{"accessToken", token}, {"path", path}});
    }

    // Signs a backend connection in with the social identity and returns the player id.
    std::string PlayAs(WebSocketTestClient& backend, const std::string& socialId) {
        // The social connection is needed only to obtain the token and closes when this method
        // returns. The token then goes to the backend over a different connection.
        WebSocketTestClient social = Social();
        return backend
            .Ok("loginWithSocial",
                {{"titleId", kTitleId}, {"accessToken", Login(social, socialId)}, {"createAccount", true}})
            .value("playerId", "");
    }

    // The path and query of an address on this server.
    static std::string TargetOf(const std::string& url) {
        return url.substr(url.find('/', std::string("http://").size()));
    }
};

TEST_P(SocialTest, LoginReturnsATokenForAKnownIdentityOnly) {
    WebSocketTestClient social = Social();
    const json login = social.Ok("login", {{"userId", "1001"},
                                           {"password", "alexandra-pw"},
                                           {"permissions", {"public_profile", "publish_everything"}}});
    EXPECT_EQ(login["userId"], "1001");
    EXPECT_EQ(login["name"], "Alexandra Smith");
    // An unknown permission does not fail the login. The requested list is split into granted and
    // declined, and each part is reported.
    EXPECT_EQ(login["permissions"], json({"public_profile"}));
    EXPECT_EQ(login["declinedPermissions"], json({"publish_everything"}));
    EXPECT_EQ(social.ErrorName("login", {{"userId", "9999"}, {"password", "alexandra-pw"}}),
              "SocialUserNotFound");
    // An id of the wrong form is an argument error, unlike the well-formed but unknown 9999 above,
    // which is looked up and not found.
    EXPECT_EQ(social.ErrorName("login", {{"userId", "../etc"}, {"password", "x"}}), "InvalidArguments");
    EXPECT_EQ(Graph(social, std::string(76, 'x'), "me?fields=name")["error"]["name"], "InvalidToken");
}

TEST_P(SocialTest, LoginNeedsTheIdentitysOwnPassword) {
    WebSocketTestClient social = Social();
    // A wrong password, none at all, and an identity that never got one are told apart from nothing.
    EXPECT_EQ(social.ErrorName("login", {{"userId", "1001"}, {"password", "ben-pw"}}), "SocialUserNotFound");
    // Leaving the password out breaks the shape of the request, so it gets a different error from
    // a wrong one. The wrong password and the identity without a password share one error name, so
    // the reply does not reveal which it was.
    EXPECT_EQ(social.ErrorName("login", {{"userId", "1001"}}), "InvalidArguments");
    EXPECT_EQ(social.ErrorName("login", {{"userId", "1009"}, {"password", "anything"}}),
              "SocialUserNotFound");
    // A seed that names the user again without a password keeps the one he has.
    SocialSeed::Apply(Store(), {{"users", {{{"id", "1001"}, {"name", "Alexandra S."}}}}});
    // Applying a seed to an existing id updates it: the new name shows at once while the old
    // password still logs in.
    EXPECT_EQ(social.Ok("login", {{"userId", "1001"}, {"password", "alexandra-pw"}})["name"], "Alexandra S.");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test on the stored value.
    EXPECT_EQ(Store().FindSocialUser("1001")->passwordHash.rfind("$argon2id$", 0), 0u) << "kept as a hash";
}

TEST_P(SocialTest, GraphPathsGiveNamePicturesAndInvitableFriends) {
    WebSocketTestClient backend = Backend();
    // Signing in with createAccount gives identity 1002 a player, and having a player is what
    // takes a friend off the invitable list below.
    PlayAs(backend, "1002");  // Ben plays, so he is no longer invitable
    WebSocketTestClient social = Social();
    const std::string token = Login(social, "1001");

    EXPECT_EQ(Graph(social, token, "me?fields=name")["result"],
              json({{"id", "1001"}, {"name", "Alexandra Smith"}}));

    // The path is accepted with a leading slash here and without one in the call above.
    const json own = Graph(social, token, "/me?fields=picture.width(200).height(200)")["result"];
    const std::string url = own["picture"]["data"]["url"];
    EXPECT_EQ(own["picture"]["data"]["width"], 200);
    const HttpResult picture = HttpGet(Port(), TargetOf(url));
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.contentType, "image/png");
    // The first byte of a PNG signature is not a letter, so the readable "PNG" sits at offsets 1
    // to 3.
    EXPECT_EQ(picture.body.substr(1, 3), "PNG");

    // Identity 1004 is no friend of 1001, yet its picture can be asked for: pictures do not depend
    // on friendship.
    const json other = Graph(social, token, "/1004/picture?type=square&height=92&width=92")["result"];
    EXPECT_EQ(other["data"]["width"], 92);
    EXPECT_EQ(HttpGet(Port(), TargetOf(other["data"]["url"])).status, 200);

    const json invitable =
        Graph(social, token,
              "/me/invitable_friends?limit=5000&fields=id,name,picture.width(100).height(100)")["result"];
    // Of the two friends of 1001, 1002 has a player by now, which leaves 1003 alone. The large
    // limit in the path is accepted and does not pad the list.
    ASSERT_EQ(invitable["data"].size(), 1u);
    EXPECT_EQ(invitable["data"][0]["id"], "1003");
    EXPECT_EQ(invitable["data"][0]["name"], "Chloe Martin");
    EXPECT_EQ(invitable["data"][0]["picture"]["data"]["width"], 100);

    // Each path is paired with the error it must give. The token belongs to 1001, so asking for
    // the invitable friends of 1002 is denied even though the path form is known. The last entry
    // shows that one unknown modifier refuses the whole field, although width(1) before it is
    // valid.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"/me?fields=email", "UnsupportedGraphPath"},
        {"/me/feed", "UnsupportedGraphPath"},
        {"/me/a/b", "UnsupportedGraphPath"},
        {"/1002/invitable_friends", "AccessDenied"},
        {"/9999?fields=name", "SocialUserNotFound"},
        {"/me?fields=picture.width(1).evil(2)", "UnsupportedGraphPath"},
    };
    for (const auto& [path, error] : refused) {
        EXPECT_EQ(Graph(social, token, path)["error"]["name"], error) << path;
    }
    // The picture address is plain HTTP, so an unknown identity shows up as a status code and not
    // as a named error.
    EXPECT_EQ(HttpGet(Port(), "/social/picture/9999?size=50").status, 404);
}

TEST_P(SocialTest, GameRequestsAndSharesAreRecordedAndNotCancelled) {
    WebSocketTestClient social = Social();
    const std::string token = Login(social, "1001");
    const json request = social.Ok(
        "gameRequest", {{"accessToken", token}, {"message", "Come play this great game!"}, {"to", {"1003"}}});
    EXPECT_FALSE(request["cancelled"].get<bool>());
    EXPECT_FALSE(request["request"].get<std::string>().empty());
    EXPECT_EQ(request["to"], json({"1003"}));
    // A recipient has to be a seeded identity. The empty list in the next check is refused for a
    // different reason, as an invalid argument, so a request needs at least one recipient.
    EXPECT_EQ(social.ErrorName("gameRequest", {{"accessToken", token}, {"message", "hi"}, {"to", {"4242"}}}),
              "SocialUserNotFound");
    EXPECT_EQ(
        social.ErrorName("gameRequest", {{"accessToken", token}, {"message", "hi"}, {"to", json::array()}}),
        "InvalidArguments");

    const json share = social.Ok("share", {{"accessToken", token}, {"link", "https://example.org/tiravel"}});
    EXPECT_FALSE(share["cancelled"].get<bool>());
    // The scheme of the link matters: https passes above, while a script link is refused as an
    // argument.
    EXPECT_EQ(social.ErrorName("share", {{"accessToken", token}, {"link", "javascript:alert(1)"}}),
              "InvalidArguments");
}

TEST_P(SocialTest, SocialSignInCreatesOnceAndFriendsListIncludesPlayingSocialFriends) {
    WebSocketTestClient ben = Backend();
    const std::string benId = PlayAs(ben, "1002");
    WebSocketTestClient again = Backend();
    // createAccount is true on both sign-ins, but it creates a player only while the identity has
    // none, so a second connection gets the first player back.
    EXPECT_EQ(PlayAs(again, "1002"), benId);

    WebSocketTestClient alexandra = Backend();
    const std::string alexandraId = PlayAs(alexandra, "1001");
    // The friendship exists only between the social identities, so the backend's own list is still
    // empty.
    EXPECT_TRUE(alexandra.Ok("getFriends", {{"includeSocialFriends", false}})["friends"].empty());
    const json friends = alexandra.Ok("getFriends", {{"includeSocialFriends", true}})["friends"];
    // The seed gives 1001 two friends, but 1003 has no player and therefore cannot be listed.
    ASSERT_EQ(friends.size(), 1u) << friends.dump();
    EXPECT_EQ(friends[0]["playerId"], benId);
    EXPECT_EQ(friends[0]["socialId"], "1002");
    EXPECT_EQ(friends[0]["source"], "social");

    // Added on the backend too: listed once.
    alexandra.Ok("addFriend", {{"playerId", benId}});
    EXPECT_EQ(alexandra.Ok("getFriends", {{"includeSocialFriends", true}})["friends"].size(), 1u);
    EXPECT_NE(alexandraId, benId);
}

TEST_P(SocialTest, LinkingTakesTheSocialAccountOverOnlyWhenForced) {
    WebSocketTestClient holder = Backend();
    const std::string holderId = PlayAs(holder, "1004");
    WebSocketTestClient guest = Backend();
    const std::string guestId = SignInGuest(guest, "device-guid");
    WebSocketTestClient social = Social();
    const std::string token = Login(social, "1004");

    // The identity already belongs to the holder's player, so linking it to the guest without
    // force must fail and leave the link where it is.
    EXPECT_EQ(guest.ErrorName("linkSocial", {{"accessToken", token}, {"forceLink", false}}),
              "LinkedAccountAlreadyClaimed");
    EXPECT_EQ(guest.Ok("linkSocial", {{"accessToken", token}, {"forceLink", true}})["socialId"], "1004");
    // Force settles who owns the link, not whether the token is valid: an unknown token is still
    // refused.
    EXPECT_EQ(guest.ErrorName("linkSocial", {{"accessToken", std::string(76, 'z')}, {"forceLink", true}}),
              "InvalidToken");

    WebSocketTestClient later = Backend();
    // With createAccount false the sign-in can succeed only through an existing link, so getting
    // the guest's id proves that the link moved from the holder and that no new player was made.
    const json signIn = later.Ok("loginWithSocial",
                                 {{"titleId", kTitleId}, {"accessToken", token}, {"createAccount", false}});
    EXPECT_EQ(signIn["playerId"], guestId);
    EXPECT_FALSE(signIn["newlyCreated"].get<bool>());
    EXPECT_NE(holderId, guestId);
}

TIRAVEL_ON_EVERY_DATABASE(SocialTest);

// A server whose operator did not ask for the stand-in: no /social, no pictures.
class WithoutStandIn : public ServerFixture {
  protected:
    void Configure(ServerConfig& config) override { config.socialStandIn = false; }
};

TEST_P(WithoutStandIn, ServesNoSocialLogin) {
    // The client connects in its constructor, so a refused endpoint appears as an exception before
    // any request is sent.
    EXPECT_THROW(Social(), std::exception);
    EXPECT_EQ(HttpGet(Port(), "/social/picture/1001?size=50").status, 404);
    WebSocketTestClient backend = Backend();
    EXPECT_FALSE(SignInGuest(backend, "still-a-guest").empty());
}

INSTANTIATE_TEST_SUITE_P(Databases, WithoutStandIn, ::testing::Values("sqlite"));

TEST(SocialSeedTest, ABadEntryRefusesTheWholeSeed) {
    // In order: not an object, a user without a name, an id with a space, an empty name, a
    // friendship with one member, and a friendship whose second member is a number. The last two
    // contain a valid user ahead of the bad entry, so they show that nothing is stored before the
    // whole seed has been accepted.
    const std::vector<json> bad = {
        json::array(),
        {{"users", {{{"id", "1"}}}}},
        {{"users", {{{"id", "a b"}, {"name", "Space"}}}}},
        {{"users", {{{"id", "1"}, {"name", ""}}}}},
        {{"users", {{{"id", "1"}, {"name", "Ok"}}}}, {"friendships", json::array({json::array({"1"})})}},
        {{"users", {{{"id", "1"}, {"name", "Ok"}}}}, {"friendships", json::array({json::array({"1", 2})})}},
    };
    for (const json& seed : bad) {
        // Each case gets its own database, so a user left by one bad seed cannot be mistaken for
        // the result of another.
        TemporaryDirectory directory;
        auto database = OpenDatabase("sqlite:" + (directory.Path() / "seed.db").string(), 1);
        // The tables have to exist before the storage is used, otherwise the seed would fail for
        // lack of a schema and not because of its content.
        Migrations::Apply(*database);
        SqlStorage storage(*database);
        EXPECT_THROW(SocialSeed::Apply(storage, seed), std::invalid_argument) << seed.dump();
        EXPECT_TRUE(storage.ListSocialUsers().empty()) << seed.dump();
    }
}

TEST(SocialSeedTest, TheShippedSeedLoadsWithMutualFriendships) {
    TemporaryDirectory directory;
    auto database = OpenDatabase("sqlite:" + (directory.Path() / "seed.db").string(), 1);
    Migrations::Apply(*database);
    SqlStorage storage(*database);
    SocialSeed::ApplyFile(storage,
                          std::filesystem::path(TIRAVEL_SOURCE_DIR) / "server/seed/social-seed.json");
    EXPECT_EQ(storage.ListSocialUsers().size(), 8u);
    const auto friendsOf = [&storage](const std::string& id) {
        std::vector<std::string> ids;
        for (const auto& [user, playerId] : storage.GetSocialFriends(id)) {
            ids.push_back(user.socialId);
        }
        // Sorting makes the comparison independent of the order in which the storage returns
        // friends.
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(friendsOf("1001"), (std::vector<std::string>{"1002", "1003", "1004", "1005"}));
    EXPECT_EQ(friendsOf("1008"), (std::vector<std::string>{"1004", "1006"}));
}

// Reads a PNG back far enough to check what a decoder relies on: chunk CRCs, size and pixel data.
TEST(AvatarPictureTest, PngIsWellFormedSizedAndDifferentPerIdentity) {
    const std::string png = AvatarPicture::RenderPng("1001", 92);
    ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // PNG stores its numbers with the highest byte first. Each char is made unsigned before
    // widening, because a negative char such as 0xFF would otherwise spread ones over the upper
    // bytes.
    const auto readU32 = [&png](std::size_t at) {
        return (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at])) << 24) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 3]));
    };
    std::string pixels;
    // Walks the chunks from just behind the 8-byte signature. Each one is a 4-byte length, a
    // 4-byte type, the data and a 4-byte CRC, hence the step of 12 plus the length: IHDR with 13
    // data bytes moves the position from 8 to 33.
    for (std::size_t at = 8; at < png.size();) {
        const std::uint32_t length = readU32(at);
        const std::string type = png.substr(at + 4, 4);
        const std::string data = png.substr(at + 8, length);
        // The CRC covers the type and the data but not the length field, so these two are joined
        // before it is computed.
        const std::string typed = type + data;
        EXPECT_EQ(readU32(at + 8 + length),
                  crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())))
            << type;
        if (type == "IHDR") {
            // Chunk data begins 8 bytes in, and IHDR opens with the width followed by the height.
            EXPECT_EQ(readU32(at + 8), 92u);
            EXPECT_EQ(readU32(at + 12), 92u);
        } else if (type == "IDAT") {
            // All IDAT chunks together form one zlib stream and cannot be inflated one by one, so
            // their data is collected first.
            pixels += data;
        }
        at += 12 + length;
    }
    // Each row holds one filter byte and three bytes per pixel: 92 * (92 * 3 + 1) = 25484 bytes.
    std::vector<Bytef> raw(92 * (92 * 3 + 1));
    uLongf rawSize = raw.size();
    // rawSize goes in as the capacity and comes out as the bytes written. Data that is too long
    // fails the call, and data that is too short fails the comparison after it, so the size must
    // match exactly.
    ASSERT_EQ(uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(pixels.data()), pixels.size()),
              Z_OK);
    EXPECT_EQ(rawSize, raw.size());

    // Rendering is repeatable: the same identity and size give the same bytes, while another
    // identity gives different ones.
    EXPECT_EQ(AvatarPicture::RenderPng("1001", 92), png);
    EXPECT_NE(AvatarPicture::RenderPng("1002", 92), png);
    // Sizes are capped at 512, so an enormous request costs no more than the largest picture.
    EXPECT_EQ(AvatarPicture::RenderPng("1001", 100000).size(), AvatarPicture::RenderPng("1001", 512).size());
}

}  // namespace
}  // namespace tiravel::server::testing
