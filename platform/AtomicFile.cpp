/*
 * Replaces a file in one step, so that readers find the old contents or the new and not a mix, and
 * moves aside files that do not parse. New contents go to a temporary file, which is synced and
 * then renamed over the target. WriteFileAtomically returns an error text, so its empty result
 * means success, while for the other two functions an empty result means failure.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/Log.h"

namespace tiravel {
namespace {

// Reads errno, so call it before anything else can change that value.
std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool WriteAll(int fd, const std::string& contents) {
    std::size_t written = 0;
    while (written < contents.size()) {
        // A write may take fewer bytes than asked, so each pass continues after those already
        // written. An interrupted call is simply repeated.
        const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// The rename is a change to the folder, so the folder needs its own sync for the new name to
// survive a power loss. A failure to open it is ignored.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::filesystem::path FreeCorruptName(const std::filesystem::path& file) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char date[32] = {};
    std::strftime(date, sizeof date, "%Y%m%dT%H%M%SZ", &utc);
    const std::string stem = file.string() + ".corrupt-" + date;
    std::filesystem::path candidate = stem;
    // The date has a resolution of one second. If that name is taken, "-2" is tried, then "-3" and
    // so on.
    for (int n = 2; std::filesystem::exists(candidate); ++n) {
        candidate = stem + "-" + std::to_string(n);
    }
    return candidate;
}

}  // namespace

std::optional<std::filesystem::path> KeepCorruptCopy(const std::filesystem::path& file, std::string_view what,
                                                     std::string_view reason) {
    const std::filesystem::path copy = FreeCorruptName(file);
    std::error_code ec;
    std::filesystem::rename(file, copy, ec);
    if (ec) {
        Log::Error("The {} {} does not parse ({}) and could not be kept aside: {}", what, file.string(),
                   reason, ec.message());
        return std::nullopt;
    }
    Log::Warn("The {} {} does not parse ({}); kept as {}", what, file.string(), reason, copy.string());
    return copy;
}

std::optional<std::string> WriteFileAtomically(const std::filesystem::path& file, const std::string& contents,
                                               mode_t mode) {
    std::error_code ec;
    const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        return "cannot create " + folder.string() + ": " + ec.message();
    }
    // The temporary file sits beside the target because rename cannot cross file systems. mkstemp
    // overwrites the six X characters in this string.
    std::string temporary = file.string() + ".tmpXXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return SystemError("cannot create a temporary file for " + file.string());
    }
    // mkstemp creates a private file, so the requested mode is set explicitly. Syncing before the
    // rename keeps a crash from leaving the final name on incomplete data.
    const bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, contents) && ::fsync(fd) == 0;
    // The message is built before close, which may change errno.
    const std::string failure = ok ? "" : SystemError("cannot write " + temporary);
    ::close(fd);
    if (!ok || ::rename(temporary.c_str(), file.c_str()) != 0) {
        const std::string error = ok ? SystemError("cannot replace " + file.string()) : failure;
        ::unlink(temporary.c_str());
        return error;
    }
    SyncFolder(folder);
    return std::nullopt;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // An empty file passes this test and gives an empty string, which callers can tell apart from
    // a failed read.
    if (in.bad()) {
        return std::nullopt;
    }
    return buffer.str();
}

}  // namespace tiravel
