#include "server/realtime/RealtimeEndpoints.h"

#include <algorithm>

#include "server/Secrets.h"
#include "server/TokenCheck.h"
#include "server/realtime/RealtimeService.h"
#include "server/realtime/WalletMatchBank.h"
#include "wire/WireNames.h"

namespace tiravel::server {

void InstallRealtimeEndpoints(ServerContext& context, EndpointRegistry& endpoints) {
    RealtimeSettings settings;
    settings.appId = context.config.realtimeAppId;
    settings.witnessBoard = &context.rooms;
    if (context.redis != nullptr) {
        // A restarted process is a new holder: the rooms it held died with it.
        settings.leasing = std::make_shared<RoomLeasing>(*context.redis, context.blockingWork,
                                                         context.publicUrl + "/" + Secrets::RandomHex(4),
                                                         context.config.roomLeaseLimit);
    }
    settings.matches.turnTime = context.config.turnTime;
    settings.matches.clock = MatchClock(context.config.matchClockRate);
    settings.matches.blockingWork = &context.blockingWork;
    settings.matches.bank = std::make_shared<WalletMatchBank>(context.rooms);
    settings.matches.running = &context.runningMatches;
    settings.matches.areFriends = [&storage = context.storage](const std::string& player,
                                                               const std::string& friendId) {
        const std::vector<Friend> friends = storage.GetFriends(player, true);
        return std::any_of(friends.begin(), friends.end(),
                           [&](const Friend& each) { return each.playerId == friendId; });
    };
    settings.matches.awayAllowance = context.config.awayAllowance;
    settings.matches.records =
        MatchRecordJournal::Create(context.matchRecords, context.clock, context.blockingWork.get_executor());
    endpoints.Register(std::string(wire::kRealtimePath),
                       std::make_shared<RealtimeService>(context.io.get_executor(), std::move(settings),
                                                         RealtimeTokenCheck(context.tokens)));
}

}  // namespace tiravel::server
