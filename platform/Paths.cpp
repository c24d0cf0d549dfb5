/*
 * Works out the game's folders from environment variables and yields a profile's folder only for a
 * name that passes the check; it builds paths without creating them.
 */
#include "platform/Paths.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace tiravel {

namespace {

// $VARIABLE/tiravel when the variable holds an absolute path (as the XDG rules ask), else ~/FALLBACK/tiravel.
std::filesystem::path XdgFolder(const char* variable, const std::filesystem::path& fallback) {
    // An unset, empty or relative value fails this test and leads to the fallback.
    if (const char* xdg = std::getenv(variable); xdg != nullptr && *xdg == '/') {
        return std::filesystem::path(xdg) / "tiravel";
    }
    const char* home = std::getenv("HOME");
    // Without HOME the path is relative to the working directory, as in ./.local/share/tiravel.
    return std::filesystem::path(home ? home : ".") / fallback / "tiravel";
}

}  // namespace

std::filesystem::path UserDataFolder() {
    return XdgFolder("XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

std::filesystem::path UserStateFolder() {
    return XdgFolder("XDG_STATE_HOME", std::filesystem::path(".local") / "state");
}

bool IsValidProfileName(std::string_view profile) {
    return !profile.empty() && profile.size() <= 32 &&
           std::all_of(profile.begin(), profile.end(), [](char c) {
               // The cast matters because isalnum is undefined for negative values other than EOF,
               // and a plain char can be negative for bytes above 127.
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
