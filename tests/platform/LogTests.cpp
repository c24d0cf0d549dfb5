/*
 * Checks the logger on real files: what it writes is open to the owner alone, and it gives way
 * when another process holds the log file. Log is configured for the whole process, so the fixture
 * points it at a scratch folder and afterwards restores both the logger and the file mask.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/Log.h"

namespace tiravel {
namespace {

namespace fs = std::filesystem;

// A log file in a folder of its own; the logger goes back to the terminal only afterwards.
class LogFile : public ::testing::Test {
  protected:
    LogFile() {
        fs::create_directories(folder);
        // With a stricter mask, such as 077, files would come out private by themselves and the
        // permission checks would prove nothing.
        previousMask = ::umask(022);  // what most desktops give: new files readable by everyone
    }
    ~LogFile() override {
        // Comes before the folder is removed, so the logger has let go of its file by then.
        Log::Configure({});
        ::umask(previousMask);
        fs::remove_all(folder);
    }

    static fs::perms Permissions(const fs::path& file) {
        return fs::status(file).permissions() & fs::perms::mask;
    }

    fs::path folder =
        fs::temp_directory_path() /
        ("tiravel-log-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    // Has to stay declared after folder, because its initializer reads it.
    fs::path file = folder / "default.log";
    mode_t previousMask;
};

TEST_F(LogFile, EveryFileIncludingTheRotatedOnesIsTheUsersAlone) {
    Log::Outputs outputs;
    outputs.file = file;
    // A hundred lines of at least 50 bytes make 5000 or more, so a limit of 2048 forces two
    // rotations and both numbered files exist.
    outputs.fileBytes = 2048;
    ASSERT_EQ(Log::Configure(outputs), std::nullopt);
    for (int line = 0; line < 100; ++line) {
        Log::Info("A line long enough to fill the small file soon: {}", line);
    }
    Log::Logger().flush();
    ASSERT_TRUE(fs::exists(folder / "default.1.log")) << "the file was rotated";
    for (const fs::path& written : {file, folder / "default.1.log", folder / "default.2.log"}) {
        EXPECT_EQ(Permissions(written), fs::perms::owner_read | fs::perms::owner_write) << written;
    }
}

TEST_F(LogFile, WhileAnotherProcessWritesTheFileThisOneWritesItsOwn) {
    // Another process's claim: a lock on the file's lock file through a descriptor of its own.
    const int other = ::open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    // A flock lock belongs to the open file description, so a second open conflicts with it even
    // within one process.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    Log::Outputs outputs;
    outputs.file = file;
    ASSERT_EQ(Log::Configure(outputs), std::nullopt);
    const fs::path own = folder / ("default-" + std::to_string(::getpid()) + ".log");
    EXPECT_EQ(Log::File(), own);
    Log::Warn("written beside the other process's file");
    EXPECT_TRUE(fs::exists(own));
    EXPECT_EQ(Permissions(own), fs::perms::owner_read | fs::perms::owner_write);
    ::close(other);

    // Closing the descriptor released the lock, so the same outputs now lead to the plain name.
    ASSERT_EQ(Log::Configure(outputs), std::nullopt);
    EXPECT_EQ(Log::File(), file) << "free again, the file is this process's";
}

}  // namespace
}  // namespace tiravel
