#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace tiravel::server {

// One setting of a config file: a key and its value as the file typed it.
struct ConfigSetting {
    std::string key;
    std::variant<std::string, std::int64_t, bool> value;
    int line = 0;
};

// Reads a TOML config file of top-level keys, in the order they appear. Throws std::invalid_argument
// naming the file (and the line or key) when it cannot be read or parsed, or when a value is not a
// string, a whole number or a boolean (tables, arrays, fractions and dates configure nothing here).
std::vector<ConfigSetting> ReadConfigFile(const std::filesystem::path& path);

}  // namespace tiravel::server
