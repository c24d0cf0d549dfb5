/*
 * Gathers the settings of the room service from the server context and registers the service under
 * the realtime path. Redis decides between two setups: with it, rooms are leased among processes
 * and peer tickets are accepted beside tokens; without it, only tokens count. The settings keep
 * pointers and references into the context, which therefore has to outlive the service.
 */
#include "server/realtime/RealtimeEndpoints.h"

#include <algorithm>

#include "server/TokenCheck.h"
#include "server/realtime/RealtimeService.h"
#include "server/realtime/WalletMatchBank.h"
#include "wire/WireNames.h"

namespace tiravel::server {

void InstallRealtimeEndpoints(ServerContext& context, EndpointRegistry& endpoints) {
    RealtimeSettings settings;
    settings.appId = context.config.realtimeAppId;
    settings.witnessBoard = &context.rooms;
    TokenCheck tokenCheck = RealtimeTokenCheck(context.tokens);
    if (context.redis != nullptr) {
        settings.leasing = std::make_shared<RoomLeasing>(*context.redis, context.blockingWork,
                                                         context.peerAddress, context.config.roomLeaseLimit);
        // A member another process relays here comes with that process' ticket instead of a token.
        tokenCheck = [tokens = std::move(tokenCheck), leasing = settings.leasing](
                         std::string_view token, std::string_view userId, std::string_view appId) {
            // The ticket is tried first and the token check runs only when it fails, so a relayed
            // member never reaches the token service.
            return leasing->Tickets().Valid(token, userId) || tokens(token, userId, appId);
        };
    }
    settings.matches.turnTime = context.config.turnTime;
    settings.matches.clock = MatchClock(context.config.matchClockRate);
    settings.matches.blockingWork = &context.blockingWork;
    settings.matches.bank = std::make_shared<WalletMatchBank>(context.rooms);
    settings.matches.running = &context.runningMatches;
    // RealtimePeer calls this on a blocking work thread because it reads storage. It captures the
    // storage by reference and fetches the whole list for each question.
    settings.matches.areFriends = [&storage = context.storage](const std::string& player,
                                                               const std::string& friendId) {
        const std::vector<Friend> friends = storage.GetFriends(player, true);
        return std::any_of(friends.begin(), friends.end(),
                           [&](const Friend& each) { return each.playerId == friendId; });
    };
    settings.matches.awayAllowance = context.config.awayAllowance;
    settings.matches.records =
        MatchRecordJournal::Create(context.matchRecords, context.clock, context.blockingWork.get_executor());
    // Settings and token check are moved away here, so whatever configures them has to come before
    // this call.
    endpoints.Register(std::string(wire::kRealtimePath),
                       std::make_shared<RealtimeService>(context.io.get_executor(), std::move(settings),
                                                         std::move(tokenCheck)));
}

}  // namespace tiravel::server
