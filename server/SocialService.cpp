/*
 * Answers the operations of a simulated social network and serves its pictures over HTTP. A
 * request is dispatched by name through a map of member pointers; login checks a password and
 * issues an opaque token, and the other operations first resolve that token to the caller's social
 * id through Me. Graph reads then split a path into a user and an optional edge and build JSON
 * from storage. Pictures need no token: their URLs are built by the graph answers and served by a
 * separate handler that moves storage and rendering onto the blocking pool.
 */
#include "server/SocialService.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <charconv>
#include <regex>

#include "server/AvatarPicture.h"
#include "server/OpaqueToken.h"
#include "server/Secrets.h"
#include "server/WebText.h"

namespace tiravel::server {

namespace http = boost::beast::http;
using nlohmann::json;

namespace {

constexpr std::size_t kTokenLength = 76;
constexpr std::size_t kMaxPasswordLength = 128;
constexpr std::size_t kMaxPathLength = 512;
constexpr std::size_t kMaxMessageLength = 1024;
constexpr std::size_t kMaxLinkLength = 2048;
constexpr int kDefaultPictureSize = 50;
constexpr int kDefaultFriendsLimit = 25;
constexpr int kMaxFriendsLimit = 5000;
const std::vector<std::string> kKnownPermissions = {"public_profile", "email", "user_friends"};

ServiceError Unsupported(std::string_view path, std::string_view why) {
    return ServiceError(ErrorCode::UnsupportedGraphPath, "unsupported graph request: " + std::string(why),
                        {{"path", path}});
}

// Reads a whole decimal number from the query and is lenient about bad input. A missing name,
// trailing characters or a value too large for int give the fallback, which is returned without
// clamping; a number that parses is clamped. With a fallback of 25 and a range of 1 to 5000,
// "9000" gives 5000 and "12abc" gives 25.
int Integer(const std::map<std::string, std::string>& query, const std::string& name, int fallback, int low,
            int high) {
    auto found = query.find(name);
    if (found == query.end()) {
        return fallback;
    }
    int value = 0;
    const auto [end, error] =
        std::from_chars(found->second.data(), found->second.data() + found->second.size(), value);
    if (error != std::errc{} || end != found->second.data() + found->second.size()) {
        return fallback;
    }
    return std::clamp(value, low, high);
}

// One requested field, such as "picture.width(200).height(200)".
struct Field {
    std::string name;
    int width = kDefaultPictureSize;
    int height = kDefaultPictureSize;
};

// Splits a comma-separated field list and reads the size modifiers of each item.
// "id,picture.width(200)" gives "id" with the default sizes and "picture" with width 200 and
// height 50.
std::vector<Field> ParseFields(std::string_view fields) {
    static const std::regex modifier(R"(\.(width|height)\((\d{1,4})\))");
    std::vector<Field> parsed;
    while (!fields.empty()) {
        // Without a further comma the item is the whole remainder; the matching min below keeps
        // remove_prefix within the view at the end.
        const std::size_t comma = std::min(fields.find(','), fields.size());
        const std::string item(fields.substr(0, comma));
        Field field{item.substr(0, item.find('.'))};
        const std::string modifiers = item.substr(field.name.size());
        std::smatch match;
        std::string rest = modifiers;
        // A match counts when it starts right at the front, so modifiers must follow one another
        // without gaps. Whatever stops the loop stays in `rest` and is rejected below.
        while (std::regex_search(rest, match, modifier) && match.position(0) == 0) {
            // The pattern admits at most four digits, so stoi cannot overflow here.
            const int value =
                std::clamp(std::stoi(match[2].str()), AvatarPicture::kMinSize, AvatarPicture::kMaxSize);
            (match[1] == "width" ? field.width : field.height) = value;
            rest = match.suffix();
        }
        if (!rest.empty()) {
            throw Unsupported(item, "field modifiers other than width() and height()");
        }
        parsed.push_back(field);
        fields.remove_prefix(std::min(comma + 1, fields.size()));
    }
    return parsed;
}

// Empty segments are dropped, so "/me//friends/" gives "me" and "friends". The results are views
// into `path`, whose text must outlive them.
std::vector<std::string_view> Segments(std::string_view path) {
    std::vector<std::string_view> segments;
    while (!path.empty()) {
        const std::size_t slash = std::min(path.find('/'), path.size());
        if (slash > 0) {
            segments.push_back(path.substr(0, slash));
        }
        path.remove_prefix(std::min(slash + 1, path.size()));
    }
    return segments;
}

std::string SocialIdArgument(const Arguments& args, std::string_view name) {
    std::string id = args.String(name, 1, 64);
    if (!SocialService::IsValidSocialId(id)) {
        ThrowInvalidArgument(name, "is not a social id");
    }
    return id;
}

}  // namespace

bool SocialService::IsValidSocialId(std::string_view id) {
    // The character is taken as unsigned because isalnum is undefined for negative values, which a
    // plain char can hold for bytes outside ASCII.
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '_' || c == '-';
    });
}

