/*
 * Keeps settings in a map and mirrors the whole map to a JSON file. The constructor that takes a
 * path loads it, the setters and deleters change memory and raise dirty_, and Save writes
 * everything and lowers it again. The destructor saves only when dirty_ is still up and there is a
 * file.
 */
#include "platform/SettingsStore.h"

#include <nlohmann/json.hpp>

#include "platform/AtomicFile.h"
#include "platform/Log.h"

namespace tiravel {

// File format: {"version":1,"values":{"key":123,"other":"text"}}.
namespace {
constexpr int kFormatVersion = 1;
}

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) {
    Load();
}

SettingsStore::~SettingsStore() {
    if (dirty_ && file_) {
        Save();
    }
}

void SettingsStore::Load() {
    // Called only from the constructor that sets file_, so the optional holds a path here.
    const auto contents = ReadWholeFile(*file_);
    if (!contents) {
        Log::Info("Settings file {} not found; starting with empty settings", file_->string());
        return;
    }
    try {
        const auto document = nlohmann::json::parse(*contents);
        for (const auto& [key, value] : document.at("values").items()) {
            if (value.is_number_integer()) {
                values_[key] = value.get<int>();
            } else if (value.is_string()) {
                values_[key] = value.get<std::string>();
            } else {
                // Caught below, so a single value of another kind, such as true or 1.5, discards
                // all the settings read from the file.
                throw std::runtime_error("value of " + key + " is neither an integer nor a string");
            }
        }
    } catch (const std::exception& error) {
        // Drops the keys read before the fault, so the store is never half filled. dirty_ stays
        // false, so the destructor leaves the corrupt file as it is unless a setting changes.
        values_.clear();
        Log::Error("Settings file {} is corrupt ({}); starting with empty settings", file_->string(),
                   error.what());
    }
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    const auto found = values_.find(key);
    if (found == values_.end()) {
        return defaultValue;
    }
    // A value of the other kind counts as missing: for a stored string "7" this returns the
    // default, with no conversion.
    const int* value = std::get_if<int>(&found->second);
    return value ? *value : defaultValue;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto found = values_.find(key);
    if (found == values_.end()) {
        return std::string(defaultValue);
    }
    const std::string* value = std::get_if<std::string>(&found->second);
    return value ? *value : std::string(defaultValue);
}

void SettingsStore::SetInt(std::string_view key, int value) {
    values_.insert_or_assign(std::string(key), value);
    dirty_ = true;
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), std::string(value));
    dirty_ = true;
}

bool SettingsStore::HasKey(std::string_view key) const {
    return values_.contains(key);
}

void SettingsStore::DeleteKey(std::string_view key) {
    // Deleting an absent key leaves dirty_ alone and so causes no write.
    if (const auto found = values_.find(key); found != values_.end()) {
        values_.erase(found);
        dirty_ = true;
    }
}

void SettingsStore::DeleteAll() {
    values_.clear();
    dirty_ = true;
}

bool SettingsStore::Save() {
    if (!file_) {
        dirty_ = false;
        return true;
    }
    // Made an object explicitly, since a default json value is null and an empty store would be
    // written as null instead of {}.
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        // Assigns the value in its held type, so integers stay JSON numbers and Load reads them
        // back as integers.
        std::visit([&values, &name = key](const auto& v) { values[name] = v; }, value);
    }
    const nlohmann::json document{{"version", kFormatVersion}, {"values", values}};
    if (const auto error = WriteFileAtomically(*file_, document.dump(2) + "\n", 0600)) {
        Log::Error("Settings could not be saved: {}", *error);
        // dirty_ stays as it was, so changes still pending are tried again by the destructor.
        return false;
    }
    dirty_ = false;
    return true;
}

}  // namespace tiravel
