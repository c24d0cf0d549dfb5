/*
 * Checks that settings survive on disk, by writing through one SettingsStore and reading the same
 * file through a new one. A store reads its file when it is constructed and writes unsaved changes
 * when it is destroyed, so the tests control the moment of both through scopes and temporaries.
 * The fixture gives each test an empty folder of its own, where the copies of corrupt files can be
 * counted too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/SettingsStore.h"

namespace tiravel {
namespace {

namespace fs = std::filesystem;

struct SettingsFile : ::testing::Test {
    // Named after the running test, so that tests run in parallel processes do not share a file.
    fs::path folder =
        fs::temp_directory_path() /
        ("tiravel-settings-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::path file = folder / "settings.json";

    void SetUp() override {
        // An interrupted run never reaches TearDown, so leftovers are cleared here too. Removing a
        // folder that does not exist is not an error.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
};

TEST_F(SettingsFile, ValuesSurviveARestartOfTheProgram) {
    {
        SettingsStore settings(file);
        settings.SetInt("EnableVibrations", 0);
        settings.SetString("Language", "pt");
        // The semicolon, space and quotes must come back unchanged, so the value has to be escaped
        // in the file.
        settings.SetString("GuestId", "semi;colon \"quoted\"");
        ASSERT_TRUE(settings.Save());
    }
    SettingsStore reopened(file);
    EXPECT_EQ(reopened.GetInt("EnableVibrations", 1), 0);
    EXPECT_EQ(reopened.GetString("Language"), "pt");
    EXPECT_EQ(reopened.GetString("GuestId"), "semi;colon \"quoted\"");
    EXPECT_EQ((fs::status(file).permissions() & fs::perms::others_read), fs::perms::none);
}

// The temporary store is destroyed at the end of its statement, and that alone must write the
// value, as Save is not called.
TEST_F(SettingsFile, UnsavedChangesAreWrittenWhenTheStoreCloses) {
    { SettingsStore(file).SetInt("GamesPlayed", 3); }
    EXPECT_EQ(SettingsStore(file).GetInt("GamesPlayed"), 3);
}

TEST_F(SettingsFile, DefaultsHasKeyDeleteAndDeleteAll) {
    SettingsStore settings(file);
    EXPECT_EQ(settings.GetInt("Missing", 7), 7);
    EXPECT_EQ(settings.GetString("Missing", "x"), "x");
    settings.SetInt("A", 1);
    settings.SetString("B", "b");
    EXPECT_TRUE(settings.HasKey("A"));
    EXPECT_EQ(settings.GetString("A", "none"), "none") << "an integer is not read as a string";
    settings.DeleteKey("A");
    EXPECT_FALSE(settings.HasKey("A"));
    settings.DeleteAll();
    // Saved explicitly because the store is still open when the next line reads the file through a
    // second one.
    settings.Save();
    EXPECT_FALSE(SettingsStore(file).HasKey("B"));
}

// The copies a corrupt file left beside itself, with what each holds.
std::vector<std::string> CorruptCopiesIn(const fs::path& folder, const std::string& name) {
    std::vector<std::string> copies;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(name + ".corrupt-")) {
            std::ifstream in(entry.path());
            copies.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    // A directory is listed in no particular order, so the contents are sorted to make them
    // comparable.
    std::sort(copies.begin(), copies.end());
    return copies;
}

TEST_F(SettingsFile, ACorruptFileIsKeptBesideTheFreshOneAndTheLogSaysWhere) {
    // Three ways to be corrupt: JSON cut off in the middle, text that is not JSON, and valid JSON
    // with an array where an object belongs.
    std::vector<std::string> broken = {"{\"version\":1,\"values\":{\"A\":", "\x01\x02 not json", "[1,2,3]"};
    for (const std::string& contents : broken) {
        // The temporary stream replaces the good file of the previous round and is closed at the
        // end of the statement, before the store reads it.
        std::ofstream(file) << contents;
        LogCapture log;
        SettingsStore settings(file);
        EXPECT_FALSE(settings.HasKey("A"));
        // Only the start of the copy's name is matched, as its ending differs from copy to copy.
        EXPECT_EQ(log.Count("kept as " + folder.string() + "/settings.json.corrupt-"), 1u) << contents;
        settings.SetInt("A", 2);
        ASSERT_TRUE(settings.Save());
        EXPECT_EQ(SettingsStore(file).GetInt("A"), 2) << "a corrupt file is replaced by a good one";
    }
    std::sort(broken.begin(), broken.end());
    EXPECT_EQ(CorruptCopiesIn(folder, "settings.json"), broken)
        << "every broken file is kept, even several within one second";
    // A missing file is simply an empty store. The value 2 saved in the last round went with the
    // file.
    fs::remove(file);
    EXPECT_FALSE(SettingsStore(file).HasKey("A"));
}

}  // namespace
}  // namespace tiravel
