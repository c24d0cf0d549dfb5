#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "app/LaunchOptions.h"
#include "app/LocalGuestBackend.h"

namespace tiravel {

class Engine;
class BackendManager;
namespace sdl {
class WindowDriver;
}

// What the window plays: the start screen and the board scene, the long-lived BackendManager, and the
// local player. Until the sign-in screen exists, the player is a guest of this device whose record (at
// first the record of a new account) is kept in the profile's folder, so the stake and the prizes of
// offline matches land in it as they would on the hosted backend, and stay.
class WindowGame {
  public:
    static constexpr const char* kGuestId = "LocalPlayer";
    static constexpr const char* kGuestName = "You";

    // Without a file the guest's record lives in memory only; without a traces folder no match keeps
    // its trace.
    WindowGame(Engine& engine, sdl::WindowDriver& window,
               const std::optional<std::filesystem::path>& guestRecordFile = std::nullopt,
               const std::optional<std::filesystem::path>& tracesFolder = std::nullopt);
    ~WindowGame();
    WindowGame(const WindowGame&) = delete;
    WindowGame& operator=(const WindowGame&) = delete;

    // Shows the start screen.
    void Start();
    // Shows the replay of match `match` of the trace file instead.
    void StartReplay(const std::string& trace, int match);

    LocalGuestBackend& record() { return record_; }

  private:
    Engine& engine_;
    LocalGuestBackend record_;
};

// `tiravel` without --headless: the game in a window, from the start screen to the board and back, until
// the player closes the window. Returns the process exit code.
int RunWindowApp(const LaunchOptions& options);

}  // namespace tiravel