SocialService::SocialService(ServerContext& context, std::shared_ptr<SignInAllowance> signIns)
    : BlockingService(context.blockingWork),
      context(context),
      signIns(std::move(signIns)),
      operations{
          {"login", &SocialService::Login},
          {"graph", &SocialService::Graph},
          {"gameRequest", &SocialService::GameRequest},
          {"share", &SocialService::Share},
      } {}

json SocialService::Run(Session& session, const Request& request) {
    // The attempt is admitted before the arguments are looked at, so a login with missing or
    // malformed arguments uses up allowance too. The other operations do not draw on it.
    if (request.op == "login") {
        signIns->Admit(session.PeerAddress());
    }
    // The result of find is dereferenced unchecked: the op must be one that Knows accepts, which
    // consults the same map.
    return (this->*operations.find(request.op)->second)(Arguments(request.args));
}

json SocialService::Login(const Arguments& args) {
    const std::string socialId = SocialIdArgument(args, "userId");
    const std::string password = args.String("password", 1, kMaxPasswordLength);
    const std::optional<SocialUser> user = context.storage.FindSocialUser(socialId);
    // Throws unless the user exists and the password matches, so `user` can be dereferenced below.
    CheckPassword(user, socialId, password);
    json granted = json::array();
    json declined = json::array();
    if (args.Has("permissions")) {
        for (const json& permission : args.Array("permissions")) {
            // A permission that is unknown, or not a string at all, is listed as declined and does
            // not fail the login.
            const bool known =
                permission.is_string() && std::find(kKnownPermissions.begin(), kKnownPermissions.end(),
                                                    permission.get<std::string>()) != kKnownPermissions.end();
            (known ? granted : declined).push_back(permission);
        }
    }
    const OpaqueToken token = OpaqueToken::Generate();
    const std::int64_t now = context.clock.NowMilliseconds();
    const std::int64_t expiresAt =
        now + std::chrono::duration_cast<std::chrono::milliseconds>(context.config.limits.socialTokenLifetime)
                  .count();
    // Storage gets the token's id and a digest of its secret, while the token text goes into the
    // answer to the client.
    context.storage.StoreSocialToken(token.id, token.SecretDigest(), socialId, expiresAt, now);
    return {{"accessToken", token.Text()}, {"userId", socialId},     {"name", user->name},
            {"expiresAt", expiresAt},      {"permissions", granted}, {"declinedPermissions", declined}};
}

// An unknown identity and a wrong password get the same answer, after the same work.
void SocialService::CheckPassword(const std::optional<SocialUser>& user, const std::string& socialId,
                                  const std::string& password) const {
    // Made on the first call and kept for the process: a hash of a random password, which stands
    // in for the missing hash of an unknown identity.
    static const std::string unmatchable = Secrets::HashPassword(Secrets::RandomHex(16));
    const bool known = user && !user->passwordHash.empty();
    // The verification comes first in the condition so that short-circuiting cannot skip it for an
    // unknown identity. The `!known` test then refuses such a login whatever the verification
    // said.
    if (!Secrets::VerifyPassword(known ? user->passwordHash : unmatchable, password) || !known) {
        throw ServiceError(ErrorCode::SocialUserNotFound, "no social identity has this id and password",
                           {{"userId", socialId}});
    }
}

// Resolves the access token to the social id of its owner. Text that does not parse and a token
// that storage refuses end in the same InvalidToken error, so callers can use the result as an
// authenticated identity.
std::string SocialService::Me(const Arguments& args) const {
    const std::optional<OpaqueToken> token = OpaqueToken::Parse(args.String("accessToken", 1, kTokenLength));
    std::optional<std::string> socialId;
    if (token) {
        socialId = context.storage.VerifySocialToken(token->id, token->SecretDigest(),
                                                     context.clock.NowMilliseconds());
    }
    if (!socialId) {
        throw ServiceError(ErrorCode::InvalidToken, "the access token is not valid");
    }
    return *socialId;
}

