#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tiravel {

namespace server {
class Server;
}

// `tiravel` without --server: the game's services in this process on a loopback port, storing in SQLite
// under the user's data folder, with the social-login stand-in seeded with a few identities. The hosting
// window writes its port and a fresh secret into a file only the user can read; another window of the
// same user uses that server only after the server proved it knows the secret, so a program that bound
// the port first learns nothing.
class EmbeddedServer {
  public:
    struct Options {
        std::uint16_t preferredPort = 7350;
        std::filesystem::path dataFolder;    // the database and the recovery outbox
        std::filesystem::path instanceFile;  // port and secret, mode 0600
    };

    // The server of another window that proves its secret, or none.
    static std::optional<std::uint16_t> FindRunning(const std::filesystem::path& instanceFile);
    // Starts the services here (on the preferred port, or a free one when it is taken) and announces them.
    explicit EmbeddedServer(const Options& options);
    ~EmbeddedServer();

    std::uint16_t Port() const;

    // $XDG_RUNTIME_DIR/tiravel/embedded-server.json (a private folder under /tmp without one).
    static std::filesystem::path DefaultInstanceFile();
    // The page a server answers the proof on: GET with ?nonce=HEX, the answer a digest of secret and nonce.
    static constexpr const char* kProofPath = "/embedded-proof";
    static std::string ProofOf(const std::string& secret, const std::string& nonce);

  private:
    std::filesystem::path instanceFile_;
    std::unique_ptr<server::Server> server_;
};

}  // namespace tiravel
