#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/InputField.h"
#include "platform/Object.h"
#include "platform/SettingsStore.h"
#include "platform/Text.h"

namespace tiravel {

// The texts of one interface language, read from its data file ("key = text" lines, # for notes).
struct Locale {
    std::string lang;
    std::string vsComputer;
    std::string localMultiplayer;
    std::string playOnline;
    std::string playWithFriend;
    std::string gameAudioVolume;
    std::string languageText;
    std::string termsText;
    std::string privacyText;
    std::string versionText;
    std::string deviceidText;
    // Every text of the file by its key, the ones above included.
    std::map<std::string, std::string, std::less<>> texts;

    // Nothing when the file has no "lang" line or a line without " = ".
    static std::optional<Locale> Parse(std::string_view file);
    // The text of `key`, or the key itself when this language lacks it.
    std::string Get(std::string_view key) const;
};

// The languages the game ships, in the order of the language buttons: English first.
const std::vector<Locale>& BuiltInLocales();

// Switches the texts of the menu between the configured languages and remembers the choice ("lang").
// Besides the ten labels of its own it fills every label registered under a key of the language files.
class Language : public Behaviour {
  public:
    std::vector<Locale> locale = BuiltInLocales();
    Handle<Text> vsComputer;
    Handle<Text> localMultiplayer;
    Handle<Text> playOnline;
    Handle<Text> playWithFriend;
    Handle<Text> gameAudioVolume;
    Handle<Text> languageText;
    Handle<Text> terms;
    Handle<Text> privacy;
    Handle<Text> version;
    Handle<Text> deviceid;

    // A further label that shows the text of `key` in the chosen language, followed by `suffix`.
    void Register(std::string key, Text& label, std::string suffix = {});
    // A field whose placeholder is the text of `key` in the chosen language.
    void RegisterPlaceholder(std::string key, InputField& field);
    // Index of the locale whose texts are shown; false (nothing changed) when there is none at `index`.
    bool CurrentLanguage(int index);
    int currentIndex() const { return current_; }

    // The text of `key` in the language the player chose last (English before any choice).
    static std::string Tr(std::string_view key);
    // The same with "{name}" in it replaced by `value`.
    static std::string TrWith(std::string_view key, std::string_view name, std::string_view value);
    // Whether the chosen language has a text for `key`.
    static bool HasText(std::string_view key);
    // Takes the stored choice for screens built before the menu's own language object (the sign-in).
    static void UseStoredChoice(const SettingsStore& settings);

  protected:
    void Awake() override;

  private:
    static void Show(const Handle<Text>& label, const std::string& text);
    static const Locale* Chosen();

    struct Registered {
        std::string key;
        Handle<Text> label;
        std::string suffix;
    };
    std::vector<Registered> registered_;
    std::vector<std::pair<std::string, Handle<InputField>>> placeholders_;
    int current_ = 0;
    static inline int chosen_ = 0;
};

}  // namespace tiravel
