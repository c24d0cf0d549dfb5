/*
 * Extends the shared statistics window with its own labels and logs the player's raw record as
 * key=value pairs. The base class fills the common labels, and the two counters show the pending
 * mark while there is no record.
 */
#include "match/PlayerInfo.h"

#include "platform/Log.h"
#include "platform/UiHelpers.h"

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
    ui::SetLabel(playerId, name);
    ui::SetLabel(SuperDice, data ? std::to_string(data->GetSuperSix()) : std::string(kPendingValue));
    ui::SetLabel(Immunity, data ? std::to_string(data->GetImmunity()) : std::string(kPendingValue));
}

}  // namespace tiravel
