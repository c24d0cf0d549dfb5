#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tiravel {

// Protected storage for secrets (the e-mail account's password). Never the plain settings store.
class ICredentialStore {
  public:
    virtual ~ICredentialStore() = default;
    virtual bool Store(std::string_view account, std::string_view secret) = 0;
    virtual std::optional<std::string> Load(std::string_view account) = 0;
    virtual void Erase(std::string_view account) = 0;
};

// The desktop keyring through libsecret (Secret Service), items labelled with the profile.
class KeyringCredentialStore : public ICredentialStore {
  public:
    explicit KeyringCredentialStore(std::string profile);
    // True when a Secret Service answers on this session's bus.
    static bool IsAvailable();

    bool Store(std::string_view account, std::string_view secret) override;
    std::optional<std::string> Load(std::string_view account) override;
    void Erase(std::string_view account) override;

  private:
    std::string profile_;
};

// Fallback without a keyring: one file readable and writable only by its user (mode 0600).
class FileCredentialStore : public ICredentialStore {
  public:
    explicit FileCredentialStore(std::filesystem::path file);

    bool Store(std::string_view account, std::string_view secret) override;
    std::optional<std::string> Load(std::string_view account) override;
    void Erase(std::string_view account) override;

  private:
    std::filesystem::path file_;
};

// The keyring when one answers; otherwise the file in `profileFolder`, with a warning in the log.
std::unique_ptr<ICredentialStore> OpenCredentialStore(const std::string& profile,
                                                      const std::filesystem::path& profileFolder);

}  // namespace tiravel
