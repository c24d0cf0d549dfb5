#pragma once

#include <filesystem>
#include <map>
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

// The secrets of one server inside another store: every account name is prefixed with the server's
// address, so the guest id or password kept for one server is never sent to another.
class ServerCredentialStore : public ICredentialStore {
  public:
    ServerCredentialStore(ICredentialStore& inner, std::string server)
        : inner_(inner), prefix_(std::move(server) + "|") {}

    bool Store(std::string_view account, std::string_view secret) override {
        return inner_.Store(prefix_ + std::string(account), secret);
    }
    std::optional<std::string> Load(std::string_view account) override {
        return inner_.Load(prefix_ + std::string(account));
    }
    void Erase(std::string_view account) override { inner_.Erase(prefix_ + std::string(account)); }

  private:
    ICredentialStore& inner_;
    std::string prefix_;
};

// Secrets in memory only (tests, and a headless run that must leave nothing behind).
class MemoryCredentialStore : public ICredentialStore {
  public:
    bool Store(std::string_view account, std::string_view secret) override {
        secrets_[std::string(account)] = std::string(secret);
        return true;
    }
    std::optional<std::string> Load(std::string_view account) override {
        const auto found = secrets_.find(std::string(account));
        return found == secrets_.end() ? std::nullopt : std::optional(found->second);
    }
    void Erase(std::string_view account) override { secrets_.erase(std::string(account)); }

  private:
    std::map<std::string, std::string> secrets_;
};

// The keyring when one answers; otherwise the file in `profileFolder`, with a warning in the log.
std::unique_ptr<ICredentialStore> OpenCredentialStore(const std::string& profile,
                                                      const std::filesystem::path& profileFolder);

}  // namespace tiravel
