#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tiravel {

class ICredentialStore;
class SettingsStore;

// This device's sign-in secrets for the server it plays on: the guest id (the guest's only credential)
// and the e-mail account's password. They live in the protected credential store, never in the plain
// settings store, so clearing the settings or switching user never loses a guest account. A secret that
// an older installation left in the plain settings is moved over the first time it is read.
class DeviceCredentials {
  public:
    DeviceCredentials(ICredentialStore* store, SettingsStore& settings)
        : store_(store), settings_(settings) {}

    std::optional<std::string> GuestId();
    void KeepGuestId(const std::string& id);
    std::optional<std::string> EmailPassword();
    void KeepEmailPassword(const std::string& password);

    // A new guest id: a random GUID, 36 lower-case hexadecimal characters in groups 8-4-4-4-12.
    static std::string NewGuid();

  private:
    std::optional<std::string> Load(std::string_view secret, std::string_view legacySettingsKey);
    void Keep(std::string_view secret, const std::string& value);

    ICredentialStore* store_;
    SettingsStore& settings_;
};

}  // namespace tiravel
