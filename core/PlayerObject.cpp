/*
 * Builds a seat and gets its player record in one of three ways: invented at once for a bot, empty
 * for a human on this device, or requested from the backend for anyone else. In the last case
 * `data` is still unset when the constructor returns, so readers must check it.
 */
#include "core/PlayerObject.h"

#include "platform/BoundCallback.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace tiravel {

PlayerObject::PlayerObject(std::string name_, std::string id_, Sprite avatar_)
    : name(std::move(name_)), avatar(std::move(avatar_)), id(std::move(id_)) {
    // Tests the member, because the parameter `id_` has already been moved from.
    if (IsBotId(id)) {
        isBot = true;
        InventBotRecord();
    } else {
        getPlayerDataRequest(id);
    }
}

PlayerObject::PlayerObject(std::string name_, std::string id_, Sprite avatar_, LocalHuman)
    : name(std::move(name_)),
      avatar(std::move(avatar_)),
      id(std::move(id_)),
      data(MyPlayerData::FromValues({})) {}

void PlayerObject::InventBotRecord() {
    Random& random = Engine::Current().random();
    const auto draw = [&](int low, int high) { return std::to_string(random.Range(low, high + 1)); };
    // Multiplying by 100 gives round sums: a draw of 123 is stored as "12300".
    const auto hundreds = [&](int low, int high) {
        return std::to_string(random.Range(low, high + 1) * 100LL);
    };
    // The two win counts reach at most 249 + 249 = 498, below the smallest games count of 500, so
    // a bot never shows more wins than games.
    data = MyPlayerData::FromValues({
        {std::string(MyPlayerData::GamesPlayedKey), draw(500, 999)},
        {std::string(MyPlayerData::TwoPlayerWinsKey), draw(1, 249)},
        {std::string(MyPlayerData::FourPlayerWinsKey), draw(1, 249)},
        {std::string(MyPlayerData::TotalEarningsKey), hundreds(10000, 49999)},
        {std::string(MyPlayerData::CoinsKey), hundreds(1, 9999)},
    });
}

void PlayerObject::getPlayerDataRequest(const std::string& playerId) {
    IGameBackend* backend = Engine::Current().services().backend;
    if (backend == nullptr) {
        Log::Error("Data updated error no backend is connected");
        return;
    }
    backend->GetUserData(
        playerId,
        BindTo(*this, [](PlayerObject& seat,
                         const UserDataMap& values) { seat.data = MyPlayerData(values, false); }),
        [](const BackendError& error) { Log::Error("Data updated error {}", error.message); });
}

}  // namespace tiravel
