/*
 * Chains three asynchronous steps (token, sign-in, request), each started from the callback of the
 * one before, so the requested op leaves only after the sign-in has succeeded.
 */
#include "platform/net/StandInSignIn.h"

#include <BuildConfiguration.h>

namespace tiravel::net {

using nlohmann::json;

void RequestAsPlayer(IGameBackend& backend, const std::shared_ptr<RpcConnection>& connection,
                     const std::string& playerId, std::string_view op, json args,
                     RpcConnection::ReplyHandler onReply) {
    // `onReply` is copied into both callbacks, as either may be the one to answer; `op` becomes a
    // string because its view may be gone by then.
    backend.GetRealtimeToken(
        build::kRealtimeAppId,
        [connection, playerId, op = std::string(op), args = std::move(args),
         onReply](const std::string& token) mutable {
            connection->Request("signIn", {{"playerId", playerId}, {"token", token}},
                                [connection, op = std::move(op), args = std::move(args),
                                 onReply = std::move(onReply)](const RpcReply& signedIn) mutable {
                                    if (signedIn.error) {
                                        // Passes on the sign-in's own reply; `op` is not sent.
                                        onReply(signedIn);
                                    } else {
                                        connection->Request(op, std::move(args), std::move(onReply));
                                    }
                                });
        },
        [onReply](const BackendError& error) {
            onReply({nullptr, RpcError{error.errorName, error.code, error.message, nullptr}});
        });
}

}  // namespace tiravel::net
