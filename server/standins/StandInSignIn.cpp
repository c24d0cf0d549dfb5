#include "server/standins/StandInSignIn.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "server/Secrets.h"

namespace tiravel::server {

using nlohmann::json;

namespace {
constexpr std::size_t kMaxTokenLength = 256;
}

std::string PlayerIdArgument(const Arguments& args, std::string_view name) {
    constexpr std::size_t kPlayerIdLength = 16;
    std::string id = args.String(name, kPlayerIdLength, kPlayerIdLength);
    // Lower-case digits are refused, not converted, so an id has one spelling and can be compared
    // as plain text.
    if (!std::all_of(id.begin(), id.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); })) {
        ThrowInvalidArgument(name, "is not a player id");
    }
    return id;
}

StandInSignIn::StandInSignIn(ServerContext& context)
    : realtimeAppId(context.config.realtimeAppId), tokenCheck(RealtimeTokenCheck(context.tokens)) {}

json StandInSignIn::SignIn(Session& session, const Arguments& args) const {
    const std::string playerId = PlayerIdArgument(args, "playerId");
    const std::string token = args.String("token", 1, kMaxTokenLength);
    // The token is checked against the claimed player and this server's application id together,
    // so a token issued to someone else does not help.
    if (!tokenCheck(token, playerId, realtimeAppId)) {
        spdlog::info("{} connection {} from {} refused: invalid token", session.Endpoint(),
                     session.ConnectionId(), session.PeerAddress());
        throw ServiceError(ErrorCode::InvalidToken, "invalid authentication");
    }
    // Reached only once the token has passed. A refused attempt throws earlier and leaves the
    // session's player as it was.
    session.SetSignedInPlayer(playerId);
    return {{"playerId", playerId}};
}

std::string StandInSignIn::SignedInAccount(const Session& session, const Arguments& args) const {
    const std::optional<std::string> player = session.SignedInPlayer();
    if (!player) {
        throw ServiceError(ErrorCode::NotSignedIn, "sign in first");
    }
    // The argument is optional and can only confirm the session's player, never choose another.
    // Its format is checked first, so a malformed id is an invalid argument and not a denied
    // access.
    if (args.Has("account") && !Secrets::ConstantTimeEquals(PlayerIdArgument(args, "account"), *player)) {
        throw ServiceError(ErrorCode::AccessDenied, "a player buys and watches for their own account only");
    }
    return *player;
}

}  // namespace tiravel::server
