#pragma once

#include <filesystem>
#include <optional>

#include "server/ServerConfig.h"
#include "server/standins/SigningKey.h"

namespace tiravel::server {

// The signing keys of the store and advert-network stand-ins. A stand-in served here makes its key at
// the first start (in the data folder, or the file its setting names); a server that does not serve it
// reads the key only from a file the operator names, to check what a stand-in elsewhere signed.
struct StandInKeys {
    std::optional<SigningKey> store;
    std::optional<SigningKey> adverts;

    static StandInKeys Load(const ServerConfig& config);

    static constexpr const char* kStoreKeyFileName = "store-signing-key";
    static constexpr const char* kAdvertsKeyFileName = "adverts-signing-key";
};

}  // namespace tiravel::server
