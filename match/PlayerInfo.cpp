#include "match/PlayerInfo.h"

#include "platform/Log.h"

namespace tiravel {

void PlayerInfo::FillData(const Sprite& sprite, const std::string& name, const MyPlayerData* data) {
    if (data != nullptr && data->data) {
        std::string record;
        for (const auto& [key, value] : *data->data) {
            record += key + "=" + value.value + " ";
        }
        Log::Info("{}", record);
    }
    PlayerStatisticsWindow::FillData(sprite, name, data);
    SetValue(playerId, name);
    SetValue(SuperDice, data ? std::to_string(data->GetSuperSix()) : std::string(kPendingValue));
    SetValue(Immunity, data ? std::to_string(data->GetImmunity()) : std::string(kPendingValue));
}

}  // namespace tiravel
