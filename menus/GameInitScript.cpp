#include "menus/GameInitScript.h"

#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "platform/Engine.h"
#include "platform/services/RealtimeClient.h"

namespace tiravel {

void GameInitScript::Awake() {
    IRealtimeClient* realtime = engine().services().realtime;
    // An offline match is owned too, but has no room to tell.
    if (GameManager::Instance().roomOwner && realtime != nullptr && realtime->InRoom()) {
        realtime->RaiseEvent(kRoomOwnerCode, EventContent{});
    }
}

}  // namespace tiravel