json SocialService::Picture(const std::string& socialId, int width, int height) const {
    // Pictures are square: the larger side wins, so a request for 200 by 100 yields a URL and
    // dimensions of 200 by 200.
    const int size = std::max(width, height);
    return {{"data",
             {{"url", context.publicUrl + std::string(kPictureRoute) + WebText::UrlEncode(socialId) +
                          "?size=" + std::to_string(size)},
              {"width", size},
              {"height", size},
              {"is_silhouette", false}}}};
}

json SocialService::UserFields(const SocialUser& user, std::string_view fields) const {
    // The id is part of the answer whether asked for or not, which is why the loop below accepts
    // "id" without doing anything.
    json result = {{"id", user.socialId}};
    for (const Field& field : ParseFields(fields)) {
        if (field.name == "name") {
            result["name"] = user.name;
        } else if (field.name == "picture") {
            result["picture"] = Picture(user.socialId, field.width, field.height);
        } else if (field.name != "id") {
            throw Unsupported(field.name, "unknown field");
        }
    }
    return result;
}

json SocialService::InvitableFriends(const std::string& me,
                                     const std::map<std::string, std::string>& query) const {
    const int limit = Integer(query, "limit", kDefaultFriendsLimit, 1, kMaxFriendsLimit);
    const auto fields = query.contains("fields") ? query.at("fields") : std::string("id,name");
    json data = json::array();
    // The limit is compared with the friends collected so far, so friends who are skipped because
    // they play do not use it up.
    for (const auto& [user, playerId] : context.storage.GetSocialFriends(me)) {
        // Friends who play already are reached in the game, not invited.
        if (!playerId && static_cast<int>(data.size()) < limit) {
            data.push_back(UserFields(user, fields));
        }
    }
    return {{"data", std::move(data)}};
}

json SocialService::PlayingFriends(const std::string& me) const {
    json data = json::array();
    const auto friends = context.storage.GetSocialFriends(me);
    for (const auto& [user, playerId] : friends) {
        if (playerId) {
            data.push_back({{"id", user.socialId}, {"name", user.name}});
        }
    }
    // The total covers the whole friend list, including those left out of `data` because they do
    // not play: with 10 friends of whom 3 play, `data` has 3 entries and the count is 10.
    return {{"data", std::move(data)}, {"summary", {{"total_count", friends.size()}}}};
}

// Resolves the token first, then the path's subject, then its edge. A path of one segment reads
// the user's fields; a second segment names a picture or a friend list.
json SocialService::Graph(const Arguments& args) {
    const std::string me = Me(args);
    const std::string path = args.String("path", 1, kMaxPathLength);
    const std::string_view target(path);
    const auto query = WebText::ParseForm(HttpRouter::QueryOf(target));
    const std::vector<std::string_view> segments = Segments(HttpRouter::PathOf(target));
    if (segments.empty() || segments.size() > 2) {
        throw Unsupported(path, "the path names no user and edge");
    }
    // Replacing "me" by the caller's id lets the ownership test below treat "me/friends" and the
    // caller's own id followed by "/friends" alike.
    const std::string subjectId = segments[0] == "me" ? me : std::string(segments[0]);
    // An id with characters outside the allowed set is not looked up and gets the same answer as
    // an unknown one.
    const std::optional<SocialUser> subject =
        IsValidSocialId(subjectId) ? context.storage.FindSocialUser(subjectId) : std::nullopt;
    if (!subject) {
        throw ServiceError(ErrorCode::SocialUserNotFound, "no social identity has this id", {{"path", path}});
    }
    if (segments.size() == 1) {
        return UserFields(*subject, query.contains("fields") ? query.at("fields") : std::string("id,name"));
    }
    if (segments[1] == "picture") {
        const int width =
            Integer(query, "width", kDefaultPictureSize, AvatarPicture::kMinSize, AvatarPicture::kMaxSize);
        // The height falls back to the width already read, so "width=200" alone asks for a 200 by
        // 200 picture.
        const int height = Integer(query, "height", width, AvatarPicture::kMinSize, AvatarPicture::kMaxSize);
        return Picture(subject->socialId, width, height);
    }
    // Fields and pictures, handled above, can be read for any identity; the friend edges below are
    // limited to the caller's own, so new private edges belong after this test.
    if (subject->socialId != me) {
        throw ServiceError(ErrorCode::AccessDenied, "only the own friends can be read", {{"path", path}});
    }
    if (segments[1] == "invitable_friends") {
        return InvitableFriends(me, query);
    }
    if (segments[1] == "friends") {
        return PlayingFriends(me);
    }
    throw Unsupported(path, "unknown edge");
}

