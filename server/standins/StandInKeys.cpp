/*
 * Chooses where the store and advert keys come from, by one rule applied to each in turn.
 */
#include "server/standins/StandInKeys.h"

namespace tiravel::server {

namespace {

std::optional<SigningKey> KeyOf(bool served, const std::filesystem::path& setting,
                                const std::filesystem::path& dataDirectory, const char* fileName) {
    if (!setting.empty()) {
        return served ? SigningKey::LoadOrCreate(setting) : SigningKey::Load(setting);
    }
    if (served) {
        return SigningKey::LoadOrCreate(dataDirectory / fileName);
    }
    // Neither served nor named: there is no key, and callers must handle the empty optional.
    return std::nullopt;
}

}  // namespace

StandInKeys StandInKeys::Load(const ServerConfig& config) {
    return {KeyOf(config.storeStandIn, config.storeKeyFile, config.dataDirectory, kStoreKeyFileName),
            KeyOf(config.advertsStandIn, config.advertsKeyFile, config.dataDirectory, kAdvertsKeyFileName)};
}

}  // namespace tiravel::server
