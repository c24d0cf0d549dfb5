/*
 * Checks that processes sharing one key accept each other's realtime tokens, and what makes a
 * token be refused. Two token services with the same key and a common manual clock stand for the
 * processes: one issues, the other verifies. No server or database is involved, and time passes
 * only through Advance().
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "server/TokenService.h"
#include "tests/server/ServerFixture.h"

namespace tiravel::server {
namespace {

using testing::ManualClock;

constexpr std::chrono::seconds kLifetime{60};
const std::string kKey = "a key of the service, shared by its processes";
const std::string kApp = "realtime-app";

// Two processes of one service, each with its own token service, on one clock.
class SharedTokens : public ::testing::Test {
  protected:
    SharedTokens() {
        // Both services get the key before any token is issued, so either can verify what the
        // other signs.
        issuer.ShareKey(kKey);
        other.ShareKey(kKey);
    }

    ManualClock clock;
    TokenService issuer{clock, kLifetime};
    TokenService other{clock, kLifetime};
};

TEST_F(SharedTokens, AnotherProcessAcceptsATokenForItsPlayerAndApplicationOnly) {
    const IssuedToken token = issuer.IssueRealtimeToken("player-1", kApp);
    EXPECT_TRUE(other.VerifyRealtimeToken(token.token, "player-1", kApp));
    EXPECT_TRUE(issuer.VerifyRealtimeToken(token.token, "player-1", kApp));
    EXPECT_FALSE(other.VerifyRealtimeToken(token.token, "player-2", kApp));
    EXPECT_FALSE(other.VerifyRealtimeToken(token.token, "player-1", "chat-app"));
    // The clock has not moved and the arguments are the same, yet a second token must differ from
    // the first.
    EXPECT_NE(issuer.IssueRealtimeToken("player-1", kApp).token, token.token);

    TokenService stranger{clock, kLifetime};
    stranger.ShareKey("the key of another service, just as long");
    EXPECT_FALSE(stranger.VerifyRealtimeToken(token.token, "player-1", kApp));
    // A service that was never given the shared key refuses the token as well.
    TokenService alone{clock, kLifetime};
    EXPECT_FALSE(alone.VerifyRealtimeToken(token.token, "player-1", kApp));
}

TEST_F(SharedTokens, ATokenEndsWithItsLifetime) {
    const IssuedToken token = issuer.IssueRealtimeToken("player-1", kApp);
    EXPECT_EQ(token.expiresAtMilliseconds, std::chrono::duration_cast<std::chrono::milliseconds>(
                                               (clock.Now() + kLifetime).time_since_epoch())
                                               .count());
    // The end is exclusive: the token holds at 59,999 ms and is refused at 60,000 ms.
    clock.Advance(kLifetime - std::chrono::milliseconds(1));
    EXPECT_TRUE(other.VerifyRealtimeToken(token.token, "player-1", kApp));
    clock.Advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(other.VerifyRealtimeToken(token.token, "player-1", kApp));
}

TEST_F(SharedTokens, AnAlteredOrMalformedTokenIsRefused) {
    const std::string token = issuer.IssueRealtimeToken("player-1", kApp).token;
    const std::size_t firstDot = token.find('.');
    // The test takes the text before the first dot as the expiry and the character after it as
    // part of the nonce.
    const std::string laterExpiry = "9" + token.substr(1);
    std::string otherNonce = token;
    // Switching between A and B guarantees a change whatever the character was.
    otherNonce[firstDot + 1] = otherNonce[firstDot + 1] == 'A' ? 'B' : 'A';
    // Besides altered fields, the list holds a token cut short, one with a character added, one
    // with its first field missing, and numbers that a lenient parser might accept, such as one
    // with a plus sign.
    for (const std::string& text : {laterExpiry, otherNonce, token.substr(0, token.size() - 1), token + "A",
                                    std::string(), std::string(".."), token.substr(firstDot + 1), "+" + token,
                                    "99999999999999999" + token.substr(firstDot)}) {
        EXPECT_FALSE(other.VerifyRealtimeToken(text, "player-1", kApp)) << text;
    }
}

TEST(TokenService, ASharedKeyIsLongEnoughToBeSecret) {
    ManualClock clock;
    TokenService tokens{clock, kLifetime};
    // A short key is refused with an exception when it is shared, before any token could be signed
    // with it.
    EXPECT_THROW(tokens.ShareKey("short"), std::invalid_argument);
}

}  // namespace
}  // namespace tiravel::server
