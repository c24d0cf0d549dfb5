/*
 * Checks how the guest backend keeps its record in a file and how it answers through the
 * dispatcher. KeepRecordIn ties a backend to a file and tells whether a record was loaded from it;
 * later changes then reach that file. Answers wait in the queue until Drain runs them, and are
 * dropped if the backend goes first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/LocalGuestBackend.h"
#include "platform/Log.h"
#include "platform/MainThreadDispatcher.h"

namespace tiravel {
namespace {

namespace fs = std::filesystem;

struct GuestRecordFile : ::testing::Test {
    // One folder per test: ctest runs the tests of this file side by side.
    fs::path file = fs::path(::testing::TempDir()) /
                    ("tiravel-guest-record-" +
                     std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())) /
                    "guest-record.json";
    MainThreadDispatcher dispatcher;

    // Cleared beforehand as well: a run that was killed never reached TearDown, and its record
    // would be loaded here.
    void SetUp() override { fs::remove_all(file.parent_path()); }
    void TearDown() override { fs::remove_all(file.parent_path()); }
};

TEST_F(GuestRecordFile, TheRecordOutlivesTheProgram) {
    {
        // The inner scope destroys this backend, so the next one can know the coins only from the
        // file: 2000 at the reset, 1500 after the update.
        LocalGuestBackend first(dispatcher, "LocalPlayer");
        EXPECT_FALSE(first.KeepRecordIn(file)) << "no record yet";
        first.ResetRecord({{"Coins", "2000"}, {"GamesPlayed", "0"}});
        first.UpdateUserData({{"Coins", "1500"}, {"GamesPlayed", "1"}}, UserDataVisibility::Public, {}, {});
        dispatcher.Drain();
    }
    LocalGuestBackend next(dispatcher, "LocalPlayer");
    ASSERT_TRUE(next.KeepRecordIn(file));
    EXPECT_EQ(next.record().at("Coins").value, "1500");
    EXPECT_EQ(next.record().at("GamesPlayed").value, "1");
    // The bit for reading by others must be clear: mode 0600 passes, as 0600 & 0004 is 0, while
    // 0644 would leave 0004.
    EXPECT_EQ((fs::status(file).permissions() & fs::perms::others_read), fs::perms::none);
}

TEST_F(GuestRecordFile, ARecordThatDoesNotParseIsKeptAsideAndStartsOver) {
    fs::create_directories(file.parent_path());
    // Cut-off JSON, an array in place of an object, and a number where the record holds strings;
    // the last two are valid JSON but no record.
    for (const std::string broken : {"{\"Coins\":", "[1]", "{\"Coins\":1500}"}) {
        // The temporary stream closes at the end of the statement, so the text is written out
        // before the backend reads it.
        std::ofstream(file) << broken;
        LogCapture log;
        LocalGuestBackend backend(dispatcher, "LocalPlayer");
        EXPECT_FALSE(backend.KeepRecordIn(file)) << broken;
        EXPECT_TRUE(backend.record().empty()) << broken;
        EXPECT_FALSE(fs::exists(file)) << "moved aside before a fresh record is written";
        std::vector<fs::path> copies;
        for (const auto& entry : fs::directory_iterator(file.parent_path())) {
            copies.push_back(entry.path());
        }
        ASSERT_EQ(copies.size(), 1u) << broken;
        std::ifstream in(copies[0]);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), broken)
            << "nothing the player had is lost";
        EXPECT_TRUE(copies[0].filename().string().starts_with("guest-record.json.corrupt-"));
        EXPECT_EQ(log.Count("kept as " + copies[0].string()), 1u);
        // A copy left behind would make the next round find two files instead of one.
        fs::remove(copies[0]);
    }
}

TEST(LocalGuestBackend, AnswersStillQueuedWhenTheBackendIsDestroyedAreDropped) {
    MainThreadDispatcher dispatcher;
    int answered = 0;
    {
        LocalGuestBackend backend(dispatcher, "LocalPlayer");
        // The callbacks refer to a counter that outlives the backend, so a late answer would show
        // up as a count.
        backend.LoginWithCustomId("", "", true, [&](const LoginResult&) { ++answered; }, {});
        backend.GetUserData("LocalPlayer", [&](const UserDataMap&) { ++answered; }, {});
        backend.GetFriendsList(false, {}, [&](const BackendError&) { ++answered; });
    }
    EXPECT_TRUE(dispatcher.HasPending());
    // Drain returns how many answers ran: the dropped ones still sit in the queue, as HasPending
    // shows, but do not count.
    EXPECT_EQ(dispatcher.Drain(), 0u);
    EXPECT_EQ(answered, 0);
}

}  // namespace
}  // namespace tiravel
