#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

#include "server/Storage.h"

namespace tiravel::server {

// Builds the stand-in's social graph from a JSON document:
//   {"users": [{"id": "1001", "name": "Alexandra Smith", "password": "..."}, ...],
//    "friendships": [["1001", "1002"], ...]}
// Users are added or renamed; a password (6 to 128 bytes) is stored as its Argon2id hash, and a user
// without one keeps the password he has (a new one has none and cannot log in until it is set); friendships
// are mutual and added once. Throws std::invalid_argument naming the first bad entry, before anything is
// written.
class SocialSeed {
  public:
    static void Apply(Storage& storage, const nlohmann::json& seed);
    static void ApplyFile(Storage& storage, const std::filesystem::path& file);
};

}  // namespace tiravel::server
