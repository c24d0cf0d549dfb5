/*
 * Keeps secrets per account either in the desktop keyring or in one JSON file, and picks between
 * them when the store is opened. The keyring store finds items by profile and account, and copies
 * results out of libsecret's memory. The file store holds no secrets between calls: each call
 * reads the whole file, and a change writes it back whole. Failures are logged here, so callers
 * see at most false or an empty result.
 */
#include "platform/CredentialStore.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "platform/AtomicFile.h"
#include "platform/Log.h"

namespace tiravel {
namespace {

const SecretSchema& TiravelSchema() {
    // Built once on first use and kept for the whole run, since libsecret gets a pointer to it.
    // The zeroed attributes after the second end the list.
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = "org.quorvane.tiravel.Credential";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {"profile", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return schema;
}

// Takes ownership of the error; null means there is nothing to report, so callers pass it without
// checking.
void LogAndFree(GError* error, const char* what) {
    if (error != nullptr) {
        Log::Warn("Keyring {} failed: {}", what, error->message);
        g_error_free(error);
    }
}

}  // namespace

KeyringCredentialStore::KeyringCredentialStore(std::string profile) : profile_(std::move(profile)) {}

bool KeyringCredentialStore::IsAvailable() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (error != nullptr) {
        g_error_free(error);
    }
    if (service == nullptr) {
        return false;
    }
    g_object_unref(service);
    return true;
}

bool KeyringCredentialStore::Store(std::string_view account, std::string_view secret) {
    GError* error = nullptr;
    // The C calls need null-terminated strings, which a string_view does not promise.
    const std::string accountText(account);
    const std::string secretText(secret);
    const gboolean stored = secret_password_store_sync(
        &TiravelSchema(), SECRET_COLLECTION_DEFAULT, "Tiravel account", secretText.c_str(), nullptr, &error,
        "profile", profile_.c_str(), "account", accountText.c_str(), nullptr);
    LogAndFree(error, "store");
    return stored != FALSE;
}

std::optional<std::string> KeyringCredentialStore::Load(std::string_view account) {
    GError* error = nullptr;
    const std::string accountText(account);
    gchar* secret = secret_password_lookup_sync(&TiravelSchema(), nullptr, &error, "profile",
                                                profile_.c_str(), "account", accountText.c_str(), nullptr);
    LogAndFree(error, "lookup");
    // Null stands for both no such item and a failed lookup; only the latter leaves a line in the
    // log.
    if (secret == nullptr) {
        return std::nullopt;
    }
    std::string result(secret);
    secret_password_free(secret);
    return result;
}

void KeyringCredentialStore::Erase(std::string_view account) {
    GError* error = nullptr;
    const std::string accountText(account);
    secret_password_clear_sync(&TiravelSchema(), nullptr, &error, "profile", profile_.c_str(), "account",
                               accountText.c_str(), nullptr);
    LogAndFree(error, "clear");
}

FileCredentialStore::FileCredentialStore(std::filesystem::path file) : file_(std::move(file)) {}

namespace {

nlohmann::json ReadSecrets(const std::filesystem::path& file) {
    const auto contents = ReadWholeFile(file);
    if (!contents) {
        return nlohmann::json::object();
    }
    // With exceptions off, bad JSON gives a discarded value, which is not an object either; so the
    // one test below also catches valid JSON such as a list.
    auto parsed = nlohmann::json::parse(*contents, nullptr, false);
    if (!parsed.is_object()) {
        Log::Error("Credential file {} is corrupt; its secrets are ignored", file.string());
        return nlohmann::json::object();
    }
    return parsed;
}

bool WriteSecrets(const std::filesystem::path& file, const nlohmann::json& secrets) {
    // A returned text means failure, so the branch is the error path.
    if (const auto error = WriteFileAtomically(file, secrets.dump(), S_IRUSR | S_IWUSR)) {
        Log::Error("Credentials could not be saved: {}", *error);
        return false;
    }
    return true;
}

}  // namespace

bool FileCredentialStore::Store(std::string_view account, std::string_view secret) {
    auto secrets = ReadSecrets(file_);
    secrets[std::string(account)] = std::string(secret);
    return WriteSecrets(file_, secrets);
}

std::optional<std::string> FileCredentialStore::Load(std::string_view account) {
    const auto secrets = ReadSecrets(file_);
    const auto found = secrets.find(std::string(account));
    // A value that is not a string counts as missing, because get would throw on it.
    if (found == secrets.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

void FileCredentialStore::Erase(std::string_view account) {
    auto secrets = ReadSecrets(file_);
    // Nothing is written when the account was not there, so erasing from a missing file does not
    // create one.
    if (secrets.erase(std::string(account)) > 0) {
        WriteSecrets(file_, secrets);
    }
}

std::unique_ptr<ICredentialStore> OpenCredentialStore(const std::string& profile,
                                                      const std::filesystem::path& profileFolder) {
    // The choice holds for the life of the returned store; nothing is copied from one kind to the
    // other.
    if (KeyringCredentialStore::IsAvailable()) {
        return std::make_unique<KeyringCredentialStore>(profile);
    }
    const auto file = profileFolder / "credentials.json";
    Log::Warn("No desktop keyring answers; secrets are kept in {}, readable only by this user",
              file.string());
    return std::make_unique<FileCredentialStore>(file);
}

}  // namespace tiravel
