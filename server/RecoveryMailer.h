#pragma once

#include <filesystem>
#include <string>

namespace tiravel::server {

// Delivers password-recovery mail into an outbox directory, one RFC 5322 file per message
// ("*.eml"), for a mail relay or a tester to pick up. Files are readable by the server's user only,
// since each carries a sign-in secret. Thread-safe.
class RecoveryMailer {
  public:
    RecoveryMailer(std::filesystem::path outbox, std::string from);

    // Writes the mail atomically and returns its path.
    std::filesystem::path Send(const std::string& to, const std::string& resetLink) const;

  private:
    std::filesystem::path outbox;
    std::string from;
};

}  // namespace tiravel::server
