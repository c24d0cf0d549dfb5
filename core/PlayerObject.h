#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "core/MyPlayerData.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Sprite.h"

namespace tiravel {

// One seat of a match. Its index in GameManager::playerObjects is the seat index that pawns, turns and
// events use; the scene objects it names belong to the board scene and read absent once it is gone.
// A runtime object, so that a record arriving after the seat is gone finds nothing to write into.
class PlayerObject : public Object {
  public:
    PlayerObject(std::string name, std::string id, Sprite avatar);
    // A human seat of a pass-and-play match, played on this device: it has no backend record to ask for.
    struct LocalHuman {};
    PlayerObject(std::string name, std::string id, Sprite avatar, LocalHuman);
    PlayerObject(const PlayerObject&) = delete;
    PlayerObject& operator=(const PlayerObject&) = delete;

    Handle<GameObject> dice;
    std::array<Handle<GameObject>, 4> pawns;
    Handle<GameObject> homeLockObjects;
    bool canEnterHome = false;
    std::string name;
    Sprite avatar;
    std::string id;
    Handle<GameObject> timer;
    bool isActive = true;
    Handle<GameObject> AvatarObject;
    Handle<GameObject> ChatBubble;
    Handle<GameObject> ChatBubbleText;
    Handle<GameObject> ChatbubbleImage;
    // The owner's record; unset until a human's record has arrived (or when it could not be read).
    std::optional<MyPlayerData> data;
    bool isBot = false;
    int finishedPawns = 0;

    // Asks the backend for every user-data key of the player `playerId`, into `data`.
    void getPlayerDataRequest(const std::string& playerId);

    static bool IsBotId(const std::string& id) { return id.find("_BOT") != std::string::npos; }

  private:
    void InventBotRecord();
};

}  // namespace tiravel
