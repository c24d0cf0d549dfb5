/*
 * Parses the game's language files once into a shared list and puts the texts of one of them on
 * labels and placeholders. Two indices are kept: current_ belongs to one Language object, while
 * the static chosen_ serves Tr and the other static lookups, which need no object. CurrentLanguage
 * moves both and stores the index; UseStoredChoice sets chosen_ alone.
 */
#include "menus/Language.h"

#include "core/StaticStrings.h"
#include "menus/LocaleFiles.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace tiravel {
namespace {

// Cutting '\r' lets files with Windows line ends parse alike. The result is a view into the given
// text and lives no longer than it.
std::string_view Trimmed(std::string_view text) {
    const auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) {
        return {};
    }
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

// Gives a pointer into the passed locale, or null for a key that has no member and lives in texts
// alone. A new member needs a row here to be filled.
std::string* NamedField(Locale& locale, std::string_view key) {
    const std::pair<std::string_view, std::string Locale::*> fields[] = {
        {"lang", &Locale::lang},
        {"vsComputer", &Locale::vsComputer},
        {"localMultiplayer", &Locale::localMultiplayer},
        {"playOnline", &Locale::playOnline},
        {"playWithFriend", &Locale::playWithFriend},
        {"gameAudioVolume", &Locale::gameAudioVolume},
        {"languageText", &Locale::languageText},
        {"termsText", &Locale::termsText},
        {"privacyText", &Locale::privacyText},
        {"versionText", &Locale::versionText},
        {"deviceidText", &Locale::deviceidText},
    };
    for (const auto& [name, field] : fields) {
        if (name == key) {
            return &(locale.*field);
        }
    }
    return nullptr;
}

}  // namespace

// One line without the separator rejects the whole file. Lines are trimmed before the search, so a
// key with nothing after " = " counts as such a line. When a key appears twice, the later text
// wins.
std::optional<Locale> Locale::Parse(std::string_view file) {
    Locale locale;
    while (!file.empty()) {
        const auto end = file.find('\n');
        const std::string_view line = Trimmed(file.substr(0, end));
        file = end == std::string_view::npos ? std::string_view{} : file.substr(end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // The first separator splits the line: "a = b = c" gives the key "a" and the text "b = c".
        const auto equals = line.find(" = ");
        if (equals == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string key(Trimmed(line.substr(0, equals)));
        const std::string text(Trimmed(line.substr(equals + 3)));
        if (std::string* field = NamedField(locale, key)) {
            *field = text;
        }
        locale.texts[key] = text;
    }
    if (locale.lang.empty()) {
        return std::nullopt;
    }
    return locale;
}

std::string Locale::Get(std::string_view key) const {
    const auto found = texts.find(key);
    return found != texts.end() ? found->second : std::string(key);
}

// Built at the first call and unchanged afterwards, so pointers into it stay valid. A file that
// does not parse is logged and left out, so an index counts parsed locales, not files.
const std::vector<Locale>& BuiltInLocales() {
    static const std::vector<Locale> locales = [] {
        std::vector<Locale> parsed;
        for (const std::string_view file : locales::kFiles) {
            if (auto locale = Locale::Parse(file)) {
                parsed.push_back(std::move(*locale));
            } else {
                Log::Error("A language file of the game does not parse");
            }
        }
        return parsed;
    }();
    return locales;
}

// chosen_ is static and outlives the scene. Without the reset, a menu opened after the settings
// were wiped would keep the former player's language.
void Language::Awake() {
    chosen_ = 0;
    if (engine().settings().HasKey(SettingsKeys::Language)) {
        CurrentLanguage(engine().settings().GetInt(SettingsKeys::Language));
    }
}

// Fills the label at once and remembers it, so it may be registered before or after a language is
// picked. The range check covers an empty locale list.
void Language::Register(std::string key, Text& label, std::string suffix) {
    if (current_ >= 0 && static_cast<std::size_t>(current_) < locale.size()) {
        label.text = locale[static_cast<std::size_t>(current_)].Get(key) + suffix;
    }
    registered_.push_back({std::move(key), &label, std::move(suffix)});
}

void Language::RegisterPlaceholder(std::string key, InputField& field) {
    if (current_ >= 0 && static_cast<std::size_t>(current_) < locale.size()) {
        field.placeholder = locale[static_cast<std::size_t>(current_)].Get(key);
    }
    placeholders_.emplace_back(std::move(key), &field);
}

// The index is checked before any label changes. Awake also comes through here with the stored
// index, which is then simply written back.
bool Language::CurrentLanguage(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= locale.size()) {
        Log::Warn("No language at index {}; the texts stay as they are", index);
        return false;
    }
    const Locale& chosen = locale[static_cast<std::size_t>(index)];
    Show(vsComputer, chosen.vsComputer);
    Show(localMultiplayer, chosen.localMultiplayer);
    Show(playOnline, chosen.playOnline);
    Show(playWithFriend, chosen.playWithFriend);
    Show(gameAudioVolume, chosen.gameAudioVolume);
    Show(languageText, chosen.languageText);
    Show(terms, chosen.termsText);
    Show(privacy, chosen.privacyText);
    Show(version, chosen.versionText);
    Show(deviceid, chosen.deviceidText);
    for (const Registered& registered : registered_) {
        Show(registered.label, chosen.Get(registered.key) + registered.suffix);
    }
    for (const auto& [key, field] : placeholders_) {
        if (InputField* shown = field.Get()) {
            shown->placeholder = chosen.Get(key);
        }
    }
    current_ = index;
    chosen_ = index;
    engine().settings().SetInt(SettingsKeys::Language, index);
    engine().settings().Save();
    return true;
}

// Looks in the built-in list, as there may be no Language object. A negative chosen_ becomes a
// huge unsigned number, so it falls back to the first locale like any index past the end.
const Locale* Language::Chosen() {
    const auto& locales = BuiltInLocales();
    if (locales.empty()) {
        return nullptr;
    }
    const auto index =
        static_cast<std::size_t>(chosen_) < locales.size() ? static_cast<std::size_t>(chosen_) : 0;
    return &locales[index];
}

std::string Language::Tr(std::string_view key) {
    const Locale* chosen = Chosen();
    return chosen ? chosen->Get(key) : std::string(key);
}

// Replaces the first occurrence only: "Win {coins}" with name "coins" and value "50" becomes "Win
// 50". A text without the placeholder comes back unchanged.
std::string Language::TrWith(std::string_view key, std::string_view name, std::string_view value) {
    std::string text = Tr(key);
    const std::string placeholder = "{" + std::string(name) + "}";
    if (const auto at = text.find(placeholder); at != std::string::npos) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}

// Tr returns the key itself for a missing text, so its result alone cannot answer this.
bool Language::HasText(std::string_view key) {
    const Locale* chosen = Chosen();
    return chosen != nullptr && chosen->texts.find(key) != chosen->texts.end();
}

// Touches no label and stores nothing. A number outside the list counts as 0: with two locales, a
// stored 5 selects the first.
void Language::UseStoredChoice(const SettingsStore& settings) {
    const int stored = settings.GetInt(SettingsKeys::Language, 0);
    chosen_ = stored >= 0 && static_cast<std::size_t>(stored) < BuiltInLocales().size() ? stored : 0;
}

// A member the language file does not name stays empty, and the label then keeps the text it had.
void Language::Show(const Handle<Text>& label, const std::string& text) {
    if (Text* shown = label.Get(); shown != nullptr && !text.empty()) {
        shown->text = text;
    }
}

}  // namespace tiravel
