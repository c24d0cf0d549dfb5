#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tiravel {

// The game's folder under the user's data directory: $XDG_DATA_HOME/tiravel, or ~/.local/share/tiravel.
std::filesystem::path UserDataFolder();

// The game's folder under the user's state directory (logs): $XDG_STATE_HOME/tiravel, or
// ~/.local/state/tiravel.
std::filesystem::path UserStateFolder();

// A profile name keeps to letters, digits, '-' and '_' (at most 32), so it is always one plain folder name.
bool IsValidProfileName(std::string_view profile);

// The folder of one profile's settings and secrets; nothing for an invalid name.
std::optional<std::filesystem::path> ProfileFolder(std::string_view profile);

}  // namespace tiravel
