/*
 * Keeps two sign-in secrets through one shared pair, Load and Keep, which differ per secret only
 * in the keys passed in. Load asks the protected store first and falls back to the old settings
 * entry, while Keep writes to the protected store alone. NewGuid stores nothing: its caller must
 * hand the id to KeepGuestId.
 */
#include "online/DeviceCredentials.h"

#include <random>

#include "core/StaticStrings.h"
#include "online/BackendManager.h"
#include "platform/CredentialStore.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"

namespace tiravel {

std::optional<std::string> DeviceCredentials::GuestId() {
    return Load(BackendManager::kGuestIdSecret, SettingsKeys::UniqueIdentifier);
}

void DeviceCredentials::KeepGuestId(const std::string& id) {
    Keep(BackendManager::kGuestIdSecret, id);
}

std::optional<std::string> DeviceCredentials::EmailPassword() {
    return Load(BackendManager::kEmailPasswordSecret, BackendManager::kLegacyPasswordKey);
}

void DeviceCredentials::KeepEmailPassword(const std::string& password) {
    Keep(BackendManager::kEmailPasswordSecret, password);
}

std::optional<std::string> DeviceCredentials::Load(std::string_view secret,
                                                   std::string_view legacySettingsKey) {
    // Without a protected store the settings are not consulted either, so an old entry stays where
    // it is.
    if (store_ == nullptr) {
        Log::Error("No protected credential store: sign-in secrets cannot be kept");
        return std::nullopt;
    }
    if (auto stored = store_->Load(secret)) {
        return stored;
    }
    if (!settings_.HasKey(legacySettingsKey)) {
        return std::nullopt;
    }
    const std::string legacy = settings_.GetString(legacySettingsKey);
    if (legacy.empty()) {
        return std::nullopt;
    }
    // Moved, not copied: the plain store must not keep a secret once the protected one holds it.
    if (store_->Store(secret, legacy)) {
        // Reached only once the protected store has accepted the value. If it refuses, the old
        // entry stays and the next Load tries the move again, while the caller still gets the
        // secret.
        settings_.DeleteKey(legacySettingsKey);
        settings_.Save();
        Log::Info("A sign-in secret moved from the settings into the protected store");
    }
    return legacy;
}

// Failure is only logged; the caller is not told that the secret will be missing next time.
void DeviceCredentials::Keep(std::string_view secret, const std::string& value) {
    if (store_ == nullptr || !store_->Store(secret, value)) {
        Log::Error("A sign-in secret could not be kept in the protected store");
    }
}

std::string DeviceCredentials::NewGuid() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device entropy;
    std::uniform_int_distribution<int> nibble(0, 15);
    std::string guid;
    for (int i = 0; i < 32; ++i) {
        // i counts digits, not characters: 32 digits and 4 hyphens make 36. At i == 16 the digit
        // is 8 to b, for example a nibble of 7 gives 8 + 3 = 11, which is b.
        if (i == 8 || i == 12 || i == 16 || i == 20) {
            guid += '-';
        }
        // Version 4 (random) in the 13th digit, the variant in the 17th.
        guid += i == 12 ? '4' : i == 16 ? kHex[8 + nibble(entropy) % 4] : kHex[nibble(entropy)];
    }
    return guid;
}

}  // namespace tiravel
