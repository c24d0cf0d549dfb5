/*
 * Calls the server's parsers and limiters directly, without a server process or a database. Most
 * tests walk a table of inputs and compare the parsed result, or expect a refusal. The plain
 * request reader is also held against the general decoder, so that a text both accept gives the
 * same request. The limiter tests choose the time themselves, through a manual clock or an
 * explicit time point, and so need no waiting. No test depends on another having run.
 */
#include <gtest/gtest.h>

#include "server/AttemptLimiter.h"
#include "server/CommandLine.h"
#include "server/OpaqueToken.h"
#include "server/RequestRateLimiter.h"
#include "server/WebSocketSession.h"
#include "server/WebText.h"
#include "tests/server/ServerFixture.h"

// What the server checks of outside input before any service sees it: its command line, form and URL
// text, opaque tokens, the attempt and request limiters, and requests read in their plain form.
namespace tiravel::server::testing {
namespace {

using namespace std::chrono_literals;

// A request read in plain form is the request the general decoding reads; anything it is unsure of is
// left to the general decoding (which may refuse it).
TEST(PlainRequestTest, ReadsWhatTheDecodingReadsAndLeavesTheRestToIt) {
    // `plain` says whether the quick reader must take the text. False does not mean the text is
    // bad: several of these are valid JSON, such as the one with a space after the comma.
    struct Case {
        std::string text;
        bool plain;
    };
    // The largest id taken is 9007199254740991, or 2^53 - 1, and one more is already left to the
    // general decoding. The refused rows vary one thing at a time: leading zeros, a sign, an empty
    // or escaped op, the fields' order, spacing, args that are no object, and text after the end.
    const std::vector<Case> cases = {
        {R"({"id":7,"op":"ping"})", true},
        {R"({"id":0,"op":"raiseEvent","args":{"code":1,"content":"12.5|x"}})", true},
        {R"({"id":9007199254740991,"op":"x","args":{}})", true},
        {R"({"id":1,"op":"x","args":{"a":{"b":[1,2]}}})", true},
        {R"({"id":9007199254740992,"op":"x"})", false},
        {R"({"id":99999999999999999999,"op":"x"})", false},
        {R"({"id":007,"op":"x"})", false},
        {R"({"id":-1,"op":"x"})", false},
        {R"({"id":1,"op":""})", false},
        {R"({"id":1,"op":"a\"b"})", false},
        {R"({"op":"x","id":1})", false},
        {R"({"id":1, "op":"x"})", false},
        {R"({"id":1,"op":"x","args":[]})", false},
        {R"({"id":1,"op":"x","args":{}} )", false},
        {R"({"id":1,"op":"x"}})", false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        const std::optional<PlainRequest> plain = ReadPlainRequest(each.text);
        ASSERT_EQ(plain.has_value(), each.plain);
        if (!plain) {
            continue;
        }
        const Request decoded = MessageCodec::DecodeRequest(each.text);
        EXPECT_EQ(plain->id, decoded.id);
        EXPECT_EQ(plain->op, decoded.op);
        // An empty `args` means the request had none, which the general decoding gives as an empty
        // object. It is replaced here because parsing an empty text would throw.
        EXPECT_EQ(plain->args.empty() ? nlohmann::json::object() : nlohmann::json::parse(plain->args),
                  decoded.args);
    }
}

TEST(CommandLineTest, ReadsEveryServeOption) {
    // The brackets keep the colons of an IPv6 address apart from the one before the port, so the
    // host comes out as "::1" and the port as 0.
    const CommandLine line =
        CommandLine::Parse({"--listen", "[::1]:0", "--db", "postgresql://u@h/db", "--outbox", "/tmp/o",
                            "--title-id", "ABCDE", "--realtime-app-id", "rt", "--chat-app-id", "ch",
                            "--requests-per-second", "5", "--sign-in-attempts", "9"});
    EXPECT_EQ(line.mode, CommandLine::Mode::Serve);
    EXPECT_EQ(line.config.listenHost, "::1");
    EXPECT_EQ(line.config.listenPort, 0);
    EXPECT_EQ(line.config.databaseUrl, "postgresql://u@h/db");
    EXPECT_EQ(line.config.outboxDirectory, "/tmp/o");
    EXPECT_EQ(line.config.titleId, "ABCDE");
    EXPECT_EQ(line.config.realtimeAppId, "rt");
    EXPECT_EQ(line.config.chatAppId, "ch");
    EXPECT_EQ(line.config.limits.requestsPerSecond, 5);
    EXPECT_EQ(line.config.limits.requestBurst, 50);
    EXPECT_EQ(line.config.limits.signInAttemptsPerAddress, 9);
    const CommandLine proxied = CommandLine::Parse({"--proxy-from", "10.0.0.5, fd00::/8"});
    EXPECT_TRUE(proxied.config.proxyFrom.Contains(boost::asio::ip::make_address("10.0.0.5")));
    EXPECT_TRUE(proxied.config.proxyFrom.Contains(boost::asio::ip::make_address("fd00::1")));
    EXPECT_FALSE(proxied.config.proxyFrom.Contains(boost::asio::ip::make_address("10.0.0.6")));
    EXPECT_TRUE(line.config.proxyFrom.Empty());
    // The words after "social" are gathered as its command, and an option among them, here --db
    // with its value, is taken out.
    EXPECT_EQ(CommandLine::Parse({"social", "befriend", "1", "2", "--db", "x.db"}).socialCommand,
              (std::vector<std::string>{"befriend", "1", "2"}));
    EXPECT_EQ(CommandLine::Parse({"--db", "x", "--help"}).mode, CommandLine::Mode::Help);
    EXPECT_EQ(CommandLine::Parse({"social", "list", "--db", "sqlite:x.db"}).config.databaseUrl,
              "sqlite:x.db");
    // A colon alone does not make a database scheme: "./c:d.db" must stay a path, while
    // "redis:6379" is refused further down.
    for (const std::string url : {"sqlite:/var/lib/t.db", "postgres://u@h/db", "plain.db", "./c:d.db"}) {
        EXPECT_EQ(CommandLine::Parse({"--db", url}).config.databaseUrl, url);
    }
    EXPECT_EQ(CommandLine::Parse({"--log-level", "warn"}).logLevel, "warn");
    // Certificate and key go together, as either one alone is refused below. With both set, the
    // public address turns to https.
    const CommandLine tls = CommandLine::Parse({"--tls-cert", "server.crt", "--tls-key", "server.key"});
    EXPECT_EQ(tls.config.tlsCertificateFile, "server.crt");
    EXPECT_EQ(tls.config.tlsKeyFile, "server.key");
    EXPECT_EQ(tls.config.PublicUrl(7350), "https://127.0.0.1:7350");
    const CommandLine standIns =
        CommandLine::Parse({"--store-stand-in", "--ads-stand-in", "--data-dir", "/var/lib/t", "--store-key",
                            "s.pem", "--ads-key", "a.pem", "--ad-video-seconds", "30"});
    EXPECT_TRUE(standIns.config.storeStandIn);
    EXPECT_TRUE(standIns.config.advertsStandIn);
    EXPECT_FALSE(standIns.config.socialStandIn);
    EXPECT_EQ(standIns.config.dataDirectory, "/var/lib/t");
    EXPECT_EQ(standIns.config.storeKeyFile, "s.pem");
    EXPECT_EQ(standIns.config.advertsKeyFile, "a.pem");
    EXPECT_EQ(standIns.config.advertVideoLength, 30s);
}

TEST(CommandLineTest, TheHelpDescribesTheKeyFilesTheStandInsRead) {
    const std::string usage = CommandLine::Usage();
    // Cuts out the help for one option. This needs --store-key to be described before --ads-key,
    // and neither name to be mentioned earlier in the text.
    const std::string storeKey =
        usage.substr(usage.find("--store-key"), usage.find("--ads-key") - usage.find("--store-key"));
    EXPECT_NE(storeKey.find("unpadded base64url"), std::string::npos) << storeKey;
    EXPECT_EQ(storeKey.find("PEM"), std::string::npos) << storeKey;
}

TEST(CommandLineTest, RefusesWhatItDoesNotUnderstand) {
    // "host:12ab" begins with digits, so it catches a port reader that stops at the first letter
    // instead of demanding a number to the end. "--db" stands last on its line and so lacks its
    // value.
    const std::vector<std::vector<std::string>> bad = {
        {"--listen", "7350"},
        {"--listen", "host:99999"},
        {"--listen", "host:12ab"},
        {"--threads", "0"},
        {"--db"},
        {"--frobnicate", "1"},
        {"stray"},
        {"--db", "mysql://u@h/db"},
        {"--db", "redis:6379"},
        {"--log-level", "loud"},
        {"--log-level", "INFO"},
        {"--ad-video-seconds", "0"},
        {"--proxy-from", "10.0.0.0/40"},
        {"--tls-cert", "server.crt"},
        {"--tls-key", "server.key"},
        {"social", "list"},  // without --db it would list an empty database made on the spot
    };
    for (const auto& words : bad) {
        EXPECT_THROW(CommandLine::Parse(words), std::invalid_argument) << words[0];
    }
}

TEST(WebTextTest, EscapesDecodesAndParsesForms) {
    EXPECT_EQ(WebText::HtmlEscape(R"(<a href="x">'&'</a>)"),
              "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
    // A bare plus is a space and %2B a real plus. A percent sign without two hex digits after it,
    // as in "%zz" or the cut "%4", stays as it was written.
    EXPECT_EQ(WebText::UrlDecode("a%20b+c%2Bd%zz%4"), "a b c+d%zz%4");
    EXPECT_EQ(WebText::UrlDecode(WebText::UrlEncode("ü &=?/")), "ü &=?/");
    // The first of two equal names wins, a name without "=" gets an empty value, and a pair
    // without a name is dropped. That leaves token, password, empty and flag: four entries.
    const auto form = WebText::ParseForm("token=a.b&password=p%26q&empty=&token=second&flag&=x");
    EXPECT_EQ(form.at("token"), "a.b");
    EXPECT_EQ(form.at("password"), "p&q");
    EXPECT_EQ(form.at("empty"), "");
    EXPECT_EQ(form.at("flag"), "");
    EXPECT_EQ(form.size(), 4u);
}

TEST(OpaqueTokenTest, RoundTripsAndRefusesOtherShapes) {
    const OpaqueToken token = OpaqueToken::Generate();
    const std::optional<OpaqueToken> parsed = OpaqueToken::Parse(token.Text());
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->Matches(token.SecretDigest()));
    EXPECT_NE(OpaqueToken::Generate().Text(), token.Text());
    const std::string text = token.Text();
    // Besides the empty text, each of these is a good token with one change: a character missing,
    // one added, or one swapped at position 32, 0 or 40. The last swap needs a token of at least
    // 40 characters, or replace would throw.
    for (const std::string& bad :
         {std::string(), text.substr(1), text + "A", std::string(text).replace(32, 1, "-"),
          std::string(text).replace(0, 1, "G"), std::string(text).replace(40, 1, "+")}) {
        EXPECT_FALSE(OpaqueToken::Parse(bad)) << bad;
    }
}

TEST(LimiterTest, AttemptWindowsCountPerKeyAndReopen) {
    ManualClock clock;
    // Two attempts per key in 60 seconds. The third for "a" is refused while "b" still has its own
    // count, and moving the clock 61 seconds on opens the window for "a" again.
    AttemptLimiter limiter(clock, 2, std::chrono::seconds(60));
    EXPECT_TRUE(limiter.TryCount("a"));
    EXPECT_TRUE(limiter.TryCount("a"));
    EXPECT_FALSE(limiter.TryCount("a"));
    EXPECT_TRUE(limiter.IsBlocked("a"));
    EXPECT_TRUE(limiter.TryCount("b"));
    clock.Advance(61s);
    EXPECT_FALSE(limiter.IsBlocked("a"));
    EXPECT_TRUE(limiter.TryCount("a"));
}

TEST(LimiterTest, RequestBucketRefillsAtItsRate) {
    // Ten a second with a burst of two: the bucket starts with two, and 100 ms bring back one. Ten
    // seconds would bring a hundred, but it holds no more than two.
    RequestRateLimiter bucket(10, 2);
    const auto start = RequestRateLimiter::Clock::now();
    EXPECT_TRUE(bucket.TryTake(start));
    EXPECT_TRUE(bucket.TryTake(start));
    EXPECT_FALSE(bucket.TryTake(start));
    EXPECT_TRUE(bucket.TryTake(start + 100ms));
    EXPECT_FALSE(bucket.TryTake(start + 100ms));
    EXPECT_TRUE(bucket.TryTake(start + 10s));
    EXPECT_TRUE(bucket.TryTake(start + 10s));
    EXPECT_FALSE(bucket.TryTake(start + 10s)) << "never more than the burst";
}

}  // namespace
}  // namespace tiravel::server::testing
