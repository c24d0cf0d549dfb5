/*
 * Checks the built-in language tables and the lookup through them: the French table must hold each
 * English key, and the stored language number must decide in which language a text with a
 * filled-in value comes out.
 */
#include <gtest/gtest.h>

#include "menus/Language.h"
#include "platform/SettingsStore.h"

namespace tiravel {
namespace {

// Throws instead of returning a fallback, so a missing language ends the test at once rather than
// comparing the wrong table.
const Locale& Named(const std::string& name) {
    for (const Locale& locale : BuiltInLocales()) {
        if (locale.lang == name) {
            return locale;
        }
    }
    throw std::runtime_error("no language " + name);
}

// A text the French file lacks shows in English on a French screen.
TEST(Languages, FrenchHasATextForEveryKeyOfEnglish) {
    const Locale& english = Named("English");
    const Locale& french = Named("Français");
    for (const auto& [key, text] : english.texts) {
        EXPECT_TRUE(french.texts.contains(key)) << key << " (\"" << text << "\") stays English in French";
    }
}

TEST(Languages, AStoredChoiceAndAPlaceholderGiveTheChosenLanguagesText) {
    SettingsStore settings;
    // With 250 put in for "coins", 1 gives the French text and 0 the English one; 7 ends in the
    // same English text as 0.
    const struct {
        int stored;
        std::string invite;
    } cases[] = {{1, "Gagnez 250 pièces"}, {0, "Earn 250 coins"}, {7, "Earn 250 coins"}};
    for (const auto& c : cases) {
        settings.SetInt("lang", c.stored);
        Language::UseStoredChoice(settings);
        EXPECT_EQ(Language::TrWith("inviteEarn", "coins", "250"), c.invite) << c.stored;
    }
}

}  // namespace
}  // namespace tiravel
