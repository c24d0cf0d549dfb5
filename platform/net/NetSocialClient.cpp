/*
 * Carries login, graph paths, game requests and sharing over one RpcConnection and turns the
 * replies into the result types the callbacks take. A successful login leaves its token in token_;
 * GraphRequest, AppRequest and ShareLink go through WithToken, which adds that token to the
 * arguments, so a login or UseAccessToken has to come before them. Errors from the service, a
 * missing token and answers that cannot be read arrive as error text in the same callback as a
 * success.
 */
#include "platform/net/NetSocialClient.h"

namespace tiravel::net {

using nlohmann::json;

namespace {

constexpr const char* kPath = "/social";

std::string Describe(const RpcError& error) {
    return error.name + ": " + error.message;
}

}  // namespace

NetSocialClient::NetSocialClient(NetworkThread& thread, MainThreadDispatcher& dispatcher,
                                 ClientSettings settings)
    : dispatcher_(dispatcher),
      connection_(RpcConnection::Create(thread, dispatcher, std::move(settings), kPath, id(), {})) {}

// After Close the connection drops answers instead of delivering them, so the login lambda does
// not touch a destroyed object; callers of requests still waiting hear nothing more.
NetSocialClient::~NetSocialClient() {
    connection_->Close();
}

void NetSocialClient::LogInWithReadPermissions(const SocialCredentials& credentials,
                                               const std::vector<std::string>& permissions,
                                               std::function<void(const SocialLoginResult&)> onResult) {
    json args = {
        {"userId", credentials.userId}, {"password", credentials.password}, {"permissions", permissions}};
    connection_->Request(
        "login", std::move(args), [this, onResult = std::move(onResult)](const RpcReply& reply) {
            SocialLoginResult result;
            if (reply.error) {
                result.error = Describe(*reply.error);
            } else {
                try {
                    // token_ is replaced after the fields have been read, so a refused or
                    // unreadable login keeps the earlier token. A missing accessToken or userId
                    // throws into the catch below, while a missing expiresAt reads as 0.
                    SocialAccessToken token;
                    token.tokenString = reply.result.at("accessToken").get<std::string>();
                    token.userId = reply.result.at("userId").get<std::string>();
                    token.expiresAt = reply.result.value("expiresAt", std::int64_t{0});
                    token.permissions = reply.result.value("permissions", std::vector<std::string>());
                    result.declinedPermissions =
                        reply.result.value("declinedPermissions", std::vector<std::string>());
                    token_ = token;
                    result.token = std::move(token);
                } catch (const json::exception& error) {
                    result.error = std::string("the login answer could not be read: ") + error.what();
                }
            }
            if (onResult) {
                onResult(result);
            }
        });
}

// Both callbacks are called without a check, so they must not be empty; the methods below wrap the
// game's optional callback in `report` for that.
void NetSocialClient::WithToken(const std::string& op, json args, std::function<void(const json&)> onResult,
                                std::function<void(const std::string&)> onFailure) {
    if (!token_) {
        PostToMainThread(dispatcher_, id(), [onFailure, op] { onFailure(op + " needs a login first"); });
        return;
    }
    // The token is taken now: a LogOut or a new login before the answer does not change this
    // request.
    args["accessToken"] = token_->tokenString;
    connection_->Request(
        op, std::move(args),
        [op, onResult = std::move(onResult), onFailure = std::move(onFailure)](const RpcReply& reply) {
            if (reply.error) {
                onFailure(Describe(*reply.error));
                return;
            }
            // onResult reads the fields itself, so it runs inside the try: a gameRequest answer
            // without "request" throws in at() and ends in onFailure.
            try {
                onResult(reply.result);
            } catch (const json::exception& error) {
                onFailure("the answer to " + op + " could not be read: " + error.what());
            }
        });
}

void NetSocialClient::GraphRequest(const std::string& path,
                                   std::function<void(const GraphResult&)> onResult) {
    auto report = [onResult](GraphResult result) {
        if (onResult) {
            onResult(result);
        }
    };
    WithToken(
        "graph", {{"path", path}},
        [report](const json& result) {
            report({"", result.dump()});
        },
        [report](const std::string& error) {
            report({error, ""});
        });
}

void NetSocialClient::AppRequest(const std::string& message, const std::vector<std::string>& to,
                                 std::function<void(const AppRequestResult&)> onResult) {
    auto report = [onResult](AppRequestResult result) {
        if (onResult) {
            onResult(result);
        }
    };
    WithToken(
        "gameRequest", {{"message", message}, {"to", to}},
        [report](const json& result) {
            report({"", result.at("request").get<std::string>(),
                    result.value("to", std::vector<std::string>())});
        },
        [report](const std::string& error) {
            report({error, "", {}});
        });
}

void NetSocialClient::ShareLink(const ShareLinkRequest& request,
                                std::function<void(const ShareLinkResult&)> onResult) {
    auto report = [onResult](ShareLinkResult result) {
        if (onResult) {
            onResult(result);
        }
    };
    WithToken(
        "share", {{"link", request.contentUrl}},
        [report](const json& result) {
            // Both fields may be absent: an empty answer counts as not cancelled, with an empty
            // post id.
            report({result.value("cancelled", false), "", result.value("postId", std::string())});
        },
        [report](const std::string& error) {
            report({false, error, ""});
        });
}

}  // namespace tiravel::net
