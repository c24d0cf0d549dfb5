/*
 * Follows a password reset from the mail request through the link in the outbox to the web form,
 * and checks by signing in which password counts. The WebSocket backend sends the mail, the HTTP
 * side shows and takes the form, and both work on the account that SetUp registers.
 * MailedLinkTarget and TokenOf turn the newest mail into the token that Submit posts back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "server/WebText.h"
#include "tests/server/ServerFixture.h"

namespace tiravel::server::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class RecoveryTest : public ServerFixture {
  protected:
    void SetUp() override {
        ServerFixture::SetUp();
        // A skip or fatal failure inside the base SetUp returns from that function only, so it has
        // to be checked here before a client connects.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        WebSocketTestClient client = Backend();
        client.Ok("register",
                  {{"titleId", kTitleId}, {"email", "lena@example.org"}, {"password", "oldpassword"}});
    }

    // Asks for a recovery mail and returns the target ("/reset-password?token=...") of its link.
    std::string MailedLinkTarget() {
        const auto before = Mails().size();
        WebSocketTestClient client = Backend();
        client.Ok("sendRecoveryEmail", {{"titleId", kTitleId}, {"email", "lena@example.org"}});
        const std::vector<std::string> mails = Mails();
        EXPECT_EQ(mails.size(), before + 1);
        std::smatch link;
        // The match points into this text, so the mails stay in a local until the link is copied
        // out. Taking the last one as the newest relies on the file names sorting in order of
        // sending.
        const std::string& mail = mails.back();
        if (!std::regex_search(
                mail, link, std::regex("http://127\\.0\\.0\\.1:\\d+(/reset-password\\?token=[^\\r\\n]+)"))) {
            ADD_FAILURE() << "no link in " << mail;
            return {};
        }
        EXPECT_NE(mail.find("To: lena@example.org"), std::string::npos);
        return link[1];
    }

    std::vector<std::string> Mails() const {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(Outbox())) {
            if (entry.path().extension() == ".eml") {
                files.push_back(entry.path());
            }
        }
        // directory_iterator promises no order, so the paths are sorted.
        std::sort(files.begin(), files.end());
        std::vector<std::string> mails;
        for (const auto& file : files) {
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            mails.push_back(text.str());
        }
        return mails;
    }

    static std::string TokenOf(const std::string& target) {
        // ParseForm also decodes the value, so Submit has to encode it again.
        return WebText::ParseForm(target.substr(target.find('?') + 1)).at("token");
    }

    HttpResult Submit(const std::string& token, const std::string& password,
                      const std::string& confirm) const {
        return HttpPostForm(Port(), "/reset-password",
                            "token=" + WebText::UrlEncode(token) + "&password=" +
                                WebText::UrlEncode(password) + "&confirm=" + WebText::UrlEncode(confirm));
    }

    bool SignsIn(const std::string& password) const {
        WebSocketTestClient client = Backend();
        // Call hands back an error reply as well, so a refused password gives false instead of
        // failing the test.
        return client
            .Call("loginWithEmail",
                  {{"titleId", kTitleId}, {"email", "lena@example.org"}, {"password", password}})
            .contains("result");
    }
};

TEST_P(RecoveryTest, UnknownAddressGetsTheErrorTheGameShowsAndNoMail) {
    WebSocketTestClient client = Backend();
    const json reply =
        client.Call("sendRecoveryEmail", {{"titleId", kTitleId}, {"email", "ghost@example.org"}});
    EXPECT_EQ(reply["error"]["name"], "AccountNotFound");
    EXPECT_EQ(reply["error"]["message"], "Account with specified email doesn't exist");
    EXPECT_TRUE(Mails().empty());
}

TEST_P(RecoveryTest, MailedLinkSetsANewPasswordOnceAndNeverTwice) {
    const std::string target = MailedLinkTarget();
    const HttpResult form = HttpGet(Port(), target);
    EXPECT_EQ(form.status, 200);
    EXPECT_NE(form.body.find("<form method=\"post\""), std::string::npos);
    EXPECT_NE(form.body.find(WebText::HtmlEscape(TokenOf(target))), std::string::npos);

    // Two refusals, one for differing passwords and one for a password that is too short. Neither
    // uses up the token, as the same one succeeds below.
    EXPECT_EQ(Submit(TokenOf(target), "newpassword", "different").status, 400);
    EXPECT_EQ(Submit(TokenOf(target), "short", "short").status, 400);
    EXPECT_TRUE(SignsIn("oldpassword")) << "a refused form changes nothing";

    const HttpResult changed = Submit(TokenOf(target), "newpassword", "newpassword");
    EXPECT_EQ(changed.status, 200);
    EXPECT_NE(changed.body.find("Password changed"), std::string::npos);
    EXPECT_TRUE(SignsIn("newpassword"));
    EXPECT_FALSE(SignsIn("oldpassword"));

    // A token that was already used gets 410, and the password set with it stays.
    EXPECT_EQ(Submit(TokenOf(target), "thirdpassword", "thirdpassword").status, 410);
    EXPECT_TRUE(SignsIn("newpassword"));
}

TEST_P(RecoveryTest, LinkExpiresAfterAnHourAndForgedLinksDoNothing) {
    const std::string target = MailedLinkTarget();
    std::string forged = TokenOf(target);
    // Swaps the last character for a different one and keeps the length, so the token still has
    // the right shape and gets 410. Text without that shape gets 404 instead.
    forged.back() = forged.back() == 'A' ? 'B' : 'A';
    EXPECT_EQ(Submit(forged, "forgedpass", "forgedpass").status, 410);
    EXPECT_EQ(Submit("not-a-token", "forgedpass", "forgedpass").status, 404);
    EXPECT_EQ(HttpGet(Port(), "/reset-password?token=%3Cscript%3E").status, 404);

    // Moves the fixture's clock just past the hour; the genuine token, unused until now, is then
    // refused as well.
    clock.Advance(61min);
    EXPECT_EQ(Submit(TokenOf(target), "latepassword", "latepassword").status, 410);
    EXPECT_TRUE(SignsIn("oldpassword"));
}

TIRAVEL_ON_EVERY_DATABASE(RecoveryTest);

}  // namespace
}  // namespace tiravel::server::testing
