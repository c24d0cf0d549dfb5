#pragma once

#include <vector>

#include "platform/AudioSource.h"
#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Sprite.h"

namespace tiravel {

// The avatar panel of one place of the match screen: name, picture, clock, and how the seat ended (place
// badge and crown, or the left-room look).
class PlayerAvatarController : public Behaviour {
  public:
    Handle<GameObject> Name;
    Handle<GameObject> Avatar;
    Handle<GameObject> Timer;
    Handle<GameObject> leftRoomObject;
    // Shown while the seat's player is away (his connection dropped) and the seat waits for him.
    Handle<GameObject> awayObject;
    Handle<GameObject> MainObject;
    Handle<GameObject> Crown;
    Handle<GameObject> Position;
    // Entry k - 1 is the badge of place k.
    std::vector<Sprite> PositionSprites;
    Handle<AudioSource> PlayerLeftRoomAudio;

    // The seat still plays.
    bool Active = true;
    // The seat has finished.
    bool finished = false;

    // The player left: the panel shrinks and shows the left-room marker. A finished seat keeps its look.
    void PlayerLeftRoom();
    // The player's connection dropped (true) or he is back (false); a seat that no longer plays shows
    // nothing of it.
    void ShowAway(bool away);
    void setPositionSprite(int index);
    void SetName(const std::string& text);
};

}  // namespace tiravel
