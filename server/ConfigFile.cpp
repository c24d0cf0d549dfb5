/*
 * Turns the top level of a TOML file into a flat list of typed settings in file order. Failures
 * leave as std::invalid_argument with the path and a line, so a caller gets the complete list or
 * nothing. Whether a key means anything is not checked here.
 */
#include "server/ConfigFile.h"

#include <toml++/toml.h>

#include <algorithm>
#include <stdexcept>

namespace tiravel::server {

std::vector<ConfigSetting> ReadConfigFile(const std::filesystem::path& path) {
    toml::table table;
    try {
        table = toml::parse_file(path.string());
    } catch (const toml::parse_error& error) {
        // toml++ reports a file it cannot open as a parse_error too, so unreadable and malformed
        // files both end here.
        throw std::invalid_argument(path.string() + ":" + std::to_string(error.source().begin.line) + ": " +
                                    std::string(error.description()));
    }
    std::vector<ConfigSetting> settings;
    for (const auto& [key, node] : table) {
        ConfigSetting setting{std::string(key.str()), {}, static_cast<int>(node.source().begin.line)};
        if (const auto* text = node.as_string()) {
            setting.value = text->get();
        } else if (const auto* number = node.as_integer()) {
            setting.value = number->get();
        } else if (const auto* flag = node.as_boolean()) {
            setting.value = flag->get();
        } else {
            throw std::invalid_argument(path.string() + ":" + std::to_string(setting.line) + ": \"" +
                                        setting.key + "\" must be a string, a whole number or true/false");
        }
        // A key given twice never gets this far: TOML forbids it and the parse fails.
        settings.push_back(std::move(setting));
    }
    // A toml++ table iterates by key; the file's order reads better in messages and keeps the first
    // mistake first.
    std::stable_sort(settings.begin(), settings.end(),
                     [](const ConfigSetting& a, const ConfigSetting& b) { return a.line < b.line; });
    return settings;
}

}  // namespace tiravel::server
