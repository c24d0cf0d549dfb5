/*
 * Serves the web form with which a player replaces a forgotten password. A GET with a well-formed
 * token in its query returns the form, which carries the token in a hidden field; the POST brings
 * it back together with the password typed twice. The shape of the input is checked and answered
 * at once, while hashing and the storage call are posted to context.blockingWork, and the answer
 * is sent from there.
 */
#include "server/PasswordResetPage.h"

#include <spdlog/spdlog.h>

#include <boost/asio/post.hpp>

#include "server/OpaqueToken.h"
#include "server/Secrets.h"
#include "server/WebText.h"

namespace tiravel::server {

namespace http = boost::beast::http;

namespace {

constexpr std::size_t kMinPasswordLength = 6;
constexpr std::size_t kMaxPasswordLength = 128;

// The title and body are inserted as they are, so a caller must escape what comes from a request,
// as FormPage does.
std::string Page(std::string_view title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" +
           std::string(title) +
           "</title><style>body{font-family:sans-serif;max-width:28em;margin:3em auto;padding:0 1em}"
           "input{display:block;width:100%;margin:.4em 0 1em;padding:.5em;font-size:1em}"
           "button{padding:.6em 1.4em;font-size:1em}</style></head><body><h1>" +
           std::string(title) + "</h1>" + body + "</body></html>\n";
}

// The length limits in the input fields repeat kMinPasswordLength and kMaxPasswordLength, and the
// message in SetPassword states them once more, so a change has to touch all of these. A client
// can send the form without these browser checks, hence the second check in SetPassword.
std::string FormPage(const std::string& token, std::string_view problem) {
    std::string body;
    if (!problem.empty()) {
        body += "<p role=\"alert\"><strong>" + WebText::HtmlEscape(problem) + "</strong></p>";
    }
    body +=
        "<form method=\"post\" action=\"/reset-password\">"
        "<input type=\"hidden\" name=\"token\" value=\"" +
        WebText::HtmlEscape(token) +
        "\"><label>New password<input type=\"password\" name=\"password\" minlength=\"6\" maxlength=\"128\" "
        "required autocomplete=\"new-password\"></label>"
        "<label>Repeat it<input type=\"password\" name=\"confirm\" minlength=\"6\" maxlength=\"128\" "
        "required "
        "autocomplete=\"new-password\"></label><button type=\"submit\">Set password</button></form>";
    return Page("Choose a new password", body);
}

// Built on the first call and reused afterwards. It answers both a token of the wrong shape (404)
// and one that storage turns down (410).
const std::string& LinkSpentPage() {
    static const std::string page =
        Page("Link no longer valid",
             "<p>This link has expired or was used already. Ask the game for a new "
             "recovery mail.</p>");
    return page;
}

HttpResponse Html(const HttpRequest& request, http::status status, std::string body) {
    HttpResponse response =
        HttpRouter::MakeResponse(request, status, "text/html; charset=utf-8", std::move(body));
    // The token is in the address: keep it out of caches and referrers, and run no script at all.
    response.set(http::field::cache_control, "no-store");
    response.set("Referrer-Policy", "no-referrer");
    // The first rule blocks what the others do not allow. The inline style exception is needed for
    // the style element in Page, and form-action, which default-src does not cover, limits the
    // form to this origin.
    response.set("Content-Security-Policy",
                 "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
    response.set("X-Frame-Options", "DENY");
    return response;
}

}  // namespace

// ShowForm answers before it returns and can borrow the callback; SetPassword may answer after it
// has returned, so it takes the callback over.
void PasswordResetPage::Handle(const HttpRequest& request, HttpRespond respond) const {
    if (request.method() == http::verb::get) {
        ShowForm(request, respond);
    } else if (request.method() == http::verb::post) {
        SetPassword(request, std::move(respond));
    } else {
        respond(HttpRouter::MakeResponse(request, http::status::method_not_allowed,
                                         "text/plain; charset=utf-8", "Method not allowed\n"));
    }
}

// Looks only at the shape of the token and does not ask storage. Opening the link therefore does
// not spend it, and an expired or used token still gets the form and is refused once the form is
// sent.
void PasswordResetPage::ShowForm(const HttpRequest& request, const HttpRespond& respond) const {
    const auto query = WebText::ParseForm(HttpRouter::QueryOf(request.target()));
    const auto token = query.find("token");
    if (token == query.end() || !OpaqueToken::Parse(token->second)) {
        respond(Html(request, http::status::not_found, LinkSpentPage()));
        return;
    }
    respond(Html(request, http::status::ok, FormPage(token->second, {})));
}

void PasswordResetPage::SetPassword(const HttpRequest& request, HttpRespond respond) const {
    auto form = WebText::ParseForm(request.body());
    // A field missing from the body reads as an empty string: here Parse refuses it, and for the
    // password the length check does.
    const std::optional<OpaqueToken> token = OpaqueToken::Parse(form["token"]);
    if (!token) {
        respond(Html(request, http::status::not_found, LinkSpentPage()));
        return;
    }
    const std::string& password = form["password"];
    std::string_view problem;
    if (password.size() < kMinPasswordLength || password.size() > kMaxPasswordLength) {
        problem = "The password needs 6 to 128 characters.";
    } else if (password != form["confirm"]) {
        problem = "The two passwords differ.";
    }
    if (!problem.empty()) {
        // Nothing has been spent at this point, so the form returns with the same token and the
        // player can try again.
        respond(Html(request, http::status::bad_request, FormPage(token->Text(), problem)));
        return;
    }
    // Hashing and the database are blocking work.
    boost::asio::post(
        context.blockingWork, [this, request, token = *token, password, respond = std::move(respond)] {
            // This runs when SetPassword may already have returned, so it works on copies of the
            // request, token and password. Exceptions end here because no caller is left to turn
            // them into a reply.
            try {
                // Storage receives the digest, not the secret itself. The arguments are evaluated
                // first, so the password is hashed even when the token is then refused.
                const std::optional<std::string> playerId = context.storage.ResetPasswordWithToken(
                    token.id, token.SecretDigest(), Secrets::HashPassword(password),
                    context.clock.NowMilliseconds());
                if (!playerId) {
                    respond(Html(request, http::status::gone, LinkSpentPage()));
                    return;
                }
                spdlog::info("password of player {} reset through a recovery link", *playerId);
                respond(Html(request, http::status::ok,
                             Page("Password changed",
                                  "<p>Your new password is set. Sign in with it in the game.</p>")));
            } catch (const std::exception& error) {
                spdlog::error("password reset failed: {}", error.what());
                respond(HttpRouter::MakeResponse(request, http::status::internal_server_error,
                                                 "text/plain; charset=utf-8",
                                                 "Something went wrong. Try again later.\n"));
            }
        });
}

}  // namespace tiravel::server
