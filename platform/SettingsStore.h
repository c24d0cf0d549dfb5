#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tiravel {

// The persistent key-value settings of one profile: integers and strings, each read with a default.
// Changes live in memory until Save, which replaces the file atomically (temporary file, fsync, rename);
// a store with a file also saves pending changes when it is destroyed. A missing or corrupt file reads as
// an empty store and is reported in the log.
class SettingsStore {
  public:
    // A store kept only in memory (tests).
    SettingsStore() = default;
    explicit SettingsStore(std::filesystem::path file);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    void SetInt(std::string_view key, int value);
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();
    // Writes the store to its file; false (and a log line) when the file cannot be written.
    bool Save();

    const std::optional<std::filesystem::path>& file() const { return file_; }

  private:
    void Load();

    std::optional<std::filesystem::path> file_;
    // A key holds one value, an integer or a string; setting it with the other kind replaces it.
    std::map<std::string, std::variant<int, std::string>, std::less<>> values_;
    bool dirty_ = false;
};

}  // namespace tiravel