json SocialService::GameRequest(const Arguments& args) {
    const std::string me = Me(args);
    const std::string message = args.String("message", 1, kMaxMessageLength);
    const json& to = args.Array("to");
    const std::size_t maxRecipients = context.config.limits.maxSocialRecipients;
    // The count is bounded before the loop, which makes one storage lookup per recipient.
    if (to.empty() || to.size() > maxRecipients) {
        ThrowInvalidArgument("to", "must name 1 to " + std::to_string(maxRecipients) + " recipients");
    }
    std::vector<std::string> recipients;
    // One bad recipient fails the whole request before anything is recorded. Repeated ids are kept
    // as they were sent.
    for (const json& recipient : to) {
        if (!recipient.is_string() || !IsValidSocialId(recipient.get<std::string>()) ||
            !context.storage.FindSocialUser(recipient.get<std::string>())) {
            throw ServiceError(ErrorCode::SocialUserNotFound, "a recipient is not a social identity",
                               {{"recipient", recipient}});
        }
        recipients.push_back(recipient.get<std::string>());
    }
    const std::string requestId = Secrets::RandomHex(8);
    context.storage.RecordGameRequest(requestId, me, recipients, message, context.clock.NowMilliseconds());
    spdlog::info("social game request {} from {} to {} recipients", requestId, me, recipients.size());
    return {{"request", requestId}, {"to", recipients}, {"cancelled", false}};
}

json SocialService::Share(const Arguments& args) {
    const std::string me = Me(args);
    const std::string link = args.String("link", 1, kMaxLinkLength);
    // The scheme is compared case-sensitively and nothing else about the address is checked.
    if (!link.starts_with("http://") && !link.starts_with("https://")) {
        ThrowInvalidArgument("link", "must be an http or https address");
    }
    const std::string postId = me + "_" + Secrets::RandomHex(8);
    context.storage.RecordShare(postId, me, link, context.clock.NowMilliseconds());
    spdlog::info("social share {} by {}", postId, me);
    return {{"postId", postId}, {"cancelled", false}};
}

// Checks the request on the calling thread and leaves the storage lookup and the rendering to the
// blocking pool. The query's size is clamped, so a huge value does not lead to a huge picture.
void SocialService::ServePicture(const HttpRequest& request, HttpRespond respond) const {
    const std::string_view path = HttpRouter::PathOf(request.target());
    // The path must start with kPictureRoute, which is cut off by length. The id is checked after
    // decoding, so an escaped slash is rejected like a plain one.
    const std::string socialId = WebText::UrlDecode(path.substr(kPictureRoute.size()));
    const auto query = WebText::ParseForm(HttpRouter::QueryOf(request.target()));
    const int size =
        Integer(query, "size", kDefaultPictureSize, AvatarPicture::kMinSize, AvatarPicture::kMaxSize);
    if (request.method() != http::verb::get || !IsValidSocialId(socialId)) {
        respond(HttpRouter::MakeResponse(request, http::status::not_found, "text/plain; charset=utf-8",
                                         "Not found\n"));
        return;
    }
    // The task can outlive this call, so it owns copies of the request and the id, and the moved
    // callback. It holds a bare `this`, so the service must live until the queued work has run.
    boost::asio::post(context.blockingWork, [this, request, socialId, size, respond = std::move(respond)] {
        try {
            if (!context.storage.FindSocialUser(socialId)) {
                respond(HttpRouter::MakeResponse(request, http::status::not_found,
                                                 "text/plain; charset=utf-8", "Not found\n"));
                return;
            }
            HttpResponse response = HttpRouter::MakeResponse(request, http::status::ok, "image/png",
                                                             AvatarPicture::RenderPng(socialId, size));
            // Caches may keep the picture for 86400 seconds, which is 24 hours; it is rendered
            // from the id and the size, and both are in the URL.
            response.set(http::field::cache_control, "public, max-age=86400");
            respond(std::move(response));
        } catch (const std::exception& error) {
            // An exception must not leave the pool task, where nobody would answer the request; it
            // is logged and the client gets a plain 500 without the details.
            spdlog::error("picture of {} failed: {}", socialId, error.what());
            respond(HttpRouter::MakeResponse(request, http::status::internal_server_error,
                                             "text/plain; charset=utf-8", "Internal error\n"));
        }
    });
}

}  // namespace tiravel::server
