#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Log.h"
#include "platform/SettingsStore.h"

namespace tiravel {
namespace {

namespace fs = std::filesystem;

struct SettingsFile : ::testing::Test {
    fs::path folder =
        fs::temp_directory_path() /
        ("tiravel-settings-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::path file = folder / "settings.json";

    void SetUp() override {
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
        settings.SetString("GuestId", "semi;colon \"quoted\"");
        ASSERT_TRUE(settings.Save());
    }
    SettingsStore reopened(file);
    EXPECT_EQ(reopened.GetInt("EnableVibrations", 1), 0);
    EXPECT_EQ(reopened.GetString("Language"), "pt");
    EXPECT_EQ(reopened.GetString("GuestId"), "semi;colon \"quoted\"");
    EXPECT_EQ((fs::status(file).permissions() & fs::perms::others_read), fs::perms::none);
}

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
    settings.Save();
    EXPECT_FALSE(SettingsStore(file).HasKey("B"));
}

TEST_F(SettingsFile, ACorruptOrMissingFileReadsAsEmptyAndIsReported) {
    for (const std::string contents : {"{\"version\":1,\"values\":{\"A\":", "\x01\x02 not json", "[1,2,3]"}) {
        std::ofstream(file) << contents;
        LogCapture log;
        SettingsStore settings(file);
        EXPECT_FALSE(settings.HasKey("A"));
        EXPECT_FALSE(log.Lines().empty()) << "no log line for: " << contents;
        settings.SetInt("A", 2);
        ASSERT_TRUE(settings.Save());
        EXPECT_EQ(SettingsStore(file).GetInt("A"), 2) << "a corrupt file is replaced by a good one";
    }
    fs::remove(file);
    EXPECT_FALSE(SettingsStore(file).HasKey("A"));
}

}  // namespace
}  // namespace tiravel
