/*
 * Writes each recovery mail as a file into the outbox directory. Send composes the text, writes it
 * under a temporary name, forces it to disk and then renames it, so a file with its final name is
 * complete.
 */
#include "server/RecoveryMailer.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <system_error>

#include "server/Secrets.h"

namespace tiravel::server {

namespace {

// Uses gmtime_r with a local buffer, since gmtime shares one between threads. The result must fit
// in 63 characters, which both formats used here do.
std::string FormatUtc(std::time_t time, const char* format) {
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[64];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

// Header lines end in CRLF, and the first empty line separates them from the body. The fixed +0000
// is right because FormatUtc gives UTC.
std::string Compose(const std::string& from, const std::string& to, const std::string& link, std::time_t now,
                    const std::string& messageId) {
    return "From: " + from + "\r\n" + "To: " + to + "\r\n" + "Subject: Reset your Tiravel password\r\n" +
           "Date: " + FormatUtc(now, "%a, %d %b %Y %H:%M:%S +0000") + "\r\n" + "Message-ID: <" + messageId +
           "@tiravel>\r\n" +
           "MIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n"
           "Content-Transfer-Encoding: 8bit\r\n"
           "\r\n"
           "Someone asked to reset the password of the Tiravel account of this address.\r\n"
           "To choose a new password, open this link within one hour:\r\n"
           "\r\n" +
           link + "\r\n" +
           "\r\n"
           "The link works once. If you did not ask for it, ignore this mail: your password stays as it "
           "is.\r\n";
}

// O_EXCL makes an existing file an error instead of overwriting it. The fsync comes before the
// caller's rename, so the final name does not appear ahead of the content.
void WriteDurably(const std::filesystem::path& path, const std::string& content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot create " + path.string());
    }
    std::size_t written = 0;
    // write may take fewer bytes than offered: if 600 of 1000 are taken, the next round offers the
    // remaining 400 from offset 600.
    while (written < content.size()) {
        const ssize_t count = ::write(fd, content.data() + written, content.size() - written);
        if (count < 0) {
            // Saved first, because close may change errno.
            const int error = errno;
            ::close(fd);
            throw std::system_error(error, std::generic_category(), "cannot write " + path.string());
        }
        written += static_cast<std::size_t>(count);
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) {
        throw std::system_error(errno, std::generic_category(), "cannot sync " + path.string());
    }
}

}  // namespace

RecoveryMailer::RecoveryMailer(std::filesystem::path outbox, std::string from)
    : outbox(std::move(outbox)), from(std::move(from)) {
    std::filesystem::create_directories(this->outbox);
}

std::filesystem::path RecoveryMailer::Send(const std::string& to, const std::string& resetLink) const {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    // 12 random bytes give 24 hex characters. They keep the names of mails from the same second
    // apart, and link the file to its Message-ID.
    const std::string messageId = Secrets::RandomHex(12);
    const std::string name = FormatUtc(now, "%Y%m%dT%H%M%SZ") + "-" + messageId + ".eml";
    // The ending .tmp hides the unfinished file from a reader that looks for *.eml. It lies in the
    // same directory because a rename is atomic only within one file system.
    const std::filesystem::path temporary = outbox / ("." + name + ".tmp");
    const std::filesystem::path final = outbox / name;
    WriteDurably(temporary, Compose(from, to, resetLink, now, messageId));
    std::filesystem::rename(temporary, final);
    return final;
}

}  // namespace tiravel::server
