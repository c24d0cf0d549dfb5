#include "platform/Paths.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace tiravel {

std::filesystem::path UserDataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        return std::filesystem::path(xdg) / "tiravel";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : ".") / ".local" / "share" / "tiravel";
}

bool IsValidProfileName(std::string_view profile) {
    return !profile.empty() && profile.size() <= 32 &&
           std::all_of(profile.begin(), profile.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
           });
}

std::optional<std::filesystem::path> ProfileFolder(std::string_view profile) {
    if (!IsValidProfileName(profile)) {
        return std::nullopt;
    }
    return UserDataFolder() / "profiles" / std::string(profile);
}

}  // namespace tiravel
